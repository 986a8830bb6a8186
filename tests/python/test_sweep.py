"""Sweeps on one machine: one row per case in the order given, each with the
figures of its own run; refused and stopped cases give their rows."""

import pandas as pd
import pytest

import slurox
from sweep_grid import GRID, base_case, check_table


@pytest.fixture(scope="module")
def base():
    return base_case()


def test_a_grid_with_a_refused_case_gives_its_rows_in_order(base):
    table = slurox.sweep(base, GRID, workers=3)
    check_table(table, base)


def test_changes_as_a_dataframe_give_the_same_rows(base):
    grid = [row for row in GRID if "material.C" in row]
    frame = pd.DataFrame(grid)
    assert slurox.sweep(base, frame).equals(slurox.sweep(base, grid, workers=1))


def test_a_list_of_cases_shows_the_values_they_differ_in(base):
    cases = [base.replace(C=c) for c in (5e-6, 1e-5)]
    sections = base.to_dict()
    sections["layer"]["ME"] = -1.0
    table = slurox.sweep(cases + [sections])  # a dictionary of a case too
    assert list(table.columns[:2]) == ["material.C", "ending"]
    assert list(table["material.C"][:2]) == [5e-6, 1e-5]
    assert table["status"].tolist() == [0, 0, 2]
    for i, case in enumerate(cases):
        assert table.iloc[i]["final_height"] == slurox.run(case).summary["final_height"]


def test_histories_give_the_settlement_curves(base):
    table = slurox.sweep(base, GRID[:3], histories=True)
    assert table["history"][2] is None
    for i in (0, 1):
        alone = slurox.run(base.replace(GRID[i])).history
        assert table["history"][i].equals(alone)


@pytest.mark.parametrize("workers", [0, -1, 2.5, "4", True])
def test_workers_are_a_whole_number_of_at_least_one(base, workers):
    # 0 once meant the default silently and -1 ended in the pool's own message.
    with pytest.raises(ValueError, match=r"workers must be a whole number of at least 1, or "
                                         r"None for one per core: "):
        slurox.sweep(base, GRID[:1], workers=workers)


@pytest.mark.parametrize("case_says, caller, made", [
    (None, None, False), (None, True, True), (True, None, True), (False, True, False)])
def test_the_runs_of_a_sweep_make_an_error_estimate_only_when_asked(
        base, monkeypatch, case_says, caller, made):
    # The rows hold no estimate, so the runs are asked for none unless the case
    # or the caller asks; what each run was asked shows in its profiles.
    seen = []
    sweep = slurox._slurox.sweep

    def recording_sweep(*args, **kwargs):
        rows, results, series = sweep(*args, **dict(kwargs, keep_results=True))
        seen.extend(slurox.Result(data, base).profiles["height_error"].notna().all()
                    for data in results)
        return rows, None if not kwargs.get("keep_results") else results, series

    monkeypatch.setattr(slurox._slurox, "sweep", recording_sweep)
    case = base.replace({"numerics.scheme": "adaptive", "numerics.elements": 50,
                         "numerics.error_estimate": case_says})
    asked = {} if caller is None else {"error_estimate": caller}
    table = slurox.sweep(case, [{"material.C": 1e-5}, {"material.C": 2e-5}], workers=2, **asked)
    assert list(table["status"]) == [0, 0]
    assert seen == [made, made]


SWEEP_FILE = {
    "case": "tailings_slurry.toml", "samples": 6, "seed": 2, "method": "lhs",
    "vary": {"material.C": {"distribution": "lognormal", "mu": -11.5, "sigma": 0.3},
             "material.B1": {"distribution": "normal", "mean": -0.2, "sd": 0.01, "high": -0.19},
             "layer.H0": [8.0, 10.0]},
    "correlation": {"material.C, material.B1": -0.5},
}


def test_a_sweep_file_gives_the_rows_of_the_program(tmp_path):
    import importlib
    import os
    import shutil
    import subprocess
    import tomllib
    examples = os.path.join(os.path.dirname(__file__), "..", "..", "examples")
    shutil.copy(os.path.join(examples, "tailings_slurry.toml"), tmp_path)
    text = importlib.import_module("slurox.sweep")._sweep_text(SWEEP_FILE)
    assert tomllib.loads(text)["vary"] == SWEEP_FILE["vary"]  # the dict's own keys, as TOML
    (tmp_path / "s.toml").write_text(text)
    subprocess.run([os.environ["SLUROX_PROGRAM"], "sweep", "s.toml", "-q"], cwd=tmp_path,
                   check=True, capture_output=True)
    program = pd.read_csv(tmp_path / "s-results" / "sweep.csv", comment="#",
                          float_precision="round_trip")
    for table in (slurox.sweep(str(tmp_path / "s.toml"), workers=3),
                  slurox.sweep(SWEEP_FILE, base_folder=tmp_path, workers=2)):
        assert len(table) == 12
        assert list(table.columns[:3]) == ["material.C", "material.B1", "layer.H0"]
        for column in ("material.C", "material.B1", "layer.H0", "final_height", "steps"):
            assert table[column].tolist() == program[column].tolist(), column
        # The truncation holds, and the same six samples are run at each H0.
        assert (table["material.B1"] <= -0.19).all()
        assert table["material.C"][:6].tolist() == table["material.C"][6:].tolist()


def test_a_sweep_file_with_problems_raises_them_all():
    bad = dict(SWEEP_FILE, method="sobol", correlation={"material.C, layer.H0": 0.5})
    with pytest.raises(slurox.CaseError) as raised:
        slurox.sweep(bad)
    texts = [p.text for p in raised.value.problems]
    assert any('method = "sobol" is not known' in t for t in texts), texts
    assert any("layer.H0 is not a key of [vary] with a distribution" in t for t in texts), texts
