"""The result of a run: its summary, its tables as pandas DataFrames and the
final column as numpy arrays, every figure as the C++ core computed it (the
same numbers, to the last bit, as the files of the same run show)."""

import functools

from slurox import _slurox

PROFILE_COLUMNS = ("time", "node", "elevation", "void_ratio", "solid_content",
                   "effective_stress", "pore_pressure", "excess_pore_pressure", "height_error")
HISTORY_COLUMNS = ("time", "height", "top_outflow", "bottom_outflow", "step", "iterations",
                   "time_step", "base_excess_pore_pressure", "water_balance_error",
                   "evaporated")
PERIOD_COLUMNS = ("time", "surface", "dry_mass", "dry_density", "storage_left", "expelled_top",
                  "expelled_base", "supernatant_volume", "supernatant_depth", "bleed", "rain",
                  "evaporation", "decant")
# The summary's fields, named once in the library for every writer of a summary.
SUMMARY_KEYS = tuple(name for name, _ in _slurox.summary_fields)


class Result:
    """What one run gives.

    ``summary``: a dictionary with the members of summary.json: ``ending``
    (a word: ``steady_state``, ``last_output_time``, ``minimum_void_ratio``,
    ``stopped``, ``cancelled``, ...), ``status`` (0 for an end of run, else 2
    refused input, 3 numerical failure, 4 minimum void ratio), ``message`` (why
    the run stopped; with the words of a water balance off by more than
    1 %), ``final_time``, ``final_height``, ``steady_state_height``
    (None when the run has none), ``solids_height``, ``top_outflow`` and
    ``bottom_outflow`` (water expelled through the top and the base, positive
    leaving the column), ``water_balance_error`` ((settlement - water
    expelled) / settlement), ``steps`` and ``solves``. The figures are None when
    the run stopped before its column was built.
    """

    def __init__(self, data, case):
        self._data = data
        self.case = case

    @functools.cached_property
    def summary(self):
        return self._data.summary

    @property
    def status(self):
        return self.summary["status"]

    @property
    def ending(self):
        return self.summary["ending"]

    @property
    def message(self):
        return self.summary["message"]

    @functools.cached_property
    def profiles(self):
        """Every listed profile (the start, each output time, the end when it
        is none), from the top node down (the legacy scheme every tenth node,
        the adaptive scheme every face of its cells), the columns of
        profiles.csv: ``time``, ``node`` (the listing label), ``elevation``,
        ``void_ratio``, ``solid_content``, ``effective_stress``,
        ``pore_pressure``, ``excess_pore_pressure`` (NaN where the run lists
        none: the desiccation path) and ``height_error`` (the adaptive
        scheme's estimate of the error of the profile's height; NaN where
        the run gives none)."""
        import pandas as pd
        return pd.DataFrame(self._data.profile_columns(), columns=PROFILE_COLUMNS)

    @functools.cached_property
    def steady_state(self):
        """The steady-state profile, with the columns of ``profiles`` (its
        time is infinity, its pore pressures NaN), or None."""
        import pandas as pd
        columns = self._data.steady_state_columns()
        return None if columns is None else pd.DataFrame(columns, columns=PROFILE_COLUMNS)

    @functools.cached_property
    def history(self):
        """One row per accepted step, as the run stood at its end: ``time``,
        ``height`` (top elevation), ``top_outflow``, ``bottom_outflow``,
        ``step`` (1 for the first), ``iterations``, ``time_step``,
        ``base_excess_pore_pressure`` (the pore pressure at the base over
        the hydrostatic one; NaN on the legacy desiccation path),
        ``water_balance_error`` (as in the summary, at the end of the step),
        ``evaporated`` (the water evaporated through the top since the start,
        part of ``top_outflow``; 0 when the top does not evaporate)."""
        import pandas as pd
        return pd.DataFrame(self._data.history_columns(), columns=HISTORY_COLUMNS)

    @functools.cached_property
    def periods(self):
        """A pond's reporting periods (empty without ``[pond]``), one row per
        period as the basin stood at its end: ``time``, ``surface`` (the
        deposit's elevation), ``dry_mass`` stored, ``dry_density`` (that mass
        over the basin's volume below the surface), ``storage_left`` (the
        volume from the surface to the crest; NaN without one), and the water
        of the period expelled through the surface and the base,
        ``expelled_top`` and ``expelled_base``, as volumes; the supernatant
        pond at the period's end, ``supernatant_volume`` and
        ``supernatant_depth``; and the period's ``bleed`` water, ``rain``,
        ``evaporation`` and ``decant``, as volumes."""
        import pandas as pd
        return pd.DataFrame(self._data.periods_columns(), columns=PERIOD_COLUMNS)

    @functools.cached_property
    def final_elevation(self):
        """Elevation of every node of the final column, from the bottom up."""
        return self._data.final_elevation

    @functools.cached_property
    def final_void_ratio(self):
        """Void ratio e of every node of the final column, from the bottom up."""
        return self._data.final_void_ratio

    @property
    def output_times(self):
        """The times of the listed profiles, in order."""
        return list(dict.fromkeys(self.profiles["time"]))

    @functools.cached_property
    def rewritten(self):
        """What the run rewrote of its inputs, as the legacy entry rewrites
        its host's variables: codes, a continued run's H0, the output times
        reached."""
        return self._data.rewritten

    def plot_profiles(self, quantity="void_ratio", ax=None):
        """The profiles of ``quantity`` (a column of ``profiles``) against the
        elevation, one line per listed time, and the steady state dashed;
        returns the matplotlib figure."""
        from slurox import plots
        return plots.profiles(self, quantity, ax)

    def plot_settlement(self, ax=None, label=None, time_axis=None):
        """The height of the top against time at every accepted step, with
        the steady-state height dashed and, for a staged run, the height its
        schedule placed on the starting column; axes in the units of the
        case. ``time_axis``: ``"linear"`` or ``"log"`` (times at 0 or before
        left out); None takes the one the span of the run suits (linear for a
        staged run or outputs within a decade, log otherwise). Returns the
        matplotlib figure."""
        from slurox import plots
        axis = plots.time_axis_of(self.case, time_axis)
        return plots.settlement([plots.settlement_curve(self)], [label], ax, time_axis=axis,
                                case=self.case, placed=plots.placed_curve(self))

    def report(self, path, title=None):
        """Writes the report of the run to ``path``: one self-contained HTML
        page (the case, the summary, the water balance, the figures as inline
        SVG, the accuracy, the case file), the page ``slurox report`` makes of
        a run folder. Returns the path."""
        import os
        from slurox import _slurox
        page = _slurox.report_html(self.case._data, self._data, "", title or "")
        with open(path, "w", encoding="utf-8", newline="\n") as file:
            file.write(page)
        return os.fspath(path)

    def __repr__(self):
        s = self.summary
        return (f"<slurox.Result {s['ending']} status {s['status']} t = {s['final_time']} "
                f"height {s['final_height']} steps {s['steps']}>")
