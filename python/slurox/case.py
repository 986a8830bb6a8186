"""The case: everything one run needs, as the TOML case file describes it.

A case is checked when it is made: reading a file, a text or a dictionary
with a mistake raises CaseError with every problem at once. A case is a value:
``replace`` gives a new one, and two cases with the same values are equal.
"""

import os
import tomllib

from slurox import _slurox
from slurox import names

# The most output times a case on the legacy scheme holds (with [time] every included); the
# adaptive scheme holds up to 100000.
MAX_OUTPUT_TIMES = _slurox.table_capacity


class Case:
    """A checked case. Make one with ``read_case``, ``Case.from_dict`` or
    ``Case.from_toml``; the sections and keys are those of the case file
    (docs/case-file.md)."""

    __slots__ = ("_data",)

    def __init__(self, data):
        if not isinstance(data, _slurox.CaseData):
            raise TypeError("make a case with slurox.read_case, Case.from_dict or Case.from_toml")
        self._data = data

    @classmethod
    def from_dict(cls, sections, base_folder=None):
        """The case of a dictionary of sections and keys, as ``tomllib.load``
        gives of a case file: ``{"material": {"A1": 5.0, ...}, "layer": ...}``.
        A ``continue_from`` folder and a ``[climate] series`` file are taken
        relative to ``base_folder`` (by default the current folder)."""
        return cls(_slurox.case_from_dict(dict(sections), os.fspath(base_folder or "")))

    @classmethod
    def from_toml(cls, text, name="<text>", base_folder=None):
        """The case of the text of a case file; ``name`` opens every problem."""
        return cls(_slurox.parse_case(text, name, os.fspath(base_folder or "")))

    def to_toml(self):
        """The canonical case file of the case: every number to its last bit."""
        return self._data.toml()

    def to_dict(self):
        """The sections and keys of the case, as ``tomllib`` reads its case
        file: ``Case.from_dict(case.to_dict())`` is the same case. Boundary
        values that are zero and default numerics are left out; a profile read
        from an earlier run's folder is given as a profile."""
        return tomllib.loads(self.to_toml())

    def write(self, path):
        """Writes the canonical case file to ``path``."""
        with open(path, "w", encoding="utf-8") as file:
            file.write(self.to_toml())

    def replace(self, changes=None, /, **named):
        """A new case with some values changed, by dotted name or by key alone:

            case.replace({"material.C": 1e-7, "filling[2].rate": 0.02})
            case.replace(C=1e-7, H0=8.0)
            case.replace(boundaries={"top": "evaporation", "evaporation_rate": 0.005})

        None takes a key out; a dictionary for a section is merged into it. The
        new case is checked as a case file is: CaseError names the keys. (A
        profile read from an earlier run's folder is kept as a profile.)"""
        sections = self.to_dict()
        for name, value in {**dict(changes or {}), **named}.items():
            names.assign(sections, name, value)
        return Case.from_dict(sections)

    def __getitem__(self, name):
        """The value of a dotted name, as ``to_dict`` holds it:
        ``case["material.C"]``, ``case["C"]``, ``case["filling[1].rate"]``."""
        return names.lookup(self.to_dict(), name)

    @property
    def continued(self):
        """A run carried on from a given profile."""
        return self._data.continued

    @property
    def staged(self):
        """A run with a filling schedule."""
        return self._data.staged

    @property
    def continued_from(self):
        """The folder of the earlier run the profile was read from, or None."""
        return self._data.continued_from

    def __eq__(self, other):
        return isinstance(other, Case) and self._data == other._data

    def __hash__(self):
        return hash(self.to_toml())

    def __reduce__(self):
        # A case travels as its text, whole: a profile read from a folder goes
        # with it, so that a process elsewhere needs no file.
        return (Case.from_toml, (self.to_toml(),))

    def __repr__(self):
        m = self.to_dict()["material"]
        return (f"<slurox.Case A1={m['A1']!r} B1={m['B1']!r} Z1={m['Z1']!r} C={m['C']!r} "
                f"D={m['D']!r}{' continued' if self.continued else ''}"
                f"{' staged' if self.staged else ''}>")


def read_case(path):
    """Reads a TOML case file. A ``continue_from`` folder is taken relative to
    the file's folder. Raises CaseError with every problem of the file, each
    with its line and column."""
    return Case(_slurox.read_case(os.fspath(path)))
