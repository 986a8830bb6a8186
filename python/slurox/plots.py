"""Figures of results with matplotlib: profiles, and settlement curves of one
run or of many (a sweep's)."""

import math


def _axes(ax):
    if ax is not None:
        return ax.figure, ax
    # Through pyplot, so that plt.show() and notebooks show it as any figure.
    import matplotlib.pyplot as plt
    figure, ax = plt.subplots(figsize=(8, 6), layout="constrained")
    return figure, ax


# The name of each profile column on an axis, and the quantity of its unit.
_LABELS = {
    "void_ratio": ("void ratio e", "dimensionless"),
    "solid_content": ("solid content", "dimensionless"),
    "effective_stress": ("effective stress", "stress"),
    "pore_pressure": ("pore-water pressure", "stress"),
    "excess_pore_pressure": ("excess pore-water pressure", "stress"),
    "elevation": ("elevation", "length"),
    "height_error": ("estimated error of the height", "length"),
}

TIME_AXES = ("linear", "log")


def axis_label(case, name, quantity):
    """"name (unit)" in the units of the case ("elevation (m)"; the words of
    consistent units when it declares none)."""
    return f"{name} ({case._data.unit(quantity)})"


def _exact(x):
    """The shortest text that reads back as the same number: a legend that
    rounds 2007.5 to 2008 names a time the run never listed."""
    return repr(float(x))[:-2] if float(x).is_integer() and abs(x) < 1e16 else repr(float(x))


def profiles(result, quantity, ax):
    import matplotlib
    figure, ax = _axes(ax)
    table = result.profiles
    if quantity not in table.columns or quantity in ("time", "node"):
        raise ValueError(f"no profile column {quantity!r}: one of "
                         + ", ".join(c for c in table.columns if c not in ("time", "node")))
    times = list(dict.fromkeys(table["time"]))
    colours = matplotlib.colormaps["viridis"]
    time_unit = result.case._data.unit("time")
    for i, time in enumerate(times):
        rows = table[table["time"] == time]
        ax.plot(rows[quantity], rows["elevation"], color=colours(i / max(len(times) - 1, 1)),
                label=f"t = {_exact(time)} {time_unit}")
    steady = result.steady_state
    if steady is not None and not steady[quantity].isna().all():
        ax.plot(steady[quantity], steady["elevation"], "k--", label="steady state")
    name, unit = _LABELS.get(quantity, (quantity, "dimensionless"))
    ax.set_xlabel(axis_label(result.case, name, unit))
    ax.set_ylabel(axis_label(result.case, "elevation", "length"))
    ax.legend(fontsize="small")
    ax.grid(True, alpha=0.3)
    return figure


def settlement_curve(result):
    """The settlement of a run: the times and heights of its start (drawn on
    the logarithmic axis when after 0) and of every accepted step, and its
    steady-state height (None when it has none)."""
    history = result.history
    first = result.profiles
    times, heights = list(history["time"]), list(history["height"])
    if len(first):
        start = first[first["time"] == first["time"].iloc[0]]
        times.insert(0, start["time"].iloc[0])
        heights.insert(0, start["elevation"].max())
    return times, heights, result.summary["steady_state_height"]


def placed_curve(result):
    """The height a staged run's filling schedule places on top of its
    starting column, as (times, heights) up to the end of the run; None for a
    run without a schedule."""
    case = result.case
    if not case.staged:
        return None
    times, heights, _ = settlement_curve(result)
    if not times:
        return None
    corners = case._data.placed_corners(max(times))
    base = heights[0]
    return [t for t, _ in corners], [base + h for _, h in corners]


def time_axis_of(case, time_axis):
    """The time axis asked for, or the one the span of the case's run suits."""
    if time_axis is None:
        return "log" if case._data.log_time_axis else "linear"
    if time_axis not in TIME_AXES:
        raise ValueError(f"time_axis {time_axis!r}: one of 'linear', 'log' (or None, the one "
                         "the span of the run suits)")
    return time_axis


def settlement(curves, labels, ax, time_axis="log", case=None, placed=None):
    """One line per curve (times, heights, steady-state height); a curve that
    is None (a case that did not run) draws nothing. On the logarithmic time
    axis times at 0 or before are left out. ``placed``, (times, heights),
    draws the height a filling schedule placed; ``case`` gives the units of
    the axes."""
    figure, ax = _axes(ax)
    log = time_axis == "log"
    drawn = 0
    for curve, label in zip(curves, labels):
        if curve is None:
            continue
        times, heights, steady = curve
        shown = [(t, h) for t, h in zip(times, heights) if t > 0.0 or not log]
        if not shown:
            continue
        line, = ax.plot([t for t, _ in shown], [h for _, h in shown], label=label)
        if steady is not None and math.isfinite(steady):
            ax.axhline(steady, color=line.get_color(), linestyle="--", linewidth=0.8)
        drawn += 1
    if placed is not None:
        shown = [(t, h) for t, h in zip(*placed) if t > 0.0 or not log]
        if shown:
            ax.plot([t for t, _ in shown], [h for _, h in shown], color="tab:orange",
                    linestyle="-.", label="placed height")
            labels = list(labels) + ["placed height"]
    if log:
        ax.set_xscale("log")
    if case is None:
        ax.set_xlabel("time" + (", log scale" if log else ""))
        ax.set_ylabel("height of the top")
    else:
        time = axis_label(case, "time", "time")
        ax.set_xlabel(time[:-1] + ", log scale)" if log else time)
        ax.set_ylabel(axis_label(case, "height of the top", "length"))
    ax.grid(True, which="both", alpha=0.3)
    if drawn and any(label is not None for label in labels):
        ax.legend(fontsize="small")
    return figure
