"""`slurox calibrate CASE.toml OBSERVATIONS.csv [--profiles FILE] --vary A1,B1,C,D [-o DIR]`:
the program's fit.

The program `slurox` runs this module with Python (the fit is the package's); it can be run on
its own too:

    python3 -m slurox.calibrate_command CASE.toml OBSERVATIONS.csv [--vary ...] [-o DIR]

The observations are a CSV file with the columns time and height, and optionally sigma (the
standard deviation of each height); lines starting with # are comments. --profiles FILE adds
readings within the column (slurox.observations.read_profiles: time, elevation or depth, one
quantity such as excess_pore_pressure, optionally sigma, after a "# units:" line). Into DIR go
fitted.toml (the case with the fitted constants, their errors and correlations in a comment
block at its top), calibration.json (Calibration.to_dict with the names of the two inputs), and
the figure of the fit and its band, calibration.png and calibration.svg. A short report goes to
stdout, warnings and problems to stderr. Everything is checked before the fit runs, and nothing
is written unless the fit succeeds.

Exit status: 0 fitted (also when some constants are undetermined: the report says which); 2 for
a case file, an observation file, a folder or a command line that cannot be used (a folder that
another run or calibration is writing in among them); 1 when the fit fails or its files cannot
be written.
"""

from __future__ import annotations

import argparse
import contextlib
import csv
import json
import math
import os
import pathlib
import sys
import warnings

import slurox
from slurox import _slurox
from slurox import names as dotted
from slurox.calibration import CalibrationError, calibrate
from slurox.observations import ReadingsError, numeric_columns, read_profiles, reading_problems

BAD_INPUT = 2
FAILED = 1

DEFAULT_VARY = "A1,B1,C,D"
COLUMNS = ("time", "height", "sigma")
# The files of a calibration in its folder.
FILES = ("fitted.toml", "calibration.json", "calibration.png", "calibration.svg")


class InputError(Exception):
    """An input that cannot be used: its message is the line to print."""


def main(argv=None, stdout=None, stderr=None) -> int:
    stdout = stdout or sys.stdout
    stderr = stderr or sys.stderr
    try:
        with contextlib.redirect_stdout(stdout), contextlib.redirect_stderr(stderr):
            options = _parser().parse_args(argv)
    except SystemExit as stop:  # argparse has printed the usage or the help
        return 0 if stop.code == 0 else BAD_INPUT

    try:
        case = _read_case(options.case, stderr)
        if case is None:
            return BAD_INPUT
        vary = _names(options.vary)
        observations = read_observations(options.observations)
        times, heights, sigma, left_out = _after_start(case, observations, options.observations)
        profiles = _profiles(case, options.profiles)
        folder = _folder(options)
    except InputError as error:
        print(f"slurox calibrate: {error}", file=stderr)
        return BAD_INPUT

    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            calibration = calibrate(case, times, heights, vary=vary, sigma=sigma,
                                    workers=options.jobs, profiles=profiles)
            figure = calibration.plot(samples=options.samples)
        except ValueError as error:
            _show_warnings(caught, stderr)
            print(f"slurox calibrate: {error}", file=stderr)
            return BAD_INPUT
        except CalibrationError as error:
            _show_warnings(caught, stderr)
            print(f"slurox calibrate: the fit failed: {error}", file=stderr)
            return FAILED
    _show_warnings(caught, stderr)

    try:
        _write(folder, options, calibration, figure, len(times))
    except InputError as error:
        print(f"slurox calibrate: {error}", file=stderr)
        return BAD_INPUT
    except OSError as error:
        print(f"slurox calibrate: the results could not be written: {error}", file=stderr)
        return FAILED

    print(calibration.report(), file=stdout)
    if left_out:
        print(f"  {left_out} reading{'s' if left_out > 1 else ''} at the start of the case left "
              "out (the height at the start is the case's own)", file=stdout)
    print(f"written to {folder}: {', '.join(FILES)}", file=stdout)
    return 0


def _parser():
    parser = argparse.ArgumentParser(
        prog="slurox calibrate",
        description="Fit constants of a case to measured surface heights, with their errors "
                    "and a prediction band (docs/calibration.md). The case's values start the "
                    "fit. Exit status: 0 fitted, 2 input that cannot be used, 1 the fit failed.")
    parser.add_argument("case", help="the case file (TOML)")
    parser.add_argument("observations",
                        help="a CSV file with the columns time and height, and optionally "
                             "sigma (the standard deviation of each height); # starts a comment")
    parser.add_argument("--profiles", metavar="FILE",
                        help="readings within the column as well: a CSV file with the columns "
                             "time, elevation or depth (below the surface), one quantity "
                             "(excess_pore_pressure, pore_pressure, effective_stress, "
                             "void_ratio or solid_content) and optionally sigma, after a "
                             "'# units:' line; each kind of reading is weighed by its sigma, "
                             "or without one by the scatter of its own residuals")
    parser.add_argument("--vary", default=DEFAULT_VARY,
                        help="the constants to fit, by key or section.key, separated by commas "
                             f"(default: {DEFAULT_VARY})")
    parser.add_argument("-o", "--output-dir",
                        help="folder for fitted.toml, calibration.json, calibration.png and "
                             "calibration.svg, created when missing (default: NAME-calibration "
                             "in the current directory, NAME being the case file's name "
                             "without .toml)")
    parser.add_argument("-j", "--jobs", type=_positive, default=None,
                        help="runs at once, each on a thread of its own (default: one per core)")
    parser.add_argument("--samples", type=_positive, default=200,
                        help="draws of the constants for the 95 %% band (default: 200)")
    parser.add_argument("--force", action="store_true",
                        help="replace an earlier calibration in the folder")
    return parser


def _positive(text):
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text!r} is not a positive whole number")
    return value


def _read_case(path, stderr):
    try:
        return slurox.read_case(path)
    except slurox.CaseError as error:
        for problem in error.problems:
            print(problem.text, file=stderr)
        count = len(error.problems)
        print(f"slurox calibrate: {count} problem{'s' if count != 1 else ''} in the case file "
              f"{path}", file=stderr)
        return None


def _names(text):
    """The dotted names of --vary ("A1" is "material.A1")."""
    names = [part.strip() for part in text.split(",")]
    if not all(names):
        raise InputError(f"--vary {text!r}: an empty name")
    resolved = []
    for name in names:
        try:
            steps = dotted.steps_of(name)
        except slurox.CaseError as error:
            raise InputError(f"--vary: {error.problems[0].text}") from None
        # A constant of a section, or of a named material's law (materials.NAME.KEY, or
        # materials.NAME.LAW.KEY where both its laws have the key).
        constant = len(steps) == 2 or (steps[0] == "materials" and len(steps) in (3, 4))
        if not constant or not all(isinstance(step, str) for step in steps):
            raise InputError(f"--vary: {name} is not a constant of a section (section.key) "
                             "or of a material (materials.NAME.KEY)")
        resolved.append(".".join(steps))
    return resolved


def read_observations(path):
    """The rows of an observation file: a dict of lists time, height and, when given, sigma,
    and the number of each row's line in the file as line.

    Raises InputError naming the file and line of the first problem."""
    try:
        with open(path, newline="", encoding="utf-8") as file:
            lines = [(number, line) for number, line in enumerate(file, start=1)
                     if line.strip() and not line.lstrip().startswith("#")]
    except (OSError, UnicodeDecodeError) as error:
        raise InputError(f"cannot read the observations {path}: {error}") from None
    if not lines:
        raise InputError(f"{path}: no header and no readings")
    rows = list(csv.reader(line for _, line in lines))
    header = [name.strip() for name in rows[0]]
    where = f"{path}, line {lines[0][0]}"
    unknown = [name for name in header if name not in COLUMNS]
    if unknown:
        raise InputError(f"{where}: unknown column {unknown[0]!r}: the columns are time, "
                         "height and optionally sigma")
    for name in header:
        if header.count(name) > 1:
            raise InputError(f"{where}: the column {name} is given twice")
    missing = [name for name in COLUMNS[:2] if name not in header]
    if missing:
        raise InputError(f"{where}: no column {missing[0]}: the columns are time, height and "
                         "optionally sigma")
    table = numeric_columns(lines, rows, header, path, InputError)
    if not table["time"]:
        raise InputError(f"{path}: no readings below the header")
    return table


def _profiles(case, path):
    """The profile readings of --profiles (None without it), refused with their line when
    the file cannot be used."""
    if path is None:
        return None
    try:
        return read_profiles(path, case).drop(columns="line")
    except ReadingsError as error:
        raise InputError(str(error)) from None


def _after_start(case, observations, path):
    """Times, heights and sigma without the readings at the start of the case (whose height
    is the case's own); the number left out. A reading no run of the case can give (before
    the start, a height at or below the base or above the highest the column stands, at the
    start another height than the case's) is refused with its line."""
    sigma = observations.get("sigma")
    problems = reading_problems(case, observations["time"], observations["height"], sigma)
    if problems:
        row, reason = problems[0]
        raise InputError(f"{path}, line {observations['line'][row]}: {reason}")
    start = float(case.to_dict()["time"].get("start", 0.0))
    keep = [i for i, t in enumerate(observations["time"]) if t != start]
    if not keep:
        raise InputError(f"every reading is at the start of the case ({start:g})")

    def column(name):
        return [observations[name][i] for i in keep]

    sigma = column("sigma") if "sigma" in observations else None
    return column("time"), column("height"), sigma, len(observations["time"]) - len(keep)


# How the calibration names itself when its folder cannot take it.
_WRITER = ("the calibration", "an earlier calibration", "--force replaces it")


def _folder(options):
    """The folder of the files, looked at before the fit: nothing is written or removed."""
    folder = pathlib.Path(options.output_dir or pathlib.Path(options.case).stem + "-calibration")
    problem = _slurox.folder_problem(folder, list(FILES), options.force, *_WRITER)
    if problem:
        raise InputError(problem)
    return folder


def _show_warnings(caught, stderr):
    for warning in caught:
        print(f"slurox calibrate: warning: {warning.message}", file=stderr)


def _write(folder, options, calibration, figure, heights):
    """Writes the files holding the folder's lock, as a run does: a second calibration or a
    run into the same folder is refused. The files of an earlier calibration, and symbolic
    links in their place, are removed first (a link itself, never what it points to), so that
    nothing is written through a link."""
    os.makedirs(folder, exist_ok=True)
    with _slurox.FolderLock(folder, options.force) as lock:
        if not lock.held:
            raise InputError(lock.problem)
        problem = _slurox.clear_folder(folder, list(FILES), options.force, *_WRITER)
        if problem:
            raise InputError(problem)
        _write_files(folder, options, calibration, figure, heights)


def _write_files(folder, options, calibration, figure, heights):
    header = fitted_header(calibration, options.case, options.observations, heights,
                           options.profiles)
    (folder / "fitted.toml").write_text(header + calibration.case.to_toml(), encoding="utf-8")
    outcome = {"case": str(options.case), "observations": str(options.observations),
               **({} if options.profiles is None else {"profiles": str(options.profiles)}),
               **calibration.to_dict()}
    (folder / "calibration.json").write_text(
        json.dumps(outcome, indent=2, allow_nan=False) + "\n", encoding="utf-8")
    figure.savefig(folder / "calibration.png", dpi=100)
    figure.savefig(folder / "calibration.svg")


def fitted_header(calibration, case_path, observations_path, heights, profiles_path=None) -> str:
    """The comment block at the top of fitted.toml: what was fitted to what, each constant with
    its error, the correlations and what the data cannot determine."""
    names = list(calibration.values)
    short = {name: name.rsplit(".", 1)[-1] for name in names}
    if len(set(short.values())) != len(short):
        short = {name: name for name in names}
    width = max(len(label) for label in short.values())
    noise = calibration.noise
    if len(noise) > 1:
        scatter = "the sigma of each kind of reading: " + ", ".join(
            f"{kind} {'per reading' if entry['sigma'] is None else format(entry['sigma'], '.3g')} "
            f"({'estimated from its residuals' if entry['estimated'] else 'given'})"
            for kind, entry in noise.items())
    else:
        scatter = ("the scatter of the residuals" if noise["height"]["estimated"]
                   else "the sigma of the readings")
    lines = [
        "Fitted by slurox calibrate:",
        f"  the case  {case_path}",
        f"  to        {observations_path} ({heights} heights, {calibration.runs} runs of the model)",
    ]
    if profiles_path is not None:
        readings = len(calibration.residuals) - heights
        lines.append(f"  and       {profiles_path} ({readings} readings within the column)")
    lines.append(f"Each constant with its standard error (from {scatter}):")
    for name in names:
        value = calibration.values[name]
        if name in calibration.undetermined:
            lines.append(f"  {short[name]:<{width}} = {value:.6g}  undetermined")
        else:
            lines.append(f"  {short[name]:<{width}} = {value:.6g} ± "
                         f"{calibration.errors[name]:.2g}")
    lines += [f"  {combination}" for combination in calibration.combinations]
    determined = [name for name in names if name not in calibration.undetermined]
    if len(determined) > 1:
        lines.append("Correlations:")
        lines.append(" " * (width + 2) + "".join(f"{short[n]:>8}" for n in determined))
        for row in determined:
            lines.append(f"  {short[row]:<{width}}" + "".join(
                f"{calibration.correlation.loc[row, column]:8.3f}" for column in determined))
    if calibration.residual_variance is not None:
        lines.append(f"Residual standard deviation {math.sqrt(calibration.residual_variance):.3g}.")
    return "".join(f"# {line}".rstrip() + "\n" for line in lines) + "\n"


if __name__ == "__main__":
    sys.exit(main())
