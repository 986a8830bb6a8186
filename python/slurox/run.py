"""Running one case."""

import os

from slurox import _slurox
from slurox.case import Case
from slurox.progress import ProgressLine
from slurox.result import Result


def run(case, directory=None, progress=False, replace=False, error_estimate=True):
    """Runs a case and returns its Result.

    The run goes on without the interpreter's lock: other threads run
    meanwhile (``sweep`` runs cases so). ``directory`` (created when missing)
    receives the system's files ("input", "vd.out", "ts.out", "tc.out",
    "heights.out", "voids.out") and console.log; without it the run writes no
    file. A directory that holds any of them from an earlier run (as files or
    as symbolic links) refuses the run unless ``replace=True``, which removes
    them first (a link itself, never what it points to); a directory another
    run is writing in refuses it too. ``progress=True`` shows a progress line
    on stderr, on a terminal or in a notebook.
    ``error_estimate`` says whether an adaptive run estimates the error of
    its heights (a second run on half the cells, about half the cost of the
    first) when the case's ``numerics.error_estimate`` does not say.

    A run that stops (refused input or directory, a numerical failure, the
    minimum void ratio) returns its Result with the status (2 for a refusal)
    and the message of the stop.
    Ctrl-C ends the run at its next step and raises KeyboardInterrupt.
    """
    if not isinstance(case, Case):
        raise TypeError(f"run takes a slurox.Case, not {type(case).__name__}: read one with "
                        "slurox.read_case or make one with slurox.Case.from_dict")
    folder = None
    if directory is not None:
        folder = os.fspath(directory)
        os.makedirs(folder, exist_ok=True)
    line = ProgressLine(case._data.start_time, case._data.last_output_time) if progress else None
    data = _slurox.run(case._data, folder, line, replace=bool(replace),
                       error_estimate=bool(error_estimate))
    result = Result(data, case)
    if line is not None:
        line.close(result.summary)
    return result
