"""The program as a whole process: `slurox run` of a one-step case
(bench/one_step.toml), with the figures as SVG alone (the default) and with
--png, each run into a fresh folder; and optionally a second program (an
earlier build) given by --against, run as it is (its own defaults).

    /usr/bin/python3 bench/program_bench.py --program build/default/cli/slurox
        [--against OTHER/slurox] [--runs 20]

Prints a Markdown table of the wall time of each command: the minimum and
the median of the runs, which take turns (A B A B ...) so that a change in
the machine's load falls on both.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CASE = os.path.join(HERE, "one_step.toml")


def one_run(command, folder):
    shutil.rmtree(folder, ignore_errors=True)
    start = time.perf_counter()
    subprocess.run(command + ["-o", folder], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--against", help="an earlier build of the program")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    commands = {"run (SVG)": [args.program, "run", CASE, "-q"],
                "run --png": [args.program, "run", CASE, "-q", "--png"]}
    if args.against:
        commands["run, earlier build"] = [args.against, "run", CASE, "-q"]
    times = {name: [] for name in commands}
    with tempfile.TemporaryDirectory() as scratch:
        folder = os.path.join(scratch, "run")
        for name, command in commands.items():  # a warm-up of each
            one_run(command, folder)
        for _ in range(args.runs):
            for name, command in commands.items():
                times[name].append(one_run(command, folder))

    print("| command | minimum | median |")
    print("|---|---|---|")
    for name, measured in times.items():
        print(f"| `{name}` | {min(measured) * 1e3:.1f} ms | "
              f"{statistics.median(measured) * 1e3:.1f} ms |")


if __name__ == "__main__":
    main()
