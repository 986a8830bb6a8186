"""The calibration's default model: every setting is a case run by the solver.

A setting changes the varied constants of the base case (`Case.replace` with dotted names) and
makes the observation times its output times; the batch runs on threads (the solver releases
the interpreter while it runs) or as tasks of a Dask client, whose workers import the package
themselves and receive the case as its dictionary. Each run gives the predicted vector read
from its history and profiles, or None when the case is refused or the run stops.
"""

from __future__ import annotations

import importlib
import os
from collections.abc import Mapping
from concurrent.futures import ThreadPoolExecutor


class SolverModel:
    """Runs settings of `case` on `workers` threads or on a Dask `client`.

    `api` names the module that provides Case (from_dict, to_dict, replace), run and CaseError:
    the slurox package itself, importable where the runs take place.
    """

    def __init__(self, case, workers=None, client=None, api="slurox"):
        self._case, self._api = case, api
        self._workers, self._client = workers, client

    def evaluate(self, settings, observations) -> list:
        module = importlib.import_module(self._api)
        base = module.Case.from_dict(self._case) if isinstance(self._case, Mapping) else self._case
        outputs = {"time.output": observations.output_times()}
        cases = [_case_for(module, base, {**setting, **outputs}) for setting in settings]
        valid = [i for i, case in enumerate(cases) if case is not None]
        predictions = [None] * len(cases)
        if self._client is not None:
            futures = self._client.map(
                predict_from_dict, [cases[i].to_dict() for i in valid],
                observations=observations, api=self._api, pure=False)
            found = self._client.gather(futures)
        else:
            with ThreadPoolExecutor(self._workers or os.cpu_count()) as pool:
                found = list(pool.map(lambda i: predict(module, cases[i], observations), valid))
        for i, prediction in zip(valid, found):
            predictions[i] = prediction
        return predictions


def predict(module, case, observations):
    """The predicted vector of one run of `case`, or None when the case does not run through."""
    try:
        result = module.run(case)
    except _case_errors(module):
        return None
    if not ended_normally(result):
        return None
    profiles = result.profiles if observations.profiles is not None else None
    return observations.extract(result.history, profiles)


def predict_from_dict(case_dict, observations, api="slurox"):
    """`predict` for a case given as its dictionary, in a process that imports `api` itself."""
    module = importlib.import_module(api)
    try:
        case = module.Case.from_dict(case_dict)
    except _case_errors(module):
        return None
    return predict(module, case, observations)


def ended_normally(result) -> bool:
    """A run's status 0 is a normal end (last output time, steady state, quiet steps)."""
    status = getattr(result, "status", None)
    if status is None:
        status = result.summary.get("status", 0)
    return status == 0


def _case_for(module, base, changes):
    try:
        return base.replace(**changes)
    except _case_errors(module):
        return None


def _case_errors(module):
    error = getattr(module, "CaseError", None)
    return (error,) if error is not None else ()
