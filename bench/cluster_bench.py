"""The program's sweep at scale: `slurox sweep` of the typical run on threads
(one, then the cores given), and on a Dask cluster of worker processes started
with `dask worker` against a `dask scheduler` on this machine, as two
"machines" (`--scheduler`). Each configuration is an ensemble (a Monte Carlo
key), so that the program writes every file: sweep.csv, bands.csv,
sensitivity.csv, ensemble.nc and the figures.

    python3 bench/cluster_bench.py --program build/default/cli/slurox \\
        [--cases 10000] [--threads 6] [--serial-cases 300] [--workers 2] [--cluster-cases 2000]

The typical run is that of run_bench.cpp and sweep_bench.py (a 10 m slurry,
max_step 50, eight output times to 30000); the cases draw C uniformly within
2 % so that each takes about as long. Prints the load average at the start and
the end and a Markdown table: time, rows per second, rows per second per core
against one thread's, and the peak resident memory of the program (and of
each worker).
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

CASE = """\
[units]
length = "m"
stress = "kPa"
time = "day"

[material]
A1 = 5.0
B1 = -0.2
Z1 = 0.1
C = 1e-5
D = 4.0
GS = 2.65
GW = 9.81

[layer]
H0 = 10.0
ME = 0.5

[boundaries]
top = "surcharge"
bottom = "impervious"

[time]
max_step = 50.0
output = [10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 30000.0]
"""


def sweep_file(folder, cases):
    (folder / "typical.toml").write_text(CASE)
    path = folder / f"typical-{cases}.toml"
    path.write_text(f'case = "typical.toml"\nsamples = {cases}\nseed = 1\n[vary]\n'
                    '"material.C" = { distribution = "uniform", low = 1e-5, high = 1.02e-5 }\n')
    return path


def peak_kib(pid):
    """The peak resident memory of a running process (VmHWM), in KiB."""
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def run_program(program, path, folder, *options):
    """The program's wall time and peak resident memory (KiB), and its rows."""
    start = time.perf_counter()
    process = subprocess.Popen([program, "sweep", str(path), "-o", str(folder), "-q", "--force",
                                *options], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    out, err = process.communicate()
    if status != 0:
        sys.exit(f"the sweep failed ({status}): {err.decode()}")
    rows = len((folder / "sweep.csv").read_text().splitlines()) - 2
    return elapsed, usage.ru_maxrss, rows, out.decode()


def start_cluster(folder, workers):
    """A scheduler and `workers` worker processes of one thread (no nanny):
    the address and the processes."""
    log = open(folder / "dask.log", "w")
    file = folder / "scheduler.json"
    dask = [sys.executable, "-m", "dask"]
    processes = [subprocess.Popen(dask + ["scheduler", "--host", "127.0.0.1", "--port", "0",
                                          "--no-dashboard", "--scheduler-file", str(file)],
                                  stdout=log, stderr=subprocess.STDOUT)]
    while not file.exists() or not file.read_text().strip():
        time.sleep(0.1)
    time.sleep(0.2)
    address = json.loads(file.read_text())["address"]
    for _ in range(workers):
        processes.append(subprocess.Popen(dask + ["worker", address, "--nthreads", "1",
                                                  "--no-nanny", "--no-dashboard", "--host",
                                                  "127.0.0.1"], stdout=log,
                                          stderr=subprocess.STDOUT))
    import distributed
    with distributed.Client(address, timeout=60) as client:
        client.wait_for_workers(workers, timeout=120)
    return address, processes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cases", type=int, default=10000, help="of all the threads; 0: none")
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--serial-cases", type=int, default=300)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--cluster-cases", type=int, default=2000)
    args = parser.parse_args()
    program = os.path.abspath(args.program)

    print(f"load average {os.getloadavg()[0]:.1f} at the start, {os.cpu_count()} cores")
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        configurations = [("threads", 1, args.serial_cases), ("threads", args.threads, args.cases),
                          ("threads", args.workers, args.cluster_cases)]
        for kind, cores, cases in configurations:
            if cases == 0:
                continue  # a configuration left out
            path = sweep_file(scratch, cases)
            elapsed, peak, done, _ = run_program(program, path, scratch / f"t{cores}", "-j",
                                                 str(cores))
            rows.append((f"threads, {cores}", cores, done, elapsed, f"{peak / 1024:.0f} MiB"))
            print(rows[-1], f"load {os.getloadavg()[0]:.1f}", flush=True)
        address, processes = start_cluster(scratch, args.workers)
        try:
            path = sweep_file(scratch, args.cluster_cases)
            elapsed, peak, done, out = run_program(program, path, scratch / "cluster",
                                                   "--scheduler", address)
            workers = ", ".join(f"{peak_kib(p.pid) / 1024:.0f}" for p in processes[1:])
            rows.append((f"`dask worker` processes, {args.workers}", args.workers, done, elapsed,
                         f"{peak / 1024:.0f} MiB (workers {workers} MiB)"))
            print(rows[-1], f"load {os.getloadavg()[0]:.1f}", flush=True)
        finally:
            for process in processes:
                process.kill()
                process.wait()
    print(f"load average {os.getloadavg()[0]:.1f} at the end\n")
    serial_rate = rows[0][2] / rows[0][3]
    print("| configuration | cores | cases | time | rows/s | rows/s per core | of linear | "
          "peak memory |")
    print("|---|---|---|---|---|---|---|---|")
    for name, cores, cases, elapsed, memory in rows:
        rate = cases / elapsed
        print(f"| {name} | {cores} | {cases} | {elapsed:.1f} s | {rate:.1f} | {rate / cores:.2f} "
              f"| {100 * rate / cores / serial_rate:.0f} % | {memory} |")


if __name__ == "__main__":
    main()
