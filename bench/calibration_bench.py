"""The time of a calibration: the settling-column test of examples/calibration, fitted as
`slurox calibrate` fits it (A1, B1, C and D from the case's first estimate, the readings' sigma
given), then its figure with the band of 200 draws; and the program itself, end to end.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/calibration_bench.py [--repeat 3]
        [--threads 6,15] [--program build/default/cli/slurox]

Prints a Markdown table: the median of the repeats for each number of threads.
"""

import argparse
import csv
import os
import pathlib
import statistics
import subprocess
import tempfile
import time

import slurox
from slurox.calibration import calibrate

COLUMN = pathlib.Path(__file__).resolve().parents[1] / "examples" / "calibration"


def readings():
    with open(COLUMN / "column_test.csv", newline="", encoding="utf-8") as file:
        rows = list(csv.DictReader(file))
    return ([float(r["time"]) for r in rows], [float(r["height"]) for r in rows],
            [float(r["sigma"]) for r in rows])


def one_fit(case, workers):
    times, heights, sigma = readings()
    start = time.perf_counter()
    calibration = calibrate(case, times, heights, sigma=sigma, workers=workers)
    fitted = time.perf_counter()
    calibration.plot(samples=200)
    drawn = time.perf_counter()
    return fitted - start, drawn - fitted, calibration.runs


def one_program(program, workers):
    with tempfile.TemporaryDirectory() as folder:
        start = time.perf_counter()
        subprocess.run([program, "calibrate", str(COLUMN / "column_test.toml"),
                        str(COLUMN / "column_test.csv"), "-j", str(workers),
                        "-o", os.path.join(folder, "fit")], check=True, capture_output=True)
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", default=f"6,{os.cpu_count()}")
    parser.add_argument("--program", default="")
    args = parser.parse_args()

    case = slurox.read_case(COLUMN / "column_test.toml")
    print(f"load average {os.getloadavg()[0]:.1f} at the start")
    rows = []
    for workers in [int(n) for n in args.threads.split(",") if n]:
        fits = [one_fit(case, workers) for _ in range(args.repeat)]
        program = ([one_program(args.program, workers) for _ in range(args.repeat)]
                   if args.program else [])
        rows.append((workers, statistics.median(f[0] for f in fits),
                     statistics.median(f[1] for f in fits), fits[0][2],
                     statistics.median(program) if program else None))
    print(f"load average {os.getloadavg()[0]:.1f} at the end\n")
    print("| threads | fit | runs of the fit | figure with its band (201 runs) | "
          "`slurox calibrate`, end to end |")
    print("|---|---|---|---|---|")
    for workers, fit, figure, runs, program in rows:
        end_to_end = "-" if program is None else f"{program:.1f} s"
        print(f"| {workers} | {fit:.1f} s | {runs} | {figure:.1f} s | {end_to_end} |")


if __name__ == "__main__":
    main()
