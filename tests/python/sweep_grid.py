"""The small grid the sweep tests share: four cases of a 2 x 2 grid, one
refused (a minimum void ratio above E0) and one that stops (a minimum void
ratio the first nodes reach), among them."""

import slurox
from conftest import EXAMPLES

GRID = [
    {"material.C": 5e-6, "layer.H0": 4.0},
    {"material.C": 5e-6, "layer.H0": 8.0},
    {"layer.ME": 9.0},                        # above E0 = 7.92: refused
    {"material.C": 2e-5, "layer.H0": 4.0},
    {"layer.ME": 7.9},                        # reached at once: stops, status 4
    {"material.C": 2e-5, "layer.H0": 8.0},
]


def base_case():
    return slurox.read_case(EXAMPLES / "tailings_slurry.toml").replace(
        max_step=50.0, output=[10.0, 100.0, 1000.0, 10000.0])


def expected_rows(base):
    """Each case run alone, the refused one read alone."""
    rows = []
    for changes in GRID:
        try:
            summary = slurox.run(base.replace(changes)).summary
        except slurox.CaseError as error:
            summary = {"ending": "refused", "status": 2,
                       "message": "; ".join(p.text for p in error.problems)}
        rows.append({**changes, **summary})
    return rows


def check_table(table, base):
    """The rows of the grid in order, each with its own case's figures."""
    assert list(table.columns[:3]) == ["material.C", "layer.H0", "layer.ME"]
    assert len(table) == len(GRID)
    for (_, row), expected in zip(table.iterrows(), expected_rows(base)):
        for key, value in expected.items():
            got = row[key]
            if value is None:
                assert got != got or got is None, key  # NaN or None
            else:
                assert got == value, (key, got, value)
    refused = table.iloc[2]
    assert refused["ending"] == "refused" and refused["status"] == 2
    assert refused["message"].startswith("[layer] ME = 9 is out of range")
    assert refused[["final_time", "final_height", "steady_state_height",
                    "water_balance_error"]].isna().all()
    assert table.iloc[4]["status"] == 4
    assert list(table["status"]) == [0, 0, 2, 0, 4, 0]
