"""Running one case."""

import os

from slurox import _slurox
from slurox.case import Case
from slurox.progress import ProgressLine
from slurox.result import Result


def run(case, directory=None, progress=False):
    """Runs a case and returns its Result.

    The run goes on without the interpreter's lock: other threads run
    meanwhile (``sweep`` runs cases so). ``directory`` (created when missing)
    receives the system's files ("input", "vd.out", "ts.out", "tc.out",
    "heights.out", "voids.out") and console.log, replacing those of an earlier
    run; without it the run writes no file. ``progress=True`` shows a
    progress line on stderr, on a terminal or in a notebook.

    A run that stops (refused input, a numerical failure, the minimum void
    ratio) returns its Result with the status and the message of the stop.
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
    data = _slurox.run(case._data, folder, line)
    result = Result(data, case)
    if line is not None:
        line.close(result.summary)
    return result
