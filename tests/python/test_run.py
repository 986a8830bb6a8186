"""One run from Python: the same figures, to the last bit, as the C++
library's Result of the same case and as the program's files; the files of
a run into a folder; a stop that comes back as a Result; the run without the
interpreter's lock, its progress line, and an end on request."""

import io
import json
import math
import os
import subprocess
import threading

import numpy as np
import pandas as pd
import pytest

import slurox
from slurox import _slurox
from conftest import EXAMPLES, program

EXAMPLE_NAMES = sorted(p.stem for p in EXAMPLES.glob("*.toml"))
SYSTEM_FILES = ("input", "vd.out", "ts.out", "tc.out", "heights.out", "voids.out", "console.log")


def reference(path):
    """The library's Result of a case file, read from python_reference_run."""
    text = subprocess.run([os.environ["SLUROX_REFERENCE_RUN"], str(path)], check=True,
                          capture_output=True, text=True).stdout
    number = float.fromhex
    ref = {"summary": {}, "profile": [], "steady": [], "history": [], "final": []}
    for line in text.splitlines():
        kind, *fields = line.split()
        if kind == "summary":
            key, value = fields
            ref["summary"][key] = (value if key == "ending" else None if value == "none"
                                   else int(value) if key in ("status", "steps", "solves")
                                   else number(value))
        else:
            ref[kind].append([int(f) if f.lstrip("-").isdigit() else
                              math.nan if f == "nan" else number(f) for f in fields])
    return ref


def same_bits(a, b):
    """Equal arrays, NaN where NaN, every other entry to its last bit."""
    a = np.asarray(a, dtype=float)
    b = np.asarray(b, dtype=float)
    return a.shape == b.shape and bool(np.all((a == b) | (np.isnan(a) & np.isnan(b))))


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_the_result_is_the_librarys_to_the_last_bit(name):
    path = EXAMPLES / f"{name}.toml"
    result = slurox.run(slurox.read_case(path))
    ref = reference(path)

    for key, value in ref["summary"].items():
        assert result.summary[key] == value, key
    profiles = result.profiles
    expected = np.array(ref["profile"], dtype=float)
    assert len(profiles) == len(expected) > 0
    for k, column in enumerate(slurox.result.PROFILE_COLUMNS):
        assert same_bits(profiles[column], expected[:, k]), column
    if ref["steady"]:
        steady = np.array(ref["steady"], dtype=float)
        for k, column in enumerate(("node", "elevation", "void_ratio", "solid_content",
                                    "effective_stress")):
            assert same_bits(result.steady_state[column], steady[:, k]), column
        assert result.steady_state["pore_pressure"].isna().all()
    else:
        assert result.steady_state is None
    history = np.array(ref["history"], dtype=float)
    for k, column in enumerate(slurox.result.HISTORY_COLUMNS):
        assert same_bits(result.history[column], history[:, k]), column
    final = np.array(ref["final"], dtype=float)
    assert same_bits(result.final_elevation, final[:, 0])
    assert same_bits(result.final_void_ratio, final[:, 1])


@pytest.mark.skipif(not program(), reason="the program slurox is not built")
@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_a_run_into_a_folder_writes_the_programs_files(name, tmp_path):
    path = EXAMPLES / f"{name}.toml"
    subprocess.run([program(), "run", str(path), "-o", str(tmp_path / "program"), "--quiet"],
                   check=False, capture_output=True)
    result = slurox.run(slurox.read_case(path), directory=tmp_path / "python" / "made")

    for file in SYSTEM_FILES:
        written = (tmp_path / "python" / "made" / file).read_bytes()
        assert written == (tmp_path / "program" / file).read_bytes(), file

    # The figures of the program's summary and CSV tables, which it takes from
    # the same Result, digit for digit: every column of profiles.csv, whose
    # times read as numbers, is one of Result.profiles (height_error only
    # where the run gives an estimate), and the steady state has its own table.
    with open(tmp_path / "program" / "summary.json") as file:
        summary = json.load(file)
    units = summary.pop("units")  # the file's own: the unit of each kind of figure
    assert units["conductivity"] == units["length"] + "/" + units["time"]
    assert summary == result.summary
    table = pd.read_csv(tmp_path / "program" / "profiles.csv", comment="#",
                        float_precision="round_trip")
    assert pd.api.types.is_numeric_dtype(table["time"])
    assert set(table.columns) <= set(result.profiles.columns)
    for column in table.columns:
        assert same_bits(result.profiles[column], table[column]), column
    if "height_error" not in table.columns:
        assert result.profiles["height_error"].isna().all()
    steady_file = tmp_path / "program" / "steady_state.csv"
    assert steady_file.exists() == (result.steady_state is not None)
    if result.steady_state is not None:
        steady = pd.read_csv(steady_file, comment="#", float_precision="round_trip")
        for column in steady.columns:
            assert same_bits(result.steady_state[column], steady[column]), column
    history = pd.read_csv(tmp_path / "program" / "history.csv", comment="#",
                          float_precision="round_trip")
    assert list(history.columns) == list(slurox.result.HISTORY_COLUMNS)
    for column in history.columns:
        assert same_bits(result.history[column], history[column]), column
    periods_file = tmp_path / "program" / "periods.csv"
    assert periods_file.exists() == (not result.periods.empty)
    if periods_file.exists():
        periods = pd.read_csv(periods_file, comment="#", float_precision="round_trip")
        assert list(periods.columns) == list(slurox.result.PERIOD_COLUMNS)
        for column in periods.columns:
            assert same_bits(result.periods[column], periods[column]), column

    # A run that writes files gives the figures of one that writes none.
    in_memory = slurox.run(slurox.read_case(path))
    assert in_memory.summary == result.summary
    assert in_memory.history.equals(result.history)


def test_every_run_reports_its_water_balance(slurry):
    # The adaptive scheme conserves its water: the balance closes to rounding.
    adaptive = slurox.run(slurry.replace({"numerics.scheme": "adaptive"}))
    assert adaptive.status == 0
    assert abs(adaptive.summary["water_balance_error"]) < 1e-11
    assert adaptive.summary["message"] == ""
    # The legacy scheme at a large step: the balance of the history's own
    # columns (the 10 m column settled to its height, against the water
    # expelled), beyond 1 % at the end, said in words with the status 0.
    legacy = slurox.run(slurry.replace({"time.max_step": 50.0, "numerics.scheme": "legacy"}))
    assert legacy.status == 0
    history = legacy.history
    assert list(history.columns) == list(slurox.result.HISTORY_COLUMNS)
    settlement = 10.0 - history["height"]
    expelled = history["top_outflow"] + history["bottom_outflow"]
    balance = (settlement - expelled) / np.maximum(settlement.abs(), 1e-5)
    assert np.allclose(history["water_balance_error"], balance, rtol=0, atol=1e-12)
    error = legacy.summary["water_balance_error"]
    assert error == history["water_balance_error"].iloc[-1]
    assert abs(error) > 0.01
    assert legacy.summary["message"].startswith(
        f"the water balance is off by {abs(error) * 100:.1f} % of the settlement")


def test_a_run_that_stops_comes_back_with_its_status_and_message(slurry):
    # A minimum void ratio just below the void ratio at zero stress, E0 = 5 *
    # 0.1^-0.2 = 7.92...: the first nodes to consolidate reach it.
    result = slurox.run(slurry.replace({"layer.ME": 7.9}))
    assert result.status == 4 and result.ending == "minimum_void_ratio"
    assert result.message
    assert result.summary["steps"] < 100
    assert result.history["height"].iloc[-1] == result.summary["final_height"]
    # The interpreter goes on, and so do other runs.
    assert slurox.run(slurry.replace({"time.output": [10.0]})).status == 0


def test_other_threads_run_python_while_a_case_runs(slurry):
    done = threading.Event()
    result = []

    def work():
        result.append(slurox.run(slurry))
        done.set()

    thread = threading.Thread(target=work)
    thread.start()
    turns = 0
    while not done.is_set():
        turns += 1  # only while the run leaves the lock
    thread.join()
    assert result[0].status == 0
    # A run of some tenths of a second that held the lock would leave none.
    assert turns > 1000


class Terminal(io.StringIO):
    def isatty(self):
        return True


def test_the_progress_line_is_drawn_and_cleared_on_a_terminal(slurry, monkeypatch):
    terminal = Terminal()
    monkeypatch.setattr("sys.stderr", terminal)
    result = slurox.run(slurry, progress=True)
    text = terminal.getvalue()
    draws = text.split("\r")[1:-2]  # the last two redraw blanks, then clear the line
    assert draws and all(d.startswith("[") for d in draws)
    assert draws[0].rstrip().endswith("steps 1")  # the first step is drawn at once
    assert text.endswith("\r") and text.split("\r")[-2].strip() == ""
    assert result.status == 0

    # Elsewhere (a file), the last state on one line.
    log = io.StringIO()
    monkeypatch.setattr("sys.stderr", log)
    slurox.run(slurry, progress=True)
    assert log.getvalue().count("\n") == 1
    assert f"steps {result.summary['steps']}" in log.getvalue()


def test_a_run_ends_early_on_request(slurry):
    # An exception of the progress callback (Ctrl-C's KeyboardInterrupt
    # among them) ends the run at that step and is raised.
    def interrupt(time, height, steps):
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        _slurox.run(slurry._data, None, interrupt)

    # A raised cancel flag ends a run at its first step.
    flag = _slurox.CancelFlag()
    flag.set()
    cancelled = slurox.Result(_slurox.run(slurry._data, None, None, flag), slurry)
    assert cancelled.ending == "cancelled" and cancelled.summary["steps"] == 1


def test_a_run_written_from_python_is_continued_from_its_folder(slurry, tmp_path):
    short = slurry.replace(output=[100.0])
    first = slurox.run(short, directory=tmp_path / "first")
    sections = short.to_dict()
    del sections["time"]["start"]  # the earlier run's stopping time
    sections["time"]["output"] = [200.0]
    sections["continuation"] = {"continue_from": "first"}
    later = slurox.Case.from_dict(sections, base_folder=tmp_path)
    assert later.continued and later.continued_from == tmp_path / "first"
    assert later["time.start"] == 100.0
    # Every tenth node of the final column, from the bottom up, as "input" lists them.
    profile = later["continuation.profile"]
    assert len(profile) == 51
    assert profile[0][0] == 0.0
    assert profile[-1][0] == pytest.approx(first.summary["final_height"], rel=1e-4)
    assert slurox.run(later).status == 0


def test_a_case_that_names_no_scheme_runs_on_the_adaptive_one(slurry):
    sections = slurry.to_dict()
    sections.pop("numerics", None)
    case = slurox.Case.from_dict(sections).replace({"time.output": [10.0, 100.0]})
    assert slurox.run(case).summary["scheme"] == "adaptive"
    table = slurox.sweep(case, [{"material.C": 1e-5}, {"material.C": 2e-5}], workers=2)
    assert list(table["scheme"]) == ["adaptive", "adaptive"]
    legacy = case.replace({"numerics.scheme": "legacy"})
    assert slurox.run(legacy).summary["scheme"] == "legacy"
