"""Sweep throughput: 200 cases of the typical run on 1 thread, on more
threads up to every core, and on a Dask LocalCluster of 2 and 4 worker
processes (one thread each).

    PYTHONPATH=build/default/python /usr/bin/python3 bench/sweep_bench.py [--cases 200]
        [--threads 1,2,4,8,15] [--processes 2,4] [--repeat 3]

The typical run is that of run_bench.cpp: a 10 m slurry (A1 = 5, B1 = -0.2,
Z1 = 0.1, C = 1e-5, D = 4, GS = 2.65, GW = 9.81) on an impervious base under a
top free of surcharge, max_step 50, eight output times from 10 to 30000. The
cases differ in C by up to 2 %, so that they are not one case 200 times but
take about as long each. Prints a Markdown table: the best of the repeats.
"""

import argparse
import os
import time

import slurox

TYPICAL = {
    "material": {"A1": 5.0, "B1": -0.2, "Z1": 0.1, "C": 1e-5, "D": 4.0, "GS": 2.65,
                 "GW": 9.81},
    "layer": {"H0": 10.0, "ME": 0.5},
    "boundaries": {"top": "surcharge", "bottom": "impervious"},
    "time": {"max_step": 50.0,
             "output": [10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 30000.0]},
}


def changes(count):
    return [{"material.C": 1e-5 * (1.0 + 0.02 * i / count)} for i in range(count)]


def timed(run, repeat):
    """The best wall time of the repeats, and the processor time of this
    process in that repeat (the threads' work; a cluster's is in its workers)."""
    best = None
    for _ in range(repeat):
        start, start_cpu = time.perf_counter(), os.times()
        table = run()
        elapsed, end_cpu = time.perf_counter() - start, os.times()
        assert (table["status"] == 0).all()
        cpu = end_cpu.user - start_cpu.user + end_cpu.system - start_cpu.system
        if best is None or elapsed < best[0]:
            best = (elapsed, cpu)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cases", type=int, default=200)
    parser.add_argument("--threads", default=f"1,2,4,8,{os.cpu_count()}")
    parser.add_argument("--processes", default="2,4")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    base = slurox.Case.from_dict(TYPICAL)
    grid = changes(args.cases)
    one = slurox.run(base)
    print(f"typical run: {one.summary['ending']}, {one.summary['steps']} steps, "
          f"{one.summary['solves']} solves; load average {os.getloadavg()[0]:.1f} at the start")

    rows = []
    serial = None
    for workers in [int(n) for n in args.threads.split(",") if n]:
        elapsed, cpu = timed(lambda: slurox.sweep(base, grid, workers=workers), args.repeat)
        serial = serial or elapsed
        rows.append((f"threads, {workers}", workers, elapsed, f"{1000 * cpu / args.cases:.0f} ms"))

    processes = [int(n) for n in args.processes.split(",") if n]
    if processes:
        import distributed
        for count in processes:
            with distributed.LocalCluster(n_workers=count, threads_per_worker=1,
                                          processes=True, dashboard_address=None) as cluster, \
                    distributed.Client(cluster) as client:
                client.wait_for_workers(count)
                slurox.sweep(base, grid[:count], client=client)  # the workers import slurox
                elapsed, _ = timed(lambda: slurox.sweep(base, grid, client=client), args.repeat)
            rows.append((f"Dask LocalCluster, {count} processes", count, elapsed, "-"))

    print(f"load average {os.getloadavg()[0]:.1f} at the end\n")
    print(f"| configuration | workers | time of {args.cases} cases | cases/s | speed-up | "
          "of linear | processor time per case |")
    print("|---|---|---|---|---|---|---|")
    for name, workers, elapsed, cpu in rows:
        speed_up = serial / elapsed
        print(f"| {name} | {workers} | {elapsed:.2f} s | {args.cases / elapsed:.1f} | "
              f"{speed_up:.2f} | {100 * speed_up / workers:.0f} % | {cpu} |")


if __name__ == "__main__":
    main()
