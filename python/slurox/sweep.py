"""Sweeps: many cases run at once, one row per case.

    table = slurox.sweep(case, [{"material.C": c} for c in (5e-6, 1e-5, 2e-5)])
    table = slurox.sweep(case, pandas.DataFrame({"material.C": [...], "layer.H0": [...]}))
    table = slurox.sweep([case_a, case_b, case_c], workers=4)
    table = slurox.sweep(case, changes, client=distributed.Client(...))

On one machine the cases run in threads over the C++ core, which runs
without the interpreter's lock; with a Dask client they run on the cluster's
workers, which import slurox (the cases travel as the text of their case
file). The rows are the same either way, in the order the cases were given.
"""

import concurrent.futures
import math

from slurox import _slurox
from slurox import names
from slurox.case import Case
from slurox.errors import CaseError
from slurox.progress import CountLine
from slurox.result import SUMMARY_KEYS, Result
from slurox.run import run
from slurox.threads import thread_count

# The ending of a case that was not run: refused by its check, or lost on
# the way (a worker of a cluster that failed).
REFUSED = "refused"
FAILED = "failed"


def _refused_summary(error):
    summary = dict.fromkeys(SUMMARY_KEYS)
    summary.update(ending=REFUSED, status=2, steps=None, solves=None,
                   message="; ".join(p.text for p in error.problems) or str(error))
    return summary


def _failed_summary(error):
    summary = dict.fromkeys(SUMMARY_KEYS)
    summary.update(ending=FAILED, status=1, steps=None, solves=None,
                   message=f"{type(error).__name__}: {error}")
    return summary


def _outcome(result, histories):
    return result.summary, (result.history if histories else None)


def _run_case(case, histories, cancel, error_estimate):
    data = _slurox.run(case._data, None, None, cancel, error_estimate=error_estimate)
    return _outcome(Result(data, case), histories)


def run_case_text(text, histories=False, error_estimate=False):
    """What a worker of a cluster runs: a case given as the text of its case
    file, its summary (and history) back."""
    case = Case.from_toml(text, "case")
    return _outcome(run(case, error_estimate=error_estimate), histories)


def _tasks(cases, changes):
    """The cases of a sweep, in order: (the values varied, the case or the
    CaseError that refused it)."""
    import pandas as pd
    if isinstance(cases, Case):
        if changes is None:
            return [({}, cases)]
        if isinstance(changes, pd.DataFrame):
            rows = [{name: _plain(value) for name, value in row.items()}
                    for row in changes.to_dict("records")]
        else:
            rows = [dict(row) for row in changes]
        tasks = []
        for row in rows:
            try:
                tasks.append((row, cases.replace(row)))
            except CaseError as error:
                tasks.append((row, error))
        return tasks
    if changes is not None:
        raise TypeError("changes go with one base case: sweep(case, changes)")
    made = []
    for item in cases:
        if isinstance(item, Case):
            made.append(item)
            continue
        try:
            made.append(Case.from_dict(item))
        except CaseError as error:
            made.append(error)
    return [(row, case) for row, case in zip(_varied_values(made), made)]


def _plain(value):
    """A value of a DataFrame's cell as Python gives it (numpy numbers as
    Python numbers)."""
    return value.item() if hasattr(value, "item") and not isinstance(value, str) else value


def _varied_values(cases):
    """For a list of cases: the values in which they differ, by dotted name."""
    flat = [names.flatten(c.to_dict()) if isinstance(c, Case) else None for c in cases]
    known = [f for f in flat if f is not None]
    varied = []
    for f in known:
        for name in f:
            if name not in varied and any(g.get(name, None) != f[name] for g in known):
                varied.append(name)
    return [{name: f.get(name) for name in varied} if f is not None else {} for f in flat]


def _table(tasks, outcomes, histories):
    import pandas as pd
    varied = list(dict.fromkeys(name for row, _ in tasks for name in row))
    columns = varied + list(SUMMARY_KEYS) + (["history"] if histories else [])
    rows = []
    for (values, _), (summary, history) in zip(tasks, outcomes):
        row = dict(values)
        row.update(summary)
        if histories:
            row["history"] = history
        rows.append(row)
    table = pd.DataFrame(rows, columns=columns)
    for key in ("final_time", "final_height", "steady_state_height", "solids_height",
                "top_outflow", "bottom_outflow", "water_balance_error"):
        table[key] = pd.to_numeric(table[key], errors="coerce").astype(float)
    for key in ("steps", "solves"):
        table[key] = table[key].astype("Int64")
    table["status"] = table["status"].astype(int)
    return table


def _submit_all(tasks, submit, line):
    """The outcomes list, a refused case's row already in it, and the
    future of every other case, by its place."""
    outcomes = [None] * len(tasks)
    futures = {}
    for i, (_, case) in enumerate(tasks):
        if isinstance(case, CaseError):
            outcomes[i] = (_refused_summary(case), None)
            if line:
                line.case_done(2)
        else:
            futures[submit(case)] = i
    return outcomes, futures


def _collect(completed, futures, outcomes, line):
    """Each outcome in its place as it completes; a case whose run raised gives
    its row, not the end of the sweep."""
    for future in completed:
        i = futures[future]
        try:
            outcomes[i] = future.result()
        except Exception as error:  # noqa: BLE001 - a row, not the end of the sweep
            outcomes[i] = (_failed_summary(error), None)
        if line:
            line.case_done(outcomes[i][0]["status"])


def _sweep_threads(tasks, workers, histories, error_estimate, line):
    cancel = _slurox.CancelFlag()
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        outcomes, futures = _submit_all(
            tasks, lambda case: pool.submit(_run_case, case, histories, cancel, error_estimate), line)
        try:
            _collect(concurrent.futures.as_completed(futures), futures, outcomes, line)
        except BaseException:
            # Ctrl-C: the runs under way end at their next step, the others
            # are not begun.
            cancel.set()
            for future in futures:
                future.cancel()
            raise
    return outcomes


def _sweep_dask(tasks, client, histories, error_estimate, line):
    import distributed
    outcomes, futures = _submit_all(
        tasks,
        lambda case: client.submit(run_case_text, case.to_toml(), histories, error_estimate,
                                   pure=False),
        line)
    try:
        _collect(distributed.as_completed(list(futures)), futures, outcomes, line)
    except BaseException:
        client.cancel(list(futures))
        raise
    return outcomes


def sweep(cases, changes=None, workers=None, client=None, progress=False, histories=False,
          error_estimate=False):
    """Runs many cases, one row per case in the order given, and returns them
    as a pandas DataFrame.

    ``cases`` is a base case with ``changes``, a list of dictionaries of
    dotted names (``{"material.C": 1e-6, "layer.H0": 8.0}``, see
    ``Case.replace``) or a DataFrame whose columns are such names; or a list
    of cases (Case objects, or dictionaries of a case file's sections).

    Each row holds the values varied (the changes as given; for a list of
    cases, the values in which the cases differ), then the figures of the
    summary: ``ending``, ``status``, ``message``, ``final_time``,
    ``final_height``, ``steady_state_height``, ``solids_height``,
    ``top_outflow``, ``bottom_outflow``, ``water_balance_error``, ``steps``,
    ``solves``. A case that is
    refused gives its row with the ending "refused", status 2 and its problems
    as the message; one that stops, its status and message: neither ends the
    sweep. ``histories=True`` adds the column ``history``, each run's history
    (a DataFrame, as Result.history), for ``plot_settlement``.

    ``workers`` threads (a whole number of at least 1; None, the default, for one per core)
    run the cases, and another number raises ValueError; with
    ``client``, a ``distributed.Client``, the cluster's workers run them
    instead (a case whose worker failed gives the ending "failed", status 1).
    ``progress=True`` shows the cases done on stderr.

    The rows hold no estimate of the error of the heights, so the adaptive
    runs make none (its second run on half the cells would add about half the
    cost of each) unless a case says ``numerics.error_estimate = True`` or
    ``error_estimate=True`` asks it of every case that does not say.
    """
    workers = thread_count(workers)
    tasks = _tasks(cases, changes)
    line = CountLine(len(tasks)) if progress else None
    if client is not None:
        outcomes = _sweep_dask(tasks, client, histories, error_estimate, line)
    else:
        outcomes = _sweep_threads(tasks, workers, histories, error_estimate, line)
    if line:
        line.close()
    return _table(tasks, outcomes, histories)


def plot_settlement(table, label=None, ax=None, time_axis="log"):
    """The settlement curves of a sweep made with ``histories=True``, one per
    row that ran, labelled by the column ``label`` (a varied value), on a
    ``"log"`` or ``"linear"`` time axis; returns the matplotlib figure."""
    from slurox import plots
    if "history" not in table.columns:
        raise ValueError("the sweep holds no histories: run it with histories=True")
    curves = []
    labels = []
    for _, row in table.iterrows():
        history = row["history"]
        steady = row["steady_state_height"]
        curves.append(None if history is None else
                      (list(history["time"]), list(history["height"]),
                       None if math.isnan(steady) else steady))
        value = None if label is None else row[label]
        labels.append(None if label is None else
                      f"{label} = {value:g}" if isinstance(value, float) else f"{label} = {value}")
    if time_axis not in plots.TIME_AXES:
        raise ValueError(f"time_axis {time_axis!r}: one of 'linear', 'log'")
    return plots.settlement(curves, labels, ax, time_axis=time_axis)
