"""Sweeps: many cases run at once, one row per case.

    table = slurox.sweep(case, [{"material.C": c} for c in (5e-6, 1e-5, 2e-5)])
    table = slurox.sweep(case, pandas.DataFrame({"material.C": [...], "layer.H0": [...]}))
    table = slurox.sweep([case_a, case_b, case_c], workers=4)
    table = slurox.sweep("examples/sweeps/uncertainty.toml")        # a sweep file
    table = slurox.sweep({"case": "tailings_slurry.toml", "samples": 100, "seed": 1,
                          "method": "lhs", "vary": {"material.C": {...}}}, base_folder=...)
    table = slurox.sweep(case, changes, client=distributed.Client(...))

On one machine the cases run in threads over the C++ core, which runs
without the interpreter's lock; with a Dask client they run on the cluster's
workers, which import slurox (the cases travel as the text of their case
file). The rows are the same either way, in the order the cases were given.
"""

import json
import math
import os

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


def run_case_text(text, histories=False, error_estimate=False):
    """What a worker of a cluster runs: a case given as the text of its case
    file, its row (and history) back, as the threads of a sweep give them."""
    case = Case.from_toml(text, "case")
    if histories:
        result = run(case, error_estimate=error_estimate)
        return result.summary, result.history
    return _slurox.run_row(case._data, error_estimate), None


def _toml_value(value):
    """A value of a sweep file's dictionary as TOML text."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if hasattr(value, "item") and not isinstance(value, (str, list, dict)):
        value = value.item()  # a numpy number
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value) if math.isfinite(value) else ("nan" if math.isnan(value) else
                                                         ("inf" if value > 0 else "-inf"))
    if isinstance(value, str):
        return json.dumps(value)
    if isinstance(value, dict):
        return "{ " + ", ".join(f"{json.dumps(str(k))} = {_toml_value(v)}"
                                for k, v in value.items()) + " }"
    if isinstance(value, (list, tuple)) or hasattr(value, "tolist"):
        items = value.tolist() if hasattr(value, "tolist") else value
        return "[" + ", ".join(_toml_value(v) for v in items) + "]"
    raise TypeError(f"a sweep file holds no value of the type {type(value).__name__}: {value!r}")


def _sweep_text(sweep):
    """A sweep file's dictionary as the text of a sweep file, the keys of
    [vary] in the dictionary's order (the order of the cases)."""
    lines = []
    sections = {}
    for key, value in sweep.items():
        if key in ("vary", "correlation"):
            continue
        if isinstance(value, dict):
            sections[key] = value  # a section of the base case, given here
        else:
            lines.append(f"{key} = {_toml_value(value)}")
    if sections:
        lines.append(Case.from_dict(sections).to_toml())
    for table in ("vary", "correlation"):
        if table in sweep:
            lines.append(f"[{table}]")
            entries = sweep[table]
            if not isinstance(entries, dict):
                raise TypeError(f"{table} of a sweep is a dictionary of keys: {entries!r}")
            lines.extend(f"{json.dumps(str(k))} = {_toml_value(v)}" for k, v in entries.items())
    return "\n".join(lines) + "\n"


def read_plan(sweep, base_folder=None):
    """A sweep file (its path) or its dictionary, read by the library: the base
    case, the keys varied, each case's values and the bands' percentiles.
    Raises CaseError with every problem of it."""
    if isinstance(sweep, (str, os.PathLike)):
        plan = _slurox.read_sweep(os.fspath(sweep))
    else:
        plan = _slurox.parse_sweep(_sweep_text(sweep), "<dict>", os.fspath(base_folder or ""))
    plan["base"] = Case(plan["base"])
    return plan


def _is_sweep_file(cases):
    return isinstance(cases, (str, os.PathLike)) or (isinstance(cases, dict) and "vary" in cases)


def _plan_tasks(plan):
    tasks = []
    base = plan["base"]
    for values in plan["values"]:
        row = dict(zip(plan["keys"], values))
        try:
            tasks.append((row, base.replace(row)))
        except CaseError as error:
            tasks.append((row, error))
    return tasks


def _tasks(cases, changes, base_folder=None):
    """The cases of a sweep, in order: (the values varied, the case or the
    CaseError that refused it)."""
    import pandas as pd
    if _is_sweep_file(cases):
        if changes is not None:
            raise TypeError("a sweep file gives its own cases: sweep(file) takes no changes")
        return _plan_tasks(read_plan(cases, base_folder))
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
    for key, kind in _slurox.summary_fields:
        if kind == "number":
            table[key] = pd.to_numeric(table[key], errors="coerce").astype(float)
        elif kind == "integer" and key != "status":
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
    """The cases on the library's threads (the interpreter's lock released
    while they run): a refused case's row is made here, the others' there."""
    outcomes = [None] * len(tasks)
    runnable = []
    for i, (_, case) in enumerate(tasks):
        if isinstance(case, CaseError):
            outcomes[i] = (_refused_summary(case), None)
            if line:
                line.case_done(2)
        else:
            runnable.append(i)
    on_row = (lambda _, status: line.case_done(status)) if line else None
    rows, results, _ = _slurox.sweep([tasks[i][1]._data for i in runnable], workers,
                                     error_estimate=error_estimate, keep_results=histories,
                                     on_row=on_row)
    for k, i in enumerate(runnable):
        history = None
        if histories and results[k] is not None:
            history = Result(results[k], tasks[i][1]).history
        outcomes[i] = (rows[k], history)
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
          error_estimate=False, base_folder=None):
    """Runs many cases, one row per case in the order given, and returns them
    as a pandas DataFrame.

    ``cases`` is a base case with ``changes``, a list of dictionaries of
    dotted names (``{"material.C": 1e-6, "layer.H0": 8.0}``, see
    ``Case.replace``) or a DataFrame whose columns are such names; or a list
    of cases (Case objects, or dictionaries of a case file's sections); or a
    sweep file, by its path or as the dictionary of its keys (``case`` or the
    base case's sections, ``samples``, ``seed``, ``method``, ``vary``,
    ``correlation``; docs/sweep.md), whose cases are those ``slurox sweep``
    runs, in the same order (``base_folder``: where its ``case`` is found).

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
    tasks = _tasks(cases, changes, base_folder)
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
