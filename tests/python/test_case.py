"""The case in Python: a dictionary of a case file reads back as the same
case, replace makes new cases by dotted names, and a broken case raises
CaseError with every problem."""

import pickle
import tomllib

import numpy as np
import pytest

import slurox
from conftest import EXAMPLES


@pytest.mark.parametrize("path", sorted(EXAMPLES.glob("*.toml")), ids=lambda p: p.stem)
def test_a_case_file_and_its_dictionary_give_the_same_case(path):
    case = slurox.read_case(path)
    with open(path, "rb") as file:
        # The files a case file names (a climate series) are beside it.
        assert slurox.Case.from_dict(tomllib.load(file), path.parent) == case
    assert slurox.Case.from_dict(case.to_dict()) == case
    assert pickle.loads(pickle.dumps(case)) == case


def test_every_section_goes_through_a_dictionary_to_its_last_bit():
    text = """
    [material]
    A1 = 5.0
    B1 = -0.2
    Z1 = 0.1
    C = 3.0000000000000004e-05
    D = 4.0
    GS = 2.65
    GW = 9.81
    [layer]
    H0 = 0.0
    ME = 0.5
    [boundaries]
    top = "surcharge"
    bottom = "pressure-head"
    bottom_head = 1.25
    [time]
    max_step = 5.0
    output = [10.0, 100.0]
    max_steps = 2500
    [[filling]]
    begin = 0.0
    end = 20.0
    rate = 0.1
    [[filling]]
    begin = 20.0
    end = 30.0
    [[filling]]
    at = 40.0
    height = 0.5
    [numerics]
    elements = 64
    """
    case = slurox.Case.from_toml(text)
    sections = case.to_dict()
    assert sections["material"]["C"] == float.fromhex("0x1.f75104d551d6ap-16")
    assert [stage for stage in sections["filling"]] == [
        {"begin": 0.0, "end": 20.0, "rate": 0.1}, {"begin": 20.0, "end": 30.0},
        {"at": 40.0, "height": 0.5}]
    assert sections["numerics"]["elements"] == 64
    assert slurox.Case.from_dict(sections) == case
    # The next double above C is another case.
    sections["material"]["C"] = np.nextafter(sections["material"]["C"], 1.0)
    assert slurox.Case.from_dict(sections) != case


def test_numpy_values_stand_for_numbers_and_arrays(examples):
    case = slurox.read_case(examples / "continued_run.toml")
    sections = case.to_dict()
    profile = np.array(sections["continuation"]["profile"])
    sections["continuation"]["profile"] = profile
    sections["material"]["C"] = np.float64(sections["material"]["C"])
    sections["time"]["max_steps"] = np.int64(sections["time"]["max_steps"])
    sections["time"]["output"] = np.array(sections["time"]["output"])
    assert slurox.Case.from_dict(sections) == case


def test_replace_changes_the_values_it_names_and_nothing_else(slurry):
    softer = slurry.replace({"material.C": 5e-6}, H0=8.0)
    assert softer["material.C"] == 5e-6 and softer["layer.H0"] == 8.0
    assert slurry["C"] == 1e-5 and slurry["H0"] == 10.0  # the case itself unchanged
    expected = slurry.to_dict()
    expected["material"]["C"] = 5e-6
    expected["layer"]["H0"] = 8.0
    assert softer.to_dict() == expected

    # A section merged key by key; None takes a key out.
    drying = slurry.replace(boundaries={"top": "evaporation", "evaporation_rate": 0.005},
                            output=[10.0, 100.0])
    assert drying.to_dict()["boundaries"] == {
        "top": "evaporation", "bottom": "impervious", "evaporation_rate": 0.005}
    assert drying["time.output"] == [10.0, 100.0]
    assert drying.replace({"boundaries.evaporation_rate": None}) == drying.replace(
        evaporation_rate=0.0)

    # Entries of arrays, counted from 1; a section the case did not have.
    staged = slurry.replace(filling=[{"begin": 0.0, "end": 20.0, "rate": 0.1},
                                     {"at": 40.0, "height": 0.5}])
    assert staged.staged
    assert staged.replace({"filling[2].height": 0.75})["filling[2].height"] == 0.75
    assert slurry.replace({"time.output[2]": 31.0})["time.output"][:3] == [10.0, 31.0, 100.0]
    assert slurry.replace({"numerics.elements": 64})["numerics.elements"] == 64
    # A pond's basin, by its dotted names.
    pond = slurox.read_case(EXAMPLES / "pond_by_the_tonne.toml")
    assert pond.replace({"pond.period": 10.0})["pond.period"] == 10.0
    assert pond.replace({"pond.area[3][2]": 90000.0})["pond.area"][2] == [15.0, 90000.0]
    assert pond.replace({"filling[3].dry_mass_rate": 90.0})["filling[3].dry_mass_rate"] == 90.0


@pytest.mark.parametrize("changes, key", [
    ({"material.Q": 1.0}, "material.Q"),           # unknown key, refused by the reader
    ({"Q": 1.0}, "Q"),                             # no section has it
    ({"filling[1].rate": 0.1}, "filling[1].rate"),  # the case has no schedule
    ({"time.output[10]": 1e5}, "time.output[10]"),  # it has 9 output times
    ({"material..C": 1.0}, "material..C"),
    ({"layer.ME": 8.0}, "layer.ME"),               # above E0
    ({"boundaries.bottom_head": 1.0}, "boundaries.bottom_head"),  # not read by the base
])
def test_replace_refuses_what_names_no_value_of_the_case(slurry, changes, key):
    with pytest.raises(slurox.CaseError) as raised:
        slurry.replace(changes)
    assert [p.key for p in raised.value.problems] == [key]


def test_replace_names_the_constants_of_materials_and_the_layers_of_a_deposit():
    deposit = slurox.read_case(EXAMPLES / "tailings_on_clay.toml")
    changed = deposit.replace({"materials.clay.C": 6e-5, "materials.clay.B": -0.1,
                               "deposit.1.height": 3.0, "filling.1.void_ratio": 6.5})
    sections = changed.to_dict()
    assert sections["materials"]["clay"]["permeability"]["C"] == 6e-5
    assert sections["materials"]["clay"]["compressibility"]["B"] == -0.1
    assert sections["deposit"][0]["height"] == 3.0
    assert sections["filling"][0]["void_ratio"] == 6.5
    assert changed["materials.clay.C"] == 6e-5
    # The long names say the same; a material the case lacks is refused.
    assert deposit.replace({"materials.clay.permeability.C": 6e-5, "materials.clay.B": -0.1,
                            "deposit[1].height": 3.0, "filling[1].void_ratio": 6.5}) == changed
    with pytest.raises(slurox.CaseError) as raised:
        deposit.replace({"materials.silt.C": 1.0})
    assert [p.key for p in raised.value.problems] == ["materials.silt.C"]


def test_a_broken_case_lists_every_problem():
    sections = {
        "material": {"A1": -5.0, "B1": -0.2, "Z1": 0.1, "C": 1e-5, "D": 4.0, "GS": 2.65,
                     "GW": 9.81},
        "layer": {"H0": 10.0, "ME": 0.5},
        "boundaries": {"top": "surcharge", "bottom": "drained"},
        "time": {"output": [10.0, 100.0]},
        "output": {"every": 10},
        "crust": {"A2": 4.0},
    }
    with pytest.raises(slurox.CaseError) as raised:
        slurox.Case.from_dict(sections)
    problems = raised.value.problems
    assert sorted(p.key for p in problems) == sorted([
        "material.A1", "boundaries.bottom", "time.max_step", "output",
        "crust.B2", "crust.a", "crust.b", "crust.c", "crust.d", "crust"])
    assert all(p.file == "" and p.line == 0 for p in problems)
    a1 = next(p for p in problems if p.key == "material.A1")
    assert a1.value == "-5" and a1.text.startswith("[material] A1 = -5 is out of range")
    assert str(raised.value).count("\n") == len(problems) - 1


def test_a_broken_case_file_places_every_problem(tmp_path):
    path = tmp_path / "broken.toml"
    path.write_text(
        "[material]\nA1 = -5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
        "[layer]\nH0 = 10.0\nME = 0.5\n"
        "[boundaries]\ntop = 2.5\nbottom = \"impervious\"\n"
        "[time]\noutput = [10.0]\n")
    with pytest.raises(slurox.CaseError) as raised:
        slurox.read_case(path)
    places = [(p.key, p.line, p.column) for p in raised.value.problems]
    assert places == [("material.A1", 2, 6), ("boundaries.top", 13, 7), ("time.max_step", 15, 1)]
    assert all(p.file == str(path) for p in raised.value.problems)
    with pytest.raises(slurox.CaseError) as raised:
        slurox.read_case(tmp_path / "missing.toml")
    assert "cannot open the case file" in raised.value.problems[0].message


def test_values_no_case_file_holds_are_named():
    with pytest.raises(slurox.CaseError) as raised:
        slurox.Case.from_dict({"material": {"A1": object(), "B1": 2**70},
                               "layer": {3: 1.0}, "time": {"output": [1.0, None]}})
    assert [p.key for p in raised.value.problems] == [
        "material.A1", "material.B1", "layer", "time.output[2]"]


def _self_containing_list():
    points = [[0.0, 7.9]]
    points.append(points)
    return {"continuation": {"profile": points}}


def _self_containing_table():
    sections = {"material": {"A1": 5.0}}
    sections["material"]["crust"] = sections["material"]
    return sections


def _nested(depth):
    value = 1.0
    for _ in range(depth):
        value = [value]
    return {"time": {"output": value}}


@pytest.mark.parametrize("sections, key, message", [
    # Each would be converted without end, or recurse until the interpreter's stack is gone.
    (_self_containing_list(), "continuation.profile[2]", "holds itself"),
    (_self_containing_table(), "material.crust", "holds itself"),
    (_nested(100_000), "time.output" + "[1]" * 14, "more than 16 deep"),
    ({"time": {"output": {"a": {"b": {"c": {"d": {"e": {"f": {"g": {"h": {"i": {"j": {"k": {
        "l": {"m": {"n": {"o": {"p": 1.0}}}}}}}}}}}}}}}}}},
     "time.output.a.b.c.d.e.f.g.h.i.j.k.l.m.n", "more than 16 deep"),
], ids=["list within itself", "table within itself", "list 100000 deep", "tables 17 deep"])
def test_a_dictionary_that_is_no_tree_of_values_is_refused(sections, key, message):
    with pytest.raises(slurox.CaseError) as raised:
        slurox.Case.from_dict(sections)
    problem = raised.value.problems[0]
    assert (problem.key, message in problem.message) == (key, True)



def test_replace_refuses_a_table_within_itself(slurry):
    # Merged key by key, it once recursed until Python gave up.
    table = {"C": 1e-6}
    table["crust"] = table
    with pytest.raises(slurox.CaseError, match="nests tables more than 16 deep"):
        slurry.replace(material=table)


def test_evenly_spaced_output_times_go_through_a_dictionary_and_a_run(slurry):
    sections = slurry.to_dict()
    sections["time"].update({"output": [1.0], "every": 2.5, "until": 100.0})
    sections["numerics"] = {"scheme": "adaptive", "elements": 40}
    case = slurox.Case.from_dict(sections)
    assert case.to_dict()["time"] == {**sections["time"], "start": 0.0}
    assert slurox.Case.from_dict(case.to_dict()) == case
    assert case.replace({"time.every": 5.0}).to_dict()["time"]["every"] == 5.0
    result = slurox.run(case)
    assert result.status == 0, result.message
    # The start, 1.0 and the 40 spaced times, each as asked; every face of the 40 cells.
    asked = [0.0, 1.0] + [2.5 * k for k in range(1, 41)]
    assert result.output_times == asked
    assert len(result.profiles) == len(asked) * 41
    assert result.history["base_excess_pore_pressure"].notna().all()
    # The legacy scheme holds 50 output times.
    sections["time"]["every"] = 1.0
    sections["numerics"]["scheme"] = "legacy"
    with pytest.raises(slurox.CaseError, match="the legacy scheme holds at most 50"):
        slurox.Case.from_dict(sections)


def test_the_error_estimate_switch_goes_through_a_dictionary_and_a_run(slurry):
    case = slurry.replace({"numerics.scheme": "adaptive", "numerics.elements": 50,
                           "time.output": [10.0, 1000.0]})
    assert "error_estimate" not in case.to_dict()["numerics"]
    for value in (True, False):
        switched = case.replace(error_estimate=value)
        assert switched.to_dict()["numerics"]["error_estimate"] is value
        assert slurox.Case.from_dict(switched.to_dict()) == switched
        assert slurox.Case.from_toml(switched.to_toml()) == switched
    with pytest.raises(slurox.CaseError, match="error_estimate: expected true or false"):
        case.replace(error_estimate="yes")
    # A single run makes the estimate unless the case or the caller says not.
    assert slurox.run(case).profiles["height_error"].notna().all()
    assert slurox.run(case, error_estimate=False).profiles["height_error"].isna().all()
    assert slurox.run(case.replace(error_estimate=False)).profiles["height_error"].isna().all()
    assert slurox.run(case.replace(error_estimate=True),
                      error_estimate=False).profiles["height_error"].notna().all()


def test_a_surcharge_schedule_goes_through_a_dictionary_and_its_dotted_names(examples):
    case = slurox.read_case(examples / "cap_in_time.toml")
    assert case.to_dict()["loads"] == [{"at": 730.0, "surcharge": 20.0},
                                       {"begin": 2000.0, "end": 2100.0, "surcharge": 35.0}]
    # An entry by its place after a dot or in brackets, the same entry.
    heavier = case.replace({"loads.1.surcharge": 25.0})
    assert heavier["loads[1].surcharge"] == 25.0 and heavier["loads.2.surcharge"] == 35.0
    assert heavier == case.replace({"loads[1].surcharge": 25.0})
    # A ramp moved into the time before the step is refused at its key.
    with pytest.raises(slurox.CaseError) as raised:
        case.replace({"loads.2.begin": 500.0})
    assert [p.key for p in raised.value.problems] == ["loads[2].begin"]
