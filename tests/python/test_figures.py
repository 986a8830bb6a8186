"""The figures render with the Agg backend: one line per listed profile and
the steady state, one settlement curve per case that ran."""

import io

import matplotlib
import pytest

import slurox
from conftest import EXAMPLES
from sweep_grid import GRID, base_case

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def png(figure):
    out = io.BytesIO()
    figure.savefig(out, format="png")
    plt.close(figure)
    return out.getvalue()


@pytest.fixture(scope="module")
def result():
    return slurox.run(base_case())


def test_profiles(result):
    figure = result.plot_profiles()
    ax = figure.axes[0]
    listed = len(result.output_times)
    assert len(ax.lines) == listed + 1  # and the steady state
    assert ax.lines[-1].get_linestyle() == "--"
    # In the units the case declares; the legend gives each time exactly.
    assert ax.get_xlabel() == "void ratio e (-)" and ax.get_ylabel() == "elevation (m)"
    legend = [text.get_text() for text in ax.get_legend().get_texts()]
    for text, time in zip(legend, result.output_times):
        assert text.startswith("t = ") and text.endswith(" day"), text
        assert float(text[4:-4]) == time, text  # every digit it needs, no rounding
    # The first line is the starting column: its void ratios are E0 everywhere.
    first = result.profiles[result.profiles["time"] == result.output_times[0]]
    assert list(ax.lines[0].get_xdata()) == list(first["void_ratio"])
    assert png(figure).startswith(b"\x89PNG")

    pressures = result.plot_profiles("excess_pore_pressure")
    assert len(pressures.axes[0].lines) == listed  # the steady state lists none
    png(pressures)
    with pytest.raises(ValueError):
        result.plot_profiles("colour")


def test_settlement(result):
    # Outputs over three decades: a logarithmic axis by default.
    figure = result.plot_settlement()
    ax = figure.axes[0]
    assert ax.get_xscale() == "log"
    assert ax.get_xlabel() == "time (day, log scale)"
    assert ax.get_ylabel() == "height of the top (m)"
    curve = ax.lines[0]
    # Every accepted step (time 0, the start, is off the logarithmic axis).
    assert list(curve.get_xdata()) == list(result.history["time"])
    assert list(curve.get_ydata()) == list(result.history["height"])
    assert ax.lines[1].get_ydata()[0] == result.summary["steady_state_height"]
    png(figure)


def test_settlement_on_a_linear_axis_keeps_the_start(result):
    ax = result.plot_settlement(time_axis="linear").axes[0]
    assert ax.get_xscale() == "linear" and ax.get_xlabel() == "time (day)"
    curve = ax.lines[0]
    assert curve.get_xdata()[0] == 0.0  # the start, off a logarithmic axis
    assert list(curve.get_xdata()[1:]) == list(result.history["time"])
    with pytest.raises(ValueError):
        result.plot_settlement(time_axis="decades")


def test_a_staged_run_shows_its_placed_height():
    case = slurox.read_case(EXAMPLES / "filled_pond.toml")
    result = slurox.run(case)
    # Years of filling: linear by default, so they do not sit at the right end.
    ax = result.plot_settlement().axes[0]
    assert ax.get_xscale() == "linear"
    placed = [line for line in ax.lines if line.get_label() == "placed height"]
    assert len(placed) == 1
    heights = placed[0].get_ydata()
    # The stages of the case file: 0.01 for 300, 0.01 for 280, a layer of 1.
    assert heights[-1] - heights[0] == pytest.approx(0.01 * 300 + 0.01 * 280 + 1.0)
    assert list(heights) == sorted(heights)  # the schedule only adds
    png(ax.figure)


def test_settlement_curves_of_a_sweep():
    table = slurox.sweep(base_case(), GRID, histories=True)
    figure = slurox.plot_settlement(table, label="material.C")
    ax = figure.axes[0]
    ran = [i for i, status in enumerate(table["status"]) if status != 2]
    curves = [line for line in ax.lines if line.get_linestyle() == "-"]
    assert len(curves) == len(ran)
    labels = [text.get_text() for text in ax.get_legend().get_texts()]
    assert labels[0] == "material.C = 5e-06"
    png(figure)
