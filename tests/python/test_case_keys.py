"""The table of the keys of a case file, as the package gets it from the
library: docs/case-file.md documents each of its keys and no other, and the
package's dotted names take their sections and bare keys from it."""

import re

import pytest

import slurox
from slurox import _slurox, names
from conftest import ROOT

DOC = (ROOT / "docs" / "case-file.md").read_text(encoding="utf-8")
KEYS = _slurox.case_keys()


def documented_rows():
    """(section, key) of each row `| `key` | ...` of the table under a heading
    of one section (### `[time]`, ### `[[loads]]`), and of the first table
    under the heading of the materials, whose rows are keys of a material."""
    rows, section, tables = [], None, 0
    for line in DOC.splitlines():
        if line.startswith("#"):
            found = re.findall(r"`\[\[?([A-Za-z_.]+)\]\]?`", line)
            section = found[0] if len(found) == 1 else None
            if "materials.NAME" in found:
                section = "materials"
            tables = 0
            continue
        if line.startswith("|---"):
            tables += 1
        row = re.match(r"\| `([A-Za-z_0-9]+)` \|", line)
        if row and section and not (section == "materials" and tables > 1):
            rows.append((section, row.group(1)))
    return rows


def named(key):
    """Whether the document names the key in code, alone or after its section
    (`[water] unit_weight`)."""
    section = re.escape(key["section"])
    return re.search(rf"`(\[\[?{section}\]\]? )?{re.escape(key['name'])}`", DOC) is not None


def test_the_document_names_every_key_of_the_table():
    assert [f"{k['section']}.{k['name']}" for k in KEYS if not named(k)] == []


def test_every_key_a_table_of_the_document_lists_is_in_the_table():
    rows = documented_rows()
    assert len(rows) >= 50
    known = {(k["section"], k["name"]) for k in KEYS}
    assert [row for row in rows if row not in known] == []


def test_each_entry_says_what_it_measures_allows_and_means():
    assert len(KEYS) == len({(k["section"], k["name"]) for k in KEYS})
    by_key = {(k["section"], k["name"]): k for k in KEYS}
    for key, quantity in [(("material", "C"), "length/time"), (("layer", "H0"), "length"),
                          (("crust", "b"), "1/stress"), (("material", "GW"), "stress/length"),
                          (("permeability", "conductivity"), "length/time"),
                          (("loads", "surcharge"), "stress"), (("time", "max_steps"), "-")]:
        assert by_key[key]["quantity"] == quantity, key
    assert by_key[("material", "B1")]["range"] == "a number < 0"
    assert by_key[("numerics", "elements")]["range"] == "an integer from 10 to 20000"
    assert by_key[("filling", "rate")]["place"] == "array"
    assert by_key[("compressibility", "Cc")]["place"] == "material"
    assert all(k["doc"] and k["range"] for k in KEYS)


@pytest.mark.parametrize("name, section", [
    ("every", "time"), ("unit_weight", "water"), ("crest", "pond"), ("length", "units"),
    ("C", "material"), ("ME", "layer"),
])
def test_a_key_of_one_fixed_section_is_named_alone(name, section):
    assert names.steps_of(name) == [section, name]


def test_the_sections_are_those_of_the_table():
    assert set(names.SECTIONS) == {k["section"] for k in KEYS} - {"compressibility",
                                                                  "permeability"}
    # A key of an array's entries or of a material is not named alone: its
    # entry or its material must be said.
    for name in ("rate", "at", "Cc", "preconsolidation"):
        with pytest.raises(slurox.CaseError):
            names.steps_of(name)


def test_units_are_changed_by_their_dotted_names(slurry):
    assert slurry.replace({"units.time": "year"})["units.time"] == "year"
