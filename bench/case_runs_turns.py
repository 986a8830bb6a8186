"""Runs of slurox_case_runs of two or more builds (or case files) in turn,
pinned to one core: the processor time of a run of the case, and whether each
gives the answer of the first (the lines slurox_case_runs prints: steps,
solves and the height at every output, to the last digit).

    /usr/bin/python3 bench/case_runs_turns.py --core 9 --repeats 5 --rounds 15 \\
        --run start OLD/bench/slurox_case_runs start/case.toml \\
        --run now build/default/bench/slurox_case_runs now/case.toml

Each round runs every program once (the order turning by one each round, so
that a change in the machine's load falls on all), after one round of
warm-up. The time of a run is the processor time of the whole process (user
and system, read by wait4) over the repeats. Prints a Markdown row per run:
the median and the range of the rounds, and the median of the ratios to the
first run taken round by round.
"""

import argparse
import os
import statistics
import subprocess


def processor_time(core, program, repeats, case):
    """The processor time of one process of `repeats` runs, and its output."""
    child = subprocess.Popen(["taskset", "-c", str(core), program, str(repeats), case],
                             stdout=subprocess.PIPE, text=True)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise SystemExit(f"{program} {case}: exit status {status}")
    # The output opens with the case file's name: the rest is the answer.
    answer = output.split(": ", 1)[-1]
    return (usage.ru_utime + usage.ru_stime) / repeats, answer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--core", type=int, required=True, help="the core to pin every run to")
    parser.add_argument("--repeats", type=int, default=5, help="runs of the case per process")
    parser.add_argument("--rounds", type=int, default=15, help="counted rounds, after a warm-up")
    parser.add_argument("--run", nargs=3, action="append", required=True,
                        metavar=("LABEL", "PROGRAM", "CASE"),
                        help="a program and its case file; the first is the reference")
    args = parser.parse_args()
    if len(args.run) < 2:
        parser.error("give at least two --run")

    times = {label: [] for label, _, _ in args.run}
    answers = {}
    for round_number in range(args.rounds + 1):
        turn = round_number % len(args.run)
        for label, program, case in args.run[turn:] + args.run[:turn]:
            seconds, answer = processor_time(args.core, program, args.repeats, case)
            answers.setdefault(label, answer)
            if round_number > 0:
                times[label].append(seconds)

    first = args.run[0][0]
    print("| run | processor time of a run (median, range) | against the first | same answer |")
    print("|---|---|---|---|")
    for label, measured in times.items():
        ratio = statistics.median(t / r for t, r in zip(measured, times[first]))
        print(f"| {label} | {statistics.median(measured) * 1e3:.1f} ms "
              f"({min(measured) * 1e3:.1f}-{max(measured) * 1e3:.1f}) | {ratio:.3f} | "
              f"{'yes' if answers[label] == answers[first] else 'no'} |")


if __name__ == "__main__":
    main()
