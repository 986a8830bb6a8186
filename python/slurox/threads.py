"""How many threads run the cases of a sweep or the runs of a fit."""

import numbers
import os


def thread_count(workers):
    """The threads `workers` asks for: a whole number of at least 1, or None for one per core.

    0 and negative numbers are refused rather than read as the default or passed on to the
    pool, whose own message names no argument of ours."""
    if workers is None:
        return os.cpu_count() or 1
    if isinstance(workers, bool) or not isinstance(workers, numbers.Integral) or workers < 1:
        raise ValueError(f"workers must be a whole number of at least 1, or None for one per "
                         f"core: {workers!r}")
    return int(workers)
