"""A stand-in for the package's Case and run, on the closed-form settlement curve.

It has the package's shape (Case.from_dict, to_dict, replace with dotted names, run returning a
result with status, summary, history and profiles, CaseError), so that the solver model of the
calibration can be tested before the solver is bound. A run lists the start and its output
times and ends early at a "steady state" once the height is within 1e-9 of the final one; D
above 10 makes it stop with status 3, a C that is not positive is refused. Like the package, a
case holds at most MAX_OUTPUT_TIMES output times, and one with a drying crust
(paths.desiccation = "yes") cannot run on the adaptive scheme. `numerics_run` records the
[numerics] of every run.
"""

import copy
from types import SimpleNamespace

import numpy as np

import settlement_models as models


MAX_OUTPUT_TIMES = 4
NUMERICS = ("scheme", "rtol", "error_estimate")
numerics_run = []


class CaseError(ValueError):
    pass


class Case:
    def __init__(self, sections):
        self._sections = copy.deepcopy(sections)

    @staticmethod
    def from_dict(sections):
        return Case(sections)

    def to_dict(self):
        return copy.deepcopy(self._sections)

    def replace(self, **changes):
        sections = self.to_dict()
        for name, value in changes.items():
            section, key = name.split(".")
            if section == "numerics" and key in NUMERICS:
                sections.setdefault(section, {})
            elif key not in sections.get(section, {}):
                raise CaseError(f"unknown key {name}")
            sections[section][key] = value
        if sections["material"]["C"] <= 0:
            raise CaseError("C must be positive")
        if len(sections["time"]["output"]) > MAX_OUTPUT_TIMES:
            raise CaseError("too many output times")
        if (sections.get("numerics", {}).get("scheme") == "adaptive"
                and sections.get("paths", {}).get("desiccation") == "yes"):
            raise CaseError("a drying crust runs on the legacy scheme only")
        return Case(sections)


def run(case):
    sections = case.to_dict()
    numerics_run.append(sections.get("numerics", {}))
    values = {f"material.{key}": value for key, value in sections["material"].items()}
    outputs = np.asarray(sections["time"]["output"], dtype=float)
    final = models.every_constant_seen(values)[0]
    heights = models.height(models.every_constant_seen, values, outputs)
    steady = np.flatnonzero(np.abs(heights - final) < 1e-9)
    if len(steady):
        outputs = outputs[: steady[0] + 1]
    history, profiles = models.tables(models.every_constant_seen, values, outputs)
    status = 3 if values["material.D"] > 10 else 0
    return SimpleNamespace(status=status, summary={"final_height": history["height"].iloc[-1]},
                           history=history, profiles=profiles)
