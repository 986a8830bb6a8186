"""slurox: one-dimensional large-strain consolidation of a soft saturated layer.

    import slurox
    case = slurox.read_case("examples/tailings_slurry.toml")
    softer = case.replace({"material.C": 5e-6})

A case is checked when it is made (CaseError lists every problem).
"""

from slurox.errors import CaseError, CaseProblem
from slurox.case import Case, read_case

__all__ = ["Case", "CaseError", "CaseProblem", "read_case"]
