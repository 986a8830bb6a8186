"""The calibration's default model: every setting is a case run by the solver.

A setting changes the varied constants of the base case (`Case.replace` with dotted names) and
makes the observation times its output times; the batch runs on threads (the solver releases
the interpreter while it runs) or as tasks of a Dask client, whose workers import the package
themselves and receive the case as its dictionary. Each run gives the predicted vector read
from its history and profiles, or None when the case is refused or the run stops.

The runs of a fit are made with the adaptive scheme at a tight tolerance, whatever scheme the
case names: a finite-difference Jacobian needs heights that are smooth functions of the
constants, and the legacy scheme's are not (on its fixed grid and steps they move by 1e-3 to
1e-2 of their derivative from one small change of a constant to the next). A case the adaptive
scheme cannot run is fitted on the legacy scheme, with a larger difference
step and a coarser threshold for what the data cannot determine.
"""

from __future__ import annotations

import importlib
import math
from collections.abc import Mapping
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from .threads import thread_count

# The relative tolerance of the adaptive runs of a fit (the case's own when it is tighter). At
# 1e-9 the central differences of a step of 1e-3 in the constants differ from those of exact
# heights by about 1e-6 of the column-scaled Jacobian (1e-8: 4e-5; 1e-6: 1e-3), for some 10 %
# more time per run than at the default 1e-6.
FIT_RTOL = 1e-9

# The difference step and the threshold on the singular values of each scheme (see
# docs/calibration.md): a threshold well above the error of the scaled Jacobian, a step well
# above the rounding of the heights and small enough to keep the truncation of the central
# differences (about 3e-5 of the scaled Jacobian at 1e-3) below the threshold.
RESOLUTION = {"adaptive": (1e-3, 1e-4), "legacy": (1e-2, 3e-2)}


class SolverModel:
    """Runs settings of `case` on `workers` threads or on a Dask `client`.

    `api` names the module that provides Case (from_dict, to_dict, replace), run and CaseError:
    the slurox package itself, importable where the runs take place. `scheme` is the scheme of
    the runs: "adaptive" (at a relative tolerance of at most FIT_RTOL), "legacy", or None for the
    adaptive scheme where the case can run on it and the legacy one otherwise. The scheme taken,
    and the difference step and threshold that go with it, are `scheme`, `diff_step` and
    `rcond`. A model with more observation times than a case may hold runs each setting once
    per group of times.
    """

    def __init__(self, case, workers=None, client=None, api="slurox", scheme=None):
        self._api = api
        self._workers, self._client = thread_count(workers), client
        module = importlib.import_module(api)
        base = module.Case.from_dict(case) if isinstance(case, Mapping) else case
        self.scheme, self._base = _scheme_of(module, base, scheme)
        self.diff_step, self.rcond = RESOLUTION[self.scheme]
        self._capacity = getattr(module, "MAX_OUTPUT_TIMES", math.inf)

    @property
    def case(self):
        """The base case, as the package's Case."""
        return self._base

    def check(self, observations):
        """Refuses observation times a run cannot reach: those at or before the case's start
        (the height at the start is the case's own)."""
        start = float(self._base.to_dict().get("time", {}).get("start", 0.0))
        times = np.asarray(observations.output_times(), dtype=float)
        early = times[times <= start]
        if len(early):
            raise ValueError(
                f"{len(early)} observation time{'s' if len(early) > 1 else ''} not after the "
                f"start of the case ({start:g}), the first {early[0]:g}: a run gives heights "
                "after its start (the height at the start is the case's own)")

    def evaluate(self, settings, observations) -> list:
        module = importlib.import_module(self._api)
        parts = observations.parts(self._capacity)
        jobs = []  # (setting, part) of every run
        cases = []
        for s, setting in enumerate(settings):
            for p, (part, _) in enumerate(parts):
                outputs = {"time.output": part.output_times()}
                jobs.append((s, p))
                cases.append(_case_for(module, self._base, {**setting, **outputs}))
        valid = [i for i, case in enumerate(cases) if case is not None]
        if self._client is not None:
            futures = self._client.map(
                predict_from_dict, [cases[i].to_dict() for i in valid],
                [parts[jobs[i][1]][0] for i in valid], api=self._api, pure=False)
            found = self._client.gather(futures)
        else:
            with ThreadPoolExecutor(self._workers) as pool:
                found = list(pool.map(
                    lambda i: predict(module, cases[i], parts[jobs[i][1]][0]), valid))
        ran = [None] * len(cases)
        for i, prediction in zip(valid, found):
            ran[i] = prediction
        predictions = [np.full(observations.size, np.nan) for _ in settings]
        for (s, p), prediction in zip(jobs, ran):
            if prediction is None or predictions[s] is None:
                predictions[s] = None
            else:
                predictions[s][parts[p][1]] = prediction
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


def _scheme_of(module, base, scheme):
    """The scheme of the runs and the base case set to it."""
    if scheme not in (None, "adaptive", "legacy"):
        raise ValueError(f"the scheme of a fit is \"adaptive\" or \"legacy\", not {scheme!r}")
    if scheme == "legacy":
        return "legacy", base.replace(**{"numerics.scheme": "legacy"})
    numerics = base.to_dict().get("numerics", {})
    adaptive = {"numerics.scheme": "adaptive",
                "numerics.rtol": min(float(numerics.get("rtol", FIT_RTOL)), FIT_RTOL)}
    # The fit reads the heights, never their estimated error: its second run on
    # half the cells would add half the cost of every run.
    if "error_estimate" not in numerics:
        adaptive["numerics.error_estimate"] = False
    try:
        return "adaptive", base.replace(**adaptive)
    except _case_errors(module):
        if scheme == "adaptive":
            raise
    return "legacy", base.replace(**{"numerics.scheme": "legacy"})


def _case_for(module, base, changes):
    try:
        return base.replace(**changes)
    except _case_errors(module):
        return None


def _case_errors(module):
    error = getattr(module, "CaseError", None)
    return (error,) if error is not None else ()
