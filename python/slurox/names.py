"""Dotted names of the values of a case: ``"material.C"``, ``"filling[2].rate"``.

A name is the path of a value in the dictionary of a case (``Case.to_dict``):
a section, then a key, with ``[i]`` (or ``.i``, as in ``"loads.1.surcharge"``)
for an entry of an array (counted from 1, as the problems of a case count them). A key that belongs to one section only
may be named alone (``"C"`` is ``"material.C"``).
"""

import re

from slurox import _slurox
from slurox.errors import CaseError, CaseProblem

# The keys of a case file, from the library's table of them: section, name,
# place, quantity, range and doc of each.
CASE_KEYS = tuple(_slurox.case_keys())

# The laws of a named material stand within [materials.NAME], as inline tables.
_LAWS = tuple(dict.fromkeys(key["section"] for key in CASE_KEYS
                            if key["place"] == "material" and key["section"] != "materials"))
SECTIONS = tuple(dict.fromkeys(key["section"] for key in CASE_KEYS
                               if key["section"] not in _LAWS))

# The keys of a named material itself; any other constant is of one of its laws.
_MATERIAL_KEYS = tuple(key["name"] for key in CASE_KEYS if key["section"] == "materials")


def _section_of_key():
    """The section of each key of a fixed section that no other fixed section has."""
    sections = {}
    for key in CASE_KEYS:
        if key["place"] == "section":
            sections.setdefault(key["name"], set()).add(key["section"])
    return {name: owners.pop() for name, owners in sections.items() if len(owners) == 1}


# A key that belongs to one section only may be named alone.
SECTION_OF_KEY = _section_of_key()

# The deepest path of tables a dictionary given to assign may reach.
MAX_DEPTH = 16

_SEGMENT = re.compile(r"([A-Za-z_][A-Za-z0-9_-]*)((?:\[\d+\])*)$")


def _problem(name, message):
    return CaseError([CaseProblem("", 0, 0, name, "", message, f"{name}: {message}")])


def steps_of(name):
    """The path of a dotted name: keys and 0-based indices, the section first."""
    steps = []
    for segment in name.split("."):
        # "loads.1.surcharge" and "deposit.2.void_ratio" name the entry as
        # "loads[1].surcharge" and "deposit[2].void_ratio" do.
        if steps and segment.isdecimal() and segment.isascii():
            if int(segment) < 1:
                raise _problem(name, "entries are counted from 1")
            steps.append(int(segment) - 1)
            continue
        match = _SEGMENT.match(segment)
        if not match:
            raise _problem(name, "is not a name of a value of a case: give section.key, "
                                 "such as \"material.C\" or \"filling[2].rate\"")
        steps.append(match.group(1))
        for index in re.findall(r"\[(\d+)\]", match.group(2)):
            if int(index) < 1:
                raise _problem(name, "entries are counted from 1")
            steps.append(int(index) - 1)
    if steps[0] not in SECTIONS:
        if steps[0] not in SECTION_OF_KEY:
            raise _problem(name, "is neither a section nor a key of a case file: the sections "
                                 "are " + ", ".join(SECTIONS))
        steps.insert(0, SECTION_OF_KEY[steps[0]])
    return steps


def _label(steps):
    text = ""
    for step in steps:
        text += f"[{step + 1}]" if isinstance(step, int) else ("." if text else "") + step
    return text


def _law_steps(sections, name, steps):
    """"materials.clay.Cc" names the constant of the law of the material that
    has it: materials.clay.compressibility.Cc."""
    if len(steps) != 3 or steps[0] != "materials" or steps[2] in _MATERIAL_KEYS:
        return steps
    material = (sections.get("materials") or {}).get(steps[1])
    if not isinstance(material, dict):
        raise _problem(name, f"cannot be set: the case has no material {steps[1]}")
    laws = [law for law in _LAWS
            if isinstance(material.get(law), dict) and steps[2] in material[law] and steps[2] != "law"]
    if len(laws) == 2:
        raise _problem(name, f"names a constant of both laws of the material: give "
                             f"materials.{steps[1]}.compressibility.{steps[2]} or "
                             f"materials.{steps[1]}.permeability.{steps[2]}")
    return steps[:2] + laws + steps[2:]


def assign(sections, name, value):
    """Sets the value of a dotted name in the dictionary of a case, making the
    sections and tables on its way; None takes the key out. A dictionary given
    for a section or a table is merged into it, key by key."""
    steps = _law_steps(sections, name, steps_of(name))
    if isinstance(value, dict) and not isinstance(steps[-1], int):
        # A dictionary within itself would be merged without end: no table of a case nests
        # as deep as this (the conversion of a case's dictionary bounds it alike).
        if len(steps) >= MAX_DEPTH:
            raise _problem(name, f"nests tables more than {MAX_DEPTH} deep: no key of a case "
                                 "holds such a value")
        for key, item in value.items():
            assign(sections, _label(steps + [key]), item)
        return
    node = sections
    for i, step in enumerate(steps[:-1]):
        following = steps[i + 1]
        if isinstance(step, int):
            if not isinstance(node, list) or step >= len(node):
                raise _problem(name, f"{_label(steps[:i])} has no entry {step + 1}")
            node = node[step]
            continue
        if step not in node or node[step] is None:
            if isinstance(following, int):
                raise _problem(name, f"{_label(steps[:i + 1])} has no entries")
            node[step] = {}
        node = node[step]
        if not isinstance(node, (dict, list)):
            raise _problem(name, f"{_label(steps[:i + 1])} holds a value, not a table")
    last = steps[-1]
    if isinstance(last, int):
        if not isinstance(node, list) or last >= len(node):
            raise _problem(name, f"{_label(steps[:-1])} has no entry {last + 1}")
        node[last] = value
    elif value is None:
        node.pop(last, None)
    else:
        node[last] = value


def lookup(sections, name):
    """The value of a dotted name in the dictionary of a case; KeyError when
    the case holds none (a boundary value of zero, say, is left out)."""
    node = sections
    for step in _law_steps(sections, name, steps_of(name)):
        try:
            node = node[step]
        except (KeyError, IndexError, TypeError):
            raise KeyError(name) from None
    return node


def flatten(sections):
    """The values of a case by their dotted names: every number, word and
    array of numbers (output times, a profile), each entry of a schedule by
    its own names."""
    values = {}

    def walk(node, prefix):
        if isinstance(node, dict):
            for key, item in node.items():
                walk(item, f"{prefix}.{key}" if prefix else key)
        elif isinstance(node, list) and node and all(isinstance(x, dict) for x in node):
            for i, item in enumerate(node):
                walk(item, f"{prefix}[{i + 1}]")
        else:
            values[prefix] = node

    walk(sections, "")
    return values
