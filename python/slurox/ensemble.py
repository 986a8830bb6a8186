"""Ensembles: the cases of a sweep as data.

    ens = slurox.ensemble("examples/sweeps/uncertainty.toml", workers=8)
    ens.table                 # the rows, as slurox.sweep gives them
    ens.dataset               # xarray.Dataset: each series on (case, time), the inputs on case
                              # (with profiles=True, the profiles on (case, time, depth))
    ens.bands([5, 50, 95])    # percentiles of each series at each output time
    ens.sensitivity()         # rank correlations and standardised regression coefficients
    ens.to_netcdf("ensemble.nc")
    ens.plot_bands("settlement"), ens.plot_tornado("final_height")

The cases are those of the sweep file (a path or its dictionary), run by the
library's sweep on threads or, with a Dask client, on the cluster's workers;
the series, the bands and the sensitivities are the library's, the same
numbers as the tables `slurox sweep` writes.
"""

import math

import numpy as np

from slurox import _slurox
from slurox.errors import CaseError
from slurox.progress import CountLine
from slurox.sweep import _failed_summary, _plan_tasks, _refused_summary, _table, read_plan
from slurox.threads import thread_count

SERIES = tuple(_slurox.series_names)
PROFILES = tuple(_slurox.profile_names)
# The depths of the profiles: below the top as a fraction of the column's
# height at that time, 0 at the top to 1 at the base (docs/sweep.md).
DEPTHS = np.asarray(_slurox.profile_depths, dtype=float)


def run_case_series(text, error_estimate=False, profiles=False):
    """What a worker of a cluster runs for an ensemble: a case as the text of
    its case file, its row and its series (with its profiles, when asked) back."""
    from slurox.case import Case
    return tuple(_slurox.run_series(Case.from_toml(text, "case")._data, error_estimate,
                                    profiles))


class Ensemble:
    """The cases of a sweep with their series; see the module's text."""

    def __init__(self, table, series, keys, percentiles):
        self.table = table
        self._series = series  # per case: a dictionary of arrays, or None
        self.keys = list(keys)
        self.percentiles = list(percentiles)

    def _numeric_keys(self):
        names, inputs = [], []
        for key in self.keys:
            column = self.table[key]
            try:
                values = [float(v) for v in column]
            except (TypeError, ValueError):
                continue  # a key of words has no sensitivity
            names.append(key)
            inputs.append(values)
        return names, inputs

    def bands(self, percentiles=None):
        """A DataFrame: series, time, cases and a column pN for each percentile
        (by default the sweep file's bands, 5, 50 and 95)."""
        import pandas as pd
        percentiles = self.percentiles if percentiles is None else [float(p) for p in percentiles]
        if any(not 0.0 <= p <= 100.0 for p in percentiles):
            raise ValueError(f"percentiles are from 0 to 100: {percentiles!r}")
        rows = _slurox.ensemble_bands(self._series, percentiles)
        columns = [f"p{p:g}" for p in percentiles]
        frame = pd.DataFrame([dict(series=s, time=t, cases=n, **dict(zip(columns, v)))
                              for s, t, n, v in rows],
                             columns=["series", "time", "cases", *columns])
        return frame

    def sensitivity(self):
        """A DataFrame: output (final_height, settlement), time (NaN for the final
        height), input, cases, rank_correlation, regression (the standardised
        regression coefficient)."""
        import pandas as pd
        names, inputs = self._numeric_keys()
        heights = [float("nan") if v is None or (isinstance(v, float) and math.isnan(v))
                   else float(v) for v in self.table["final_height"]]
        rows = _slurox.ensemble_sensitivity(names, inputs, heights, self._series)
        return pd.DataFrame(rows, columns=["output", "time", "input", "cases",
                                           "rank_correlation", "regression"]).astype(
                                               {"time": float})

    @property
    def times(self):
        """The times of the bands: the output times most cases list."""
        bands = self.bands([50.0])
        return bands.loc[bands["series"] == SERIES[0], "time"].to_numpy(dtype=float)

    @staticmethod
    def _listed_places(series, times):
        """Where a case lists each time (within a billionth of it), None where it
        lists none; a column at rest stays as it ended."""
        places = []
        for t in times:
            near = np.flatnonzero(np.abs(series["time"] - t) <= 1e-9 * max(1.0, abs(t)))
            if near.size:
                places.append(int(near[0]))
            elif series["at_rest"] and len(series["time"]) and t > series["time"][-1]:
                places.append(len(series["time"]) - 1)
            else:
                places.append(None)
        return places

    @property
    def dataset(self):
        """An xarray.Dataset: each series on the dimensions case and time (NaN
        where a case lists no value at that time), and each varied key and
        each figure of the summary on case (the outflows of the summary, the
        series' last values, as final_top_outflow and final_bottom_outflow);
        for an ensemble with profiles, void_ratio, effective_stress and
        excess_pore_pressure on case, time and depth (below the top as a
        fraction of the column's height, 0 to 1)."""
        import xarray as xr
        times = self.times
        data = {}
        for name in SERIES:
            values = np.full((len(self._series), len(times)), np.nan)
            for i, series in enumerate(self._series):
                if series is None:
                    continue
                for j, k in enumerate(self._listed_places(series, times)):
                    if k is not None:
                        values[i, j] = series[name][k]
            data[name] = (("case", "time"), values)
        profiles = any(series is not None and PROFILES[0] in series for series in self._series)
        for name in PROFILES if profiles else ():
            values = np.full((len(self._series), len(times), len(DEPTHS)), np.nan)
            for i, series in enumerate(self._series):
                if series is None or name not in series:
                    continue
                for j, k in enumerate(self._listed_places(series, times)):
                    if k is not None:
                        values[i, j, :] = series[name][k]
            data[name] = (("case", "time", "depth"), values)
        for column in self.table.columns:
            values = self.table[column]
            if values.dtype == object:
                values = values.astype(str)
            elif str(values.dtype) == "Int64":
                values = values.astype(float)
            # The summary's outflows are the series' last values: named as such
            # beside the series of the same name.
            data["final_" + column if column in SERIES else column] = (("case",),
                                                                       values.to_numpy())
        coords = {"case": np.arange(len(self.table)), "time": times}
        if any(len(v[0]) == 3 for v in data.values()):
            coords["depth"] = DEPTHS
        return xr.Dataset(data, coords=coords)

    def to_netcdf(self, path):
        """Writes the dataset as a netCDF file."""
        self.dataset.to_netcdf(path)

    def plot_bands(self, series="height", ax=None):
        """A fan chart of one series: the outer percentiles' band, the inner
        ones', the median; returns the matplotlib figure."""
        if series not in SERIES:
            raise ValueError(f"the series are {', '.join(SERIES)}: not {series!r}")
        bands = self.bands()
        bands = bands[bands["series"] == series]
        columns = [c for c in bands.columns if c.startswith("p")]
        if ax is None:
            from matplotlib.figure import Figure
            ax = Figure(figsize=(8, 5)).add_subplot()
        for k in range(len(columns) // 2):
            ax.fill_between(bands["time"], bands[columns[k]], bands[columns[-1 - k]],
                            alpha=0.2 + 0.2 * k, color="tab:blue", linewidth=0,
                            label=f"{columns[k][1:]} to {columns[-1 - k][1:]} %")
        if len(columns) % 2:
            middle = columns[len(columns) // 2]
            ax.plot(bands["time"], bands[middle], color="tab:blue", label=f"{middle[1:]} %")
        ax.set_xlabel("time")
        ax.set_ylabel(series.replace("_", " "))
        ax.legend()
        return ax.figure

    def plot_tornado(self, output="final_height", time=None, ax=None):
        """The standardised regression coefficients of one output (the final
        height, or the settlement at `time`, by default the last), largest on
        top; returns the matplotlib figure."""
        table = self.sensitivity()
        if output == "settlement":
            times = table.loc[table["output"] == "settlement", "time"]
            time = times.max() if time is None else time
            table = table[(table["output"] == output) & (np.isclose(table["time"], time))]
        else:
            table = table[table["output"] == output]
        if table.empty:
            raise ValueError(f"no sensitivity of {output!r} (the outputs are final_height and "
                             f"settlement at an output time)")
        table = table.reindex(table["regression"].abs().sort_values().index)
        if ax is None:
            from matplotlib.figure import Figure
            ax = Figure(figsize=(7, 1.5 + 0.5 * len(table))).add_subplot()
        colours = ["tab:red" if v < 0 else "tab:blue" for v in table["regression"]]
        ax.barh(table["input"], table["regression"], color=colours)
        ax.axvline(0.0, color="black", linewidth=0.8)
        ax.set_xlabel("standardised regression coefficient")
        ax.set_title(output.replace("_", " ") + ("" if output == "final_height"
                                                 else f" at time {time:g}"))
        return ax.figure


def _run_threads(tasks, workers, error_estimate, line, profiles):
    runnable = [i for i, (_, case) in enumerate(tasks) if not isinstance(case, CaseError)]
    on_row = (lambda _, status: line.case_done(status)) if line else None
    rows, _, series = _slurox.sweep([tasks[i][1]._data for i in runnable], workers,
                                    error_estimate=error_estimate, on_row=on_row,
                                    keep_series=True, keep_profiles=profiles)
    return dict(zip(runnable, zip(rows, series)))


def _run_dask(tasks, client, error_estimate, line, profiles):
    import distributed
    futures = {client.submit(run_case_series, case.to_toml(), error_estimate, profiles,
                             pure=False): i
               for i, (_, case) in enumerate(tasks) if not isinstance(case, CaseError)}
    done = {}
    try:
        for future in distributed.as_completed(list(futures)):
            try:
                done[futures[future]] = future.result()
            except Exception as error:  # noqa: BLE001 - a row, not the end of the ensemble
                done[futures[future]] = (_failed_summary(error), None)
            if line:
                line.case_done(done[futures[future]][0]["status"])
    except BaseException:
        client.cancel(list(futures))
        raise
    return done


def ensemble(sweep, client=None, workers=None, base_folder=None, progress=False,
             error_estimate=False, profiles=None):
    """Runs the cases of a sweep file (its path, or its dictionary as
    ``slurox.sweep`` takes it) and returns their Ensemble: ``.table`` (the
    rows), ``.dataset``, ``.bands()``, ``.sensitivity()``, ``.to_netcdf()``,
    ``.plot_bands()``, ``.plot_tornado()``. ``workers`` threads (None: one per
    core), or the workers of a ``distributed.Client``, run the cases.
    ``profiles=True`` keeps every case's profiles at its output times in the
    dataset (None, the default: as the sweep file's ``profiles`` says)."""
    workers = thread_count(workers)
    plan = read_plan(sweep, base_folder)
    profiles = bool(plan.get("profiles", False)) if profiles is None else bool(profiles)
    tasks = _plan_tasks(plan)
    line = CountLine(len(tasks)) if progress else None
    for _, case in tasks:
        if isinstance(case, CaseError) and line:
            line.case_done(2)
    if client is not None:
        done = _run_dask(tasks, client, error_estimate, line, profiles)
    else:
        done = _run_threads(tasks, workers, error_estimate, line, profiles)
    if line:
        line.close()
    outcomes, series = [], []
    for i, (_, case) in enumerate(tasks):
        if i in done:
            row, one = done[i]
            outcomes.append((row, None))
            series.append(one if one is not None and len(one["time"]) else None)
        else:
            outcomes.append((_refused_summary(case), None))
            series.append(None)
    return Ensemble(_table(tasks, outcomes, False), series, plan["keys"], plan["bands"])
