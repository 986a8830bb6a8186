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


_LABELS = {
    "void_ratio": "void ratio e",
    "solid_content": "solid content",
    "effective_stress": "effective stress",
    "pore_pressure": "pore-water pressure",
    "excess_pore_pressure": "excess pore-water pressure",
    "elevation": "elevation",
}


def profiles(result, quantity, ax):
    import matplotlib
    figure, ax = _axes(ax)
    table = result.profiles
    if quantity not in table.columns or quantity in ("time", "node"):
        raise ValueError(f"no profile column {quantity!r}: one of "
                         + ", ".join(c for c in table.columns if c not in ("time", "node")))
    times = list(dict.fromkeys(table["time"]))
    colours = matplotlib.colormaps["viridis"]
    for i, time in enumerate(times):
        rows = table[table["time"] == time]
        ax.plot(rows[quantity], rows["elevation"], color=colours(i / max(len(times) - 1, 1)),
                label=f"t = {time:g}")
    steady = result.steady_state
    if steady is not None and not steady[quantity].isna().all():
        ax.plot(steady[quantity], steady["elevation"], "k--", label="steady state")
    ax.set_xlabel(_LABELS.get(quantity, quantity))
    ax.set_ylabel("elevation")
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


def settlement(curves, labels, ax):
    """One line per curve (times, heights, steady-state height); a curve that
    is None (a case that did not run) draws nothing. Times at 0 or before
    are left out of the logarithmic axis."""
    figure, ax = _axes(ax)
    drawn = 0
    for curve, label in zip(curves, labels):
        if curve is None:
            continue
        times, heights, steady = curve
        shown = [(t, h) for t, h in zip(times, heights) if t > 0.0]
        if not shown:
            continue
        line, = ax.plot([t for t, _ in shown], [h for _, h in shown], label=label)
        if steady is not None and math.isfinite(steady):
            ax.axhline(steady, color=line.get_color(), linestyle="--", linewidth=0.8)
        drawn += 1
    ax.set_xscale("log")
    ax.set_xlabel("time")
    ax.set_ylabel("height of the top")
    ax.grid(True, which="both", alpha=0.3)
    if drawn and any(label is not None for label in labels):
        ax.legend(fontsize="small")
    return figure
