"""slurox: one-dimensional large-strain consolidation of a soft saturated layer.

    import slurox
    case = slurox.read_case("examples/tailings_slurry.toml")
    result = slurox.run(case)
    result.summary["final_height"], result.history, result.profiles
    table = slurox.sweep(case, [{"material.C": c} for c in (5e-6, 1e-5, 2e-5)])
    fit = slurox.calibrate(case, times, heights, vary=["material.C", "material.D"])
    ens = slurox.ensemble("uncertainty.toml"); ens.bands(), ens.sensitivity(), ens.dataset

A case is checked when it is made (CaseError lists every problem); a run
that stops returns its Result with the status and the message of the stop.
"""

from slurox.errors import CaseError, CaseProblem
from slurox.case import MAX_OUTPUT_TIMES, Case, read_case
from slurox.result import Result
from slurox.run import run
from slurox.sweep import plot_settlement, sweep
from slurox.ensemble import Ensemble, ensemble

__all__ = ["MAX_OUTPUT_TIMES", "Case", "CaseError", "CaseProblem", "Ensemble", "Result",
           "calibrate", "ensemble", "plot_settlement", "read_case", "run", "sweep"]


def __getattr__(name):
    # The fit needs scipy: imported when first asked for, not with the package.
    if name == "calibrate":
        from slurox.calibration import calibrate
        return calibrate
    raise AttributeError(f"module 'slurox' has no attribute {name!r}")
