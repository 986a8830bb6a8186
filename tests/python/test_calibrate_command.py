"""`slurox calibrate`: the program on the bundled column test, and the command's refusals."""

import io
import json
import math
import os
import pathlib
import runpy
import shutil
import subprocess
import types

import numpy as np
import pytest

from conftest import EXAMPLES, program

COLUMN = EXAMPLES / "calibration"
FOUR = ["material.A1", "material.B1", "material.C", "material.D"]


def slurox_package():
    import slurox

    if not hasattr(slurox, "run"):
        pytest.skip("the solver's package is not built")
    return slurox


def the_program():
    if not program():
        pytest.skip("the program is not built")
    return program()


def generator():
    """examples/calibration/make_column_test.py, which made the readings."""
    # The script's globals, loaded without running its main part.
    return types.SimpleNamespace(**runpy.run_path(str(COLUMN / "make_column_test.py"),
                                                  run_name="make_column_test"))


@pytest.fixture(scope="module")
def example_run(tmp_path_factory):
    """The program on the example, as its README runs it."""
    slurox_package()
    folder = tmp_path_factory.mktemp("calibrate") / "fit"
    done = subprocess.run(
        [the_program(), "calibrate", str(COLUMN / "column_test.toml"),
         str(COLUMN / "column_test.csv"), "--vary", "A1,B1,C,D", "-o", str(folder)],
        capture_output=True, text=True, timeout=600)
    return done, folder


def test_the_example_is_fitted_into_its_files(example_run):
    slurox = slurox_package()
    done, folder = example_run
    assert done.returncode == 0, done.stderr
    outcome = json.loads((folder / "calibration.json").read_text())
    assert {"values", "errors", "correlation", "residuals", "runs", "undetermined",
            "combinations", "case", "observations"} <= set(outcome)
    assert list(outcome["values"]) == FOUR and outcome["undetermined"] == []

    # fitted.toml is the case with the fitted constants, every digit of them, and the rest of
    # the case as it was; its comment block holds the errors and correlations.
    fitted = slurox.read_case(folder / "fitted.toml")
    start = slurox.read_case(COLUMN / "column_test.toml")
    assert fitted == start.replace(**outcome["values"])
    text = (folder / "fitted.toml").read_text()
    comments = [line for line in text.splitlines() if line.startswith("#")]
    for name in FOUR:
        key = name.split(".")[1]
        assert any(line.startswith(f"#   {key:<2} = {outcome['values'][name]:.6g} ± "
                                   f"{outcome['errors'][name]:.2g}") for line in comments), key
    correlation = np.array(outcome["correlation"]["matrix"])
    assert outcome["correlation"]["names"] == FOUR
    np.testing.assert_allclose(correlation, correlation.T, atol=1e-12)
    np.testing.assert_allclose(np.diag(correlation), 1.0, atol=1e-12)
    row = f"#   B1{correlation[1, 0]:8.3f}{correlation[1, 1]:8.3f}"
    assert any(line.startswith(row) for line in comments)

    # The residuals are those of the readings, every one of them.
    readings = np.loadtxt(COLUMN / "column_test.csv", delimiter=",", skiprows=1)
    residuals = outcome["residuals"]
    np.testing.assert_array_equal([r["time"] for r in residuals], readings[:, 0])
    np.testing.assert_array_equal([r["observed"] for r in residuals], readings[:, 1])
    for row in residuals:
        assert row["residual"] == pytest.approx(row["observed"] - row["fitted"], abs=1e-15)
    assert outcome["runs"] > 8 * 2

    # The figure, as PNG and SVG.
    assert (folder / "calibration.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert "<svg" in (folder / "calibration.svg").read_text()
    # The report: each constant with its error.
    for name in FOUR:
        assert f"{name}" in done.stdout and "±" in done.stdout
    assert str(folder) in done.stdout


def test_the_example_finds_the_constants_its_readings_were_made_from(example_run):
    done, folder = example_run
    outcome = json.loads((folder / "calibration.json").read_text())
    for name, truth in generator().TRUTH.items():
        assert abs(outcome["values"][name] - truth) < 2.0 * outcome["errors"][name], name


def test_the_readings_are_those_the_script_makes():
    slurox_package()
    times, heights = generator().readings()
    readings = np.loadtxt(COLUMN / "column_test.csv", delimiter=",", skiprows=1)
    np.testing.assert_array_equal(readings[:, 0], times)
    # Written to a tenth of a millimetre.
    np.testing.assert_allclose(readings[:, 1], heights, rtol=0.0, atol=0.5e-4 + 1e-9)
    np.testing.assert_array_equal(readings[:, 2], generator().SIGMA)

    # The piezometers: the base's and the one half way up, at each of their times, written to
    # a thousandth of a kPa after the units line of the program's tables.
    made = generator()
    pressures = made.pressure_readings()
    lines = (COLUMN / "column_test_pressures.csv").read_text().splitlines()
    assert lines[:2] == ["# units: day,m,kPa,kPa", "time,elevation,excess_pore_pressure,sigma"]
    table = np.loadtxt(COLUMN / "column_test_pressures.csv", delimiter=",", skiprows=2)
    assert len(table) == len(made.PIEZOMETERS) * len(made.PIEZOMETER_READINGS)
    np.testing.assert_array_equal(table[:, 0], pressures["time"])
    np.testing.assert_array_equal(table[:, 1], pressures["elevation"])
    np.testing.assert_allclose(table[:, 2], pressures["value"], rtol=0.0, atol=0.5e-3 + 1e-9)
    np.testing.assert_array_equal(table[:, 3], made.PRESSURE_SIGMA)


def command(tmp_path, arguments, csv_text=None):
    """The command in this process: its status, stdout and stderr."""
    slurox_package()
    from slurox.calibrate_command import main

    if csv_text is not None:
        (tmp_path / "readings.csv").write_text(csv_text)
    out, err = io.StringIO(), io.StringIO()
    status = main([str(a) for a in arguments], stdout=out, stderr=err)
    return status, out.getvalue(), err.getvalue()


GOOD_CASE = COLUMN / "column_test.toml"
READINGS = "time,height\n1,0.998\n7,0.99\n30,0.95\n90,0.85\n180,0.75\n365,0.65\n"

REFUSED = [
    # readings, extra arguments, what stderr says
    ("time,depth\n1,0.9\n", [], "readings.csv, line 1: unknown column 'depth'"),
    ("height,sigma\n0.9,0.001\n", [], "line 1: no column time"),
    ("time,height,time\n1,0.9,1\n", [], "the column time is given twice"),
    ("# from the lab\ntime,height\n1,0.9\n\n7,x\n", [],
     "readings.csv, line 5: height 'x' is not a finite number"),
    ("time,height\n1,0.9,3\n", [], "line 2: 3 fields for the 2 columns time, height"),
    ("time,height,sigma\n1,0.9,0\n", [], "line 2: sigma 0 must be positive"),
    ("time,height\n1,nan\n", [], "height 'nan' is not a finite number"),
    ("time,height\n", [], "no readings below the header"),
    ("", [], "no header and no readings"),
    ("time,height\n-1,1.0\n1,0.9\n", [], "a reading at time -1, before the start of the case"),
    ("time,height\n0,1.0\n", [], "every reading is at the start of the case"),
    # Heights no run of the 1 m column gives would send the fit off, each named with its line.
    ("time,height\n1,5\n7,6\n30,7\n", ["--vary", "C,D"],
     "readings.csv, line 2: height 5 is above 1, the highest the column of the case can stand"),
    ("time,height\n1,0.99\n7,-0.5\n30,0.9\n", [],
     "readings.csv, line 3: height -0.5 is not above the base of the column (0)"),
    ("time,height\n1,0.99\n7,0\n30,0.9\n", [], "line 3: height 0 is not above the base"),
    ("time,height\n0,0.8\n1,0.99\n7,0.98\n", [],
     "readings.csv, line 2: height 0.8 at the start of the case (0) is not the case's own "
     "height there, 1"),
    (READINGS, ["--vary", "A1,,C"], "--vary 'A1,,C': an empty name"),
    (READINGS, ["--vary", "A1,Q"], "--vary: Q: is neither a section nor a key"),
    (READINGS, ["--vary", "filling[1].rate"], "is not a constant of a section"),
    (READINGS, ["--vary", "top"], "boundaries.top is not a number in the case"),
    (READINGS, ["--vary", "A1,B1,C,D,Z1,GS"], "cannot fit 6 constants"),
    (READINGS, ["--samples", "0"], "'0' is not a positive whole number"),
]


@pytest.mark.parametrize("readings, extra, message", REFUSED)
def test_unusable_input_is_refused_before_anything_is_written(tmp_path, readings, extra,
                                                              message):
    status, out, err = command(
        tmp_path, [GOOD_CASE, tmp_path / "readings.csv", "-o", tmp_path / "fit", *extra],
        readings)
    assert status == 2
    assert message in err
    assert out == ""
    assert not (tmp_path / "fit").exists()


def test_a_case_with_problems_is_refused_with_each_problem(tmp_path):
    (tmp_path / "case.toml").write_text(GOOD_CASE.read_text().replace("B1 = -0.2", "B1 = 0.3")
                                        .replace("H0 = 1.0", "H0 = -1.0"))
    status, _, err = command(tmp_path, [tmp_path / "case.toml", tmp_path / "readings.csv"],
                             READINGS)
    assert status == 2
    assert "case.toml:" in err and "B1" in err and "H0" in err
    assert err.rstrip().endswith(f"2 problems in the case file {tmp_path / 'case.toml'}")


def test_a_folder_with_an_earlier_calibration_is_kept_unless_forced(tmp_path):
    (tmp_path / "fit").mkdir()
    (tmp_path / "fit" / "calibration.json").write_text("{}")
    (tmp_path / "fit" / "notes.txt").write_text("mine")
    status, _, err = command(tmp_path, [GOOD_CASE, tmp_path / "readings.csv", "-o",
                                        tmp_path / "fit"], READINGS)
    assert status == 2 and "holds an earlier calibration (calibration.json); --force" in err
    assert (tmp_path / "fit" / "calibration.json").read_text() == "{}"

    (tmp_path / "fit" / "calibration.json").unlink()
    (tmp_path / "fit" / "fitted.toml").mkdir()
    status, _, err = command(tmp_path, [GOOD_CASE, tmp_path / "readings.csv", "-o",
                                        tmp_path / "fit", "--force"])
    assert status == 2 and "fitted.toml is a folder" in err


def test_no_file_is_written_through_a_link_nor_into_a_held_folder(tmp_path):
    slurox = slurox_package()
    outside = tmp_path / "outside.toml"
    outside.write_text("outside")
    fit = tmp_path / "fit"
    fit.mkdir()
    (fit / "fitted.toml").symlink_to(outside)
    lines = (COLUMN / "column_test.csv").read_text().splitlines()
    readings = "\n".join([lines[0]] + lines[12:39:5]) + "\n"
    quick = [GOOD_CASE, tmp_path / "readings.csv", "--vary", "C", "--samples", "20", "-o", fit]
    # Refused before the fit, with the link left as it is.
    status, _, err = command(tmp_path, quick, readings)
    assert status == 2 and "(the symbolic link fitted.toml); --force replaces it" in err
    assert (fit / "fitted.toml").is_symlink()
    # --force takes the link away, not what it points to.
    status, _, err = command(tmp_path, quick + ["--force"])
    assert status == 0, err
    assert outside.read_text() == "outside"
    assert not (fit / "fitted.toml").is_symlink()
    assert "Fitted by slurox calibrate" in (fit / "fitted.toml").read_text()
    assert not (fit / ".slurox.lock").exists()
    # A folder another run holds is refused when the files would be written.
    before = {p.name: p.read_bytes() for p in fit.iterdir()}
    with slurox._slurox.FolderLock(fit):
        status, out, err = command(tmp_path, quick + ["--force"])
        assert status == 2 and f"another run is writing in the folder {fit}" in err
        assert out == ""
        assert {p.name: p.read_bytes() for p in fit.iterdir() if p.name != ".slurox.lock"} \
            == before


def test_a_fit_that_fails_writes_nothing(tmp_path):
    # The minimum void ratio just below E0 = 7.92 stops every run at its start.
    (tmp_path / "case.toml").write_text(GOOD_CASE.read_text().replace("ME = 0.5", "ME = 7.9"))
    status, out, err = command(tmp_path, [tmp_path / "case.toml", tmp_path / "readings.csv",
                                          "-o", tmp_path / "fit"], READINGS)
    assert status == 1
    assert "the fit failed: the model fails at the starting constants" in err
    assert out == "" and not (tmp_path / "fit").exists()


def test_a_reading_at_the_start_is_left_out_and_said(tmp_path):
    # One constant on six readings of the example and its starting height.
    lines = (COLUMN / "column_test.csv").read_text().splitlines()
    readings = "\n".join([lines[0], "0,1.0,0.0005"] + lines[12:39:5]) + "\n"
    status, out, err = command(tmp_path, [GOOD_CASE, tmp_path / "readings.csv", "--vary", "C",
                                          "--samples", "20", "-j", "4", "-o", tmp_path / "fit"],
                               readings)
    assert status == 0, err
    assert "1 reading at the start of the case left out" in out
    outcome = json.loads((tmp_path / "fit" / "calibration.json").read_text())
    assert [r["time"] for r in outcome["residuals"]] == [
        float(line.split(",")[0]) for line in lines[12:39:5]]
    assert "from the sigma of the readings" in (tmp_path / "fit" / "fitted.toml").read_text()


def test_the_program_says_when_it_has_no_python_to_run_the_fit(tmp_path):
    slurox = the_program()
    environment = {**os.environ, "SLUROX_PYTHON": str(tmp_path / "no-python")}
    done = subprocess.run([slurox, "calibrate", "case.toml", "readings.csv"],
                          capture_output=True, text=True, env=environment, timeout=60)
    assert done.returncode == 2
    assert f"cannot run the Python interpreter {tmp_path / 'no-python'}" in done.stderr

    # An interpreter that cannot load the package's dependencies (no site packages).
    bare = tmp_path / "bare-python"
    bare.write_text(f"#!/bin/sh\nexec {shutil.which('python3', path='/usr/bin')} -S \"$@\"\n")
    bare.chmod(0o755)
    environment["SLUROX_PYTHON"] = str(bare)
    done = subprocess.run([slurox, "calibrate", "case.toml", "readings.csv"],
                          capture_output=True, text=True, env=environment, timeout=60)
    assert done.returncode == 2
    assert "the Python package slurox cannot be loaded by" in done.stderr
    assert "No module named" in done.stderr


def test_the_program_hands_its_arguments_to_the_command():
    done = subprocess.run([the_program(), "calibrate", "--help"], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0
    assert done.stdout.startswith("usage: slurox calibrate")
    assert "--vary" in done.stdout and "--samples" in done.stdout
    done = subprocess.run([the_program(), "calibrate", "--no-such-option", "a", "b"],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 2 and "unrecognized arguments: --no-such-option" in done.stderr


def test_a_fitted_case_reads_back_whatever_its_numbers():
    # The comment block is TOML comments only: each line starts with # and the case follows.
    slurox = slurox_package()
    from slurox.calibrate_command import fitted_header

    class Fit:  # the members of a Calibration the header reads
        values = {"material.C": 1.0e-300, "material.D": -math.pi}
        errors = {"material.C": 5e-301, "material.D": math.inf}
        undetermined = ["material.D"]
        combinations = []
        runs = 3
        residual_variance = 4e-6
        correlation = None
        noise = {"height": {"sigma": 2e-3, "estimated": True}}

    header = fitted_header(Fit(), "a.toml", "b.csv", 7)
    assert all(line.startswith("#") for line in header.splitlines()[:-1])
    assert "#   C = 1e-300 ± 5e-301" in header and "#   D = -3.14159  undetermined" in header
    assert "Residual standard deviation 0.002." in header
    case = slurox.read_case(GOOD_CASE)
    assert slurox.Case.from_toml(header + case.to_toml()) == case


PROFILES_REFUSED = [
    # the file of --profiles, what stderr says
    ("time,elevation,excess_pore_pressure,colour\n1,0.5,3,red\n",
     "pp.csv, line 1: unknown column 'colour'"),
    ("time,elevation,depth,excess_pore_pressure\n1,0.5,0.5,3\n", "line 1: the columns are time"),
    ("time,elevation\n1,0.5\n", "one of each"),
    ("time,elevation,void_ratio,excess_pore_pressure\n1,0.5,7,3\n", "one of each"),
    ("time,depth,excess_pore_pressure,depth\n1,0.5,3,1\n", "the column depth is given twice"),
    ("# units: day,m,kPa\n# piezometer P1\ntime,elevation,excess_pore_pressure\n\n1,0.5,x\n",
     "pp.csv, line 5: excess_pore_pressure 'x' is not a finite number"),
    ("time,elevation,excess_pore_pressure\n1,0.5\n", "line 2: 2 fields for the 3 columns"),
    ("time,elevation,excess_pore_pressure,sigma\n1,0.5,3,-0.1\n",
     "line 2: sigma -0.1 must be positive"),
    ("time,elevation,excess_pore_pressure\n1,-0.5,3\n", "line 2: elevation -0.5 is below the base"),
    ("time,depth,excess_pore_pressure\n1,-0.5,3\n", "line 2: depth -0.5 is above the surface"),
    ("time,elevation,excess_pore_pressure\n7,0.5,3\n0,0.5,3\n",
     "pp.csv, line 3: a reading at time 0, not after the start of the case (0)"),
    ("# units: day,cm,kPa\ntime,elevation,excess_pore_pressure\n1,50,3\n",
     "pp.csv, line 1: elevation is in 'cm' but the case's length unit is 'm'"),
    ("# units: day,m\ntime,elevation,excess_pore_pressure\n1,0.5,3\n",
     "line 1: the units line names 2 units for the 3 columns"),
    ("time,elevation,excess_pore_pressure\n", "pp.csv: no readings below the header"),
    ("# units: day,m,kPa\n", "pp.csv: no header and no readings"),
]


@pytest.mark.parametrize("profiles, message", PROFILES_REFUSED)
def test_unusable_profile_readings_are_refused_with_their_line(tmp_path, profiles, message):
    (tmp_path / "pp.csv").write_text(profiles)
    status, out, err = command(
        tmp_path, [GOOD_CASE, tmp_path / "readings.csv", "--profiles", tmp_path / "pp.csv",
                   "-o", tmp_path / "fit"], READINGS)
    assert (status, out) == (2, "")
    assert message in err
    assert not (tmp_path / "fit").exists()


def test_pore_pressures_are_fitted_with_the_heights(tmp_path):
    # The base's excess pore pressure of the column of the example, read at three times from
    # the run of the constants its readings were made from, with a noise of 0.05 kPa.
    slurox = slurox_package()
    from slurox.observations import Observations

    made = generator()
    case = slurox.read_case(COLUMN / "column_test.toml").replace(**made.TRUTH, **made.FINE)
    points = {"time": [30.0, 90.0, 180.0], "elevation": [0.0] * 3,
              "quantity": ["excess_pore_pressure"] * 3}
    import pandas as pd

    run = slurox.run(case.replace(**{"time.output": points["time"]}))
    pressures = Observations.of([], pd.DataFrame(points)).extract(run.history, run.profiles)
    pressures += 0.05 * np.random.default_rng(4).standard_normal(3)
    (tmp_path / "pp.csv").write_text(
        "# units: day,m,kPa,kPa\ntime,elevation,excess_pore_pressure,sigma\n" + "".join(
            f"{t:g},0,{p:.4f},0.05\n" for t, p in zip(points["time"], pressures)))
    status, out, err = command(
        tmp_path, [COLUMN / "column_test.toml", COLUMN / "column_test.csv", "--profiles",
                   tmp_path / "pp.csv", "-o", tmp_path / "fit", "-j", "3"])
    assert status == 0, err
    outcome = json.loads((tmp_path / "fit" / "calibration.json").read_text())
    assert outcome["profiles"] == str(tmp_path / "pp.csv")
    assert outcome["noise"] == {"height": {"sigma": 5e-4, "estimated": False},
                                "excess_pore_pressure": {"sigma": 0.05, "estimated": False}}
    rows = [row for row in outcome["residuals"] if row["quantity"] == "excess_pore_pressure"]
    assert [row["observed"] for row in rows] == pytest.approx(list(pressures), abs=1e-4)
    for name, true_value in made.TRUTH.items():
        error = outcome["errors"][name]
        assert abs(outcome["values"][name] - true_value) < 2.5 * error, name
    header = (tmp_path / "fit" / "fitted.toml").read_text()
    assert f"#   and       {tmp_path / 'pp.csv'} (3 readings within the column)" in header
    assert "excess_pore_pressure 0.05 (given)" in header


def test_a_deposit_of_measured_solids_is_fitted_by_its_materials_constants(tmp_path):
    slurox = slurox_package()
    from slurox.observations import Observations

    from test_calibration import MEASURED_COLUMN

    (tmp_path / "column.toml").write_text(MEASURED_COLUMN)
    times = [1.0, 7.0, 30.0, 90.0, 180.0, 365.0]
    # Run as the fit runs its cases, so that the fit finds C again to its tolerance.
    truth = slurox.Case.from_toml(MEASURED_COLUMN).replace(
        **{"materials.slurry.C": 3e-6, "time.output": times, "numerics.rtol": 1e-9,
           "numerics.error_estimate": False})
    heights = Observations.of(times).extract(slurox.run(truth).history)
    readings = "time,height\n" + "".join(f"{t:g},{h:.17g}\n" for t, h in zip(times, heights))
    status, out, err = command(
        tmp_path, [tmp_path / "column.toml", tmp_path / "readings.csv", "--vary",
                   "materials.slurry.C", "-o", tmp_path / "fit", "--samples", "5"], readings)
    assert status == 0, err
    outcome = json.loads((tmp_path / "fit" / "calibration.json").read_text())
    assert outcome["values"]["materials.slurry.C"] == pytest.approx(3e-6, rel=1e-4)
    assert "#   C = " in (tmp_path / "fit" / "fitted.toml").read_text()
