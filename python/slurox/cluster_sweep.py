"""The executor of `slurox sweep --scheduler ADDRESS`: the program's cases run on
a Dask cluster.

The program runs this module in a Python interpreter as a child process:

    python3 -m slurox.cluster_sweep ADDRESS [--series] [--profiles]

and talks to it through its standard input and output:

- it answers ``ready WORKERS`` once the scheduler at ADDRESS is reached (or
  says why not on stderr and ends with status 2);
- it reads the cases, each as ``case INDEX LENGTH``, a newline and the
  LENGTH bytes of the text of its case file, until the end of its input, and
  hands them to the workers a few at a time (cases_per_task);
- it writes, as each case is done, ``row INDEX RECORD`` (the record of the
  library's run of the case on a worker, its row and, with --series, its
  series, with --profiles its profiles too) or ``failed INDEX MESSAGE`` (a
  case whose run could not be had at all), and at the end ``rerun COUNT``:
  the cases run again because their worker was lost.

The program keeps the order of the cases and writes the tables: the rows
are those of a sweep on threads, the same library function run on another
machine. When a worker is lost the scheduler hands its unfinished cases to
the others; each such case is counted once in ``rerun``.
"""

import sys

from slurox import _slurox

# How long to wait for the scheduler before saying it cannot be reached.
CONNECT_SECONDS = 20


# Cases handed to a worker at once, at most: a case of a typical run takes
# some tens of milliseconds, against about a millisecond of the scheduler's
# and the client's work per task. Fewer when the cases are few, so that
# every worker has several tasks to take.
MOST_PER_TASK = 8
TASKS_PER_WORKER = 4


def run_records(texts, series, profiles):
    """What a worker runs: cases as the texts of their case files, their
    records back, in order."""
    return [_slurox.run_record(text, series, profiles) for text in texts]


def cases_per_task(cases, workers):
    return max(1, min(MOST_PER_TASK, cases // (TASKS_PER_WORKER * max(1, workers))))


def _lost_keys(client, keys):
    """Those of these tasks whose workers were lost while they ran them."""

    # Defined here so that it travels to the scheduler by value: the
    # scheduler need not import slurox.
    def lost(keys, dask_scheduler=None):
        tasks = dask_scheduler.tasks
        return [key for key in keys if key in tasks and tasks[key].suspicious > 0]

    return client.run_on_scheduler(lost, list(keys))


def _read_cases(stream):
    """(index, text) of each case of the program's input."""
    while True:
        line = stream.readline()
        if not line:
            return
        word, index, length = line.decode("ascii").split()
        if word != "case":
            raise ValueError(f"the program sent {line!r}, not a case")
        text = stream.read(int(length))
        if len(text) != int(length):
            raise ValueError(f"case {index} cut short")
        yield int(index), text.decode("utf-8")


def main(argv):
    address = next((a for a in argv if not a.startswith("--")), None)
    if address is None:
        sys.stderr.write("slurox.cluster_sweep: give the address of a Dask scheduler\n")
        return 2
    series = "--series" in argv
    profiles = "--profiles" in argv
    try:
        import distributed
    except ImportError as error:
        sys.stderr.write("slurox sweep: --scheduler needs Dask's distributed (Debian: "
                         f"python3-distributed) in {sys.executable}: {error}\n")
        return 2
    try:
        client = distributed.Client(address, timeout=CONNECT_SECONDS)
    except (OSError, TimeoutError, ValueError) as error:
        sys.stderr.write(f"slurox sweep: cannot reach the Dask scheduler at {address}: "
                         f"{error}\n")
        return 2
    # The workers' function by its name in the package (this file runs as
    # __main__, a name the workers do not have).
    from slurox.cluster_sweep import run_records as worker_function
    out = sys.stdout
    with client:
        workers = len(client.scheduler_info().get("workers", {}))
        out.write(f"ready {workers}\n")
        out.flush()
        cases = list(_read_cases(sys.stdin.buffer))
        size = cases_per_task(len(cases), workers)
        futures = {}
        completed = distributed.as_completed()
        for start in range(0, len(cases), size):
            chunk = cases[start:start + size]
            future = client.submit(worker_function, [text for _, text in chunk], series,
                                   profiles, pure=False)
            futures[future.key] = [index for index, _ in chunk]
            completed.add(future)
        del cases
        rerun = 0
        for batch in completed.batches():
            lost = set(_lost_keys(client, [future.key for future in batch]))
            for future in batch:
                indices = futures.pop(future.key)
                if future.key in lost:
                    rerun += len(indices)
                try:
                    records = future.result()
                    for index, record in zip(indices, records):
                        out.write(f"row {index} {record}\n")
                except Exception as error:  # noqa: BLE001 - rows, not the end of the sweep
                    message = f"{type(error).__name__}: {error}".replace("\n", " ")
                    for index in indices:
                        out.write(f"failed {index} {message}\n")
                future.release()
            out.flush()
        out.write(f"rerun {rerun}\n")
        out.flush()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        sys.exit(130)
    except BrokenPipeError:
        sys.exit(1)  # the program has gone: nobody reads the rows
