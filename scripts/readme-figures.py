#!/usr/bin/env python3
"""The figures the README prints, made again by the program: the closing
summary of examples/tailings_slurry.toml and the water balance note of
examples/filled_pond.toml on the legacy scheme. Rewrites those blocks of README.md, or with
--check says which of them differ from what the program prints now (exit
status 1), so that they cannot drift.

    python3 scripts/readme-figures.py [--check] [PROGRAM]

PROGRAM defaults to build/default/cli/slurox."""

import argparse
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
README = ROOT / "README.md"


def run(program, example, scheme=None):
    """What `slurox run examples/EXAMPLE --quiet` prints, run in a folder of
    its own so that the results go to EXAMPLE-results there; with a scheme,
    of a copy of the example that names it."""
    with tempfile.TemporaryDirectory() as folder:
        case = ROOT / "examples" / example
        if scheme:
            text = re.sub(r'^scheme = "\w+"', f'scheme = "{scheme}"', case.read_text(),
                          flags=re.M)
            case = pathlib.Path(folder) / example
            case.write_text(text)
        done = subprocess.run([program, "run", str(case), "--quiet"],
                              cwd=folder, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{program} run {example} failed ({done.returncode}): {done.stderr}")
    return done.stdout


def blocks(program):
    """(what the block follows, its new text) for each printed block."""
    summary = run(program, "tailings_slurry.toml")
    # The legacy scheme's balance on the filled pond: the adaptive one closes it.
    note = [line for line in run(program, "filled_pond.toml", "legacy").splitlines()
            if "the water balance is off by" in line]
    if len(note) != 1:
        sys.exit("the filled pond's run gives no water balance note")
    return [("At the end a summary goes to stdout:\n\n", summary),
            ("Beyond 1 % either way the summary says so in words, under the figure:\n\n",
             note[0] + "\n")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default=str(ROOT / "build/default/cli/slurox"))
    parser.add_argument("--check", action="store_true",
                        help="only say which blocks differ (exit status 1)")
    arguments = parser.parse_args()
    text = README.read_text(encoding="utf-8")
    stale = []
    for before, printed in blocks(arguments.program):
        pattern = re.compile(re.escape(before) + r"```text\n(.*?)```\n", re.S)
        match = pattern.search(text)
        if not match:
            sys.exit(f"README.md has no block after {before.strip()!r}")
        if match.group(1) != printed:
            stale.append(before.strip())
            text = text[:match.start(1)] + printed + text[match.end(1):]
    if arguments.check:
        for block in stale:
            print(f"README.md: the block after {block!r} is not what the program prints now")
        return 1 if stale else 0
    README.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
