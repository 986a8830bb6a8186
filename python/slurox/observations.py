"""What a calibration measures, and how a run's tables are read at those points.

A model of the calibration predicts one vector per set of constants: the surface height at each
observed time, then the value of each profile observation (a quantity at an elevation and a
time). `Observations` holds those points and turns a run's history and profile tables into that
vector, so that every model (the solver's, or a closed-form one) is read the same way.
"""

from __future__ import annotations

import csv
import math
from dataclasses import dataclass

import numpy as np
import pandas as pd

# The profile quantities a run reports besides time, node and elevation.
PROFILE_QUANTITIES = (
    "void_ratio",
    "solid_content",
    "effective_stress",
    "pore_pressure",
    "excess_pore_pressure",
)

# Where a profile observation lies: its elevation above the base, or its depth below the
# surface at its time.
PLACE_COLUMNS = ("elevation", "depth")

# Relative tolerance within which a record's time is the observation's time: output times are
# reached exactly up to the rounding of the sum of the steps.
TIME_TOLERANCE = 1e-7


@dataclass(frozen=True, eq=False)
class Observations:
    """The points a model predicts: heights at `times`, then the rows of `profiles`.

    `times` are the times of the height observations, in the order of the observations
    (repeated and unsorted times are allowed). `profiles` is None or a table with the columns
    time, elevation, depth (one of the two NaN) and quantity (one of PROFILE_QUANTITIES), one
    row per observed value.
    """

    times: np.ndarray
    profiles: pd.DataFrame | None = None

    @staticmethod
    def of(times, profiles=None) -> "Observations":
        times = np.asarray(times, dtype=float).reshape(-1)
        if not np.all(np.isfinite(times)):
            raise ValueError("the observation times must be finite numbers")
        if profiles is not None:
            profiles = _checked_profile_points(profiles)
            if len(profiles) == 0:
                profiles = None
        return Observations(times, profiles)

    @property
    def size(self) -> int:
        """The length of a predicted vector."""
        return len(self.times) + (0 if self.profiles is None else len(self.profiles))

    def output_times(self) -> list[float]:
        """The output times a run needs: every observed time once, in increasing order."""
        every = [self.times]
        if self.profiles is not None:
            every.append(self.profiles["time"].to_numpy(dtype=float))
        return [float(t) for t in np.unique(np.concatenate(every))]

    def parts(self, capacity) -> list:
        """The observations split by time so that each part needs at most `capacity` output
        times (a case holds a limited number): a list of (part, positions), `positions` being
        the indices of the part's predicted values in the predicted vector of the whole. The
        parts take the output times in increasing order, each a run of consecutive ones; one
        part is the observations themselves."""
        times = self.output_times()
        if len(times) <= capacity:
            return [(self, np.arange(self.size))]
        capacity = int(capacity)
        if capacity < 1:
            raise ValueError("a part needs room for at least one output time")
        profile_times = (np.empty(0) if self.profiles is None
                         else self.profiles["time"].to_numpy(dtype=float))
        parts = []
        for first in range(0, len(times), capacity):
            low, high = times[first], times[min(first + capacity, len(times)) - 1]
            heights = np.flatnonzero((self.times >= low) & (self.times <= high))
            rows = np.flatnonzero((profile_times >= low) & (profile_times <= high))
            points = None if len(rows) == 0 else self.profiles.iloc[rows]
            parts.append((Observations.of(self.times[heights], points),
                          np.concatenate([heights, len(self.times) + rows])))
        return parts

    def extract(self, history: pd.DataFrame, profiles: pd.DataFrame | None = None) -> np.ndarray:
        """The predicted vector read from a run's tables.

        `history` has the columns time and height; `profiles` the columns time, elevation and the
        observed quantities. A time after the run's last record takes that record: a run that
        ended normally before its last output time did so at its steady state (or because its
        steps no longer changed anything), and stays there. A time between two records is
        interpolated linearly, which is exact for the records of an output time itself. An
        elevation outside the modelled column takes the value of its nearest end node; a depth is
        taken below the top node of the listed profile.
        """
        record_times = history["time"].to_numpy(dtype=float)
        heights = history["height"].to_numpy(dtype=float)
        order = np.argsort(record_times, kind="stable")
        record_times, heights = record_times[order], heights[order]
        predicted = [_at_times(record_times, heights, self.times)]
        if self.profiles is not None:
            if profiles is None:
                raise ValueError("the observations include profiles but the run gave none")
            predicted.append(self._profile_values(profiles))
        return np.concatenate(predicted)

    def _profile_values(self, table: pd.DataFrame) -> np.ndarray:
        table_times = table["time"].to_numpy(dtype=float)
        listed = np.unique(table_times)
        values = np.empty(len(self.profiles))
        for time, rows in self.profiles.groupby("time", sort=False):
            listed_time = _listed_time(listed, float(time))
            at_time = table[np.isclose(table_times, listed_time, rtol=TIME_TOLERANCE, atol=0.0)]
            at_time = at_time.sort_values("elevation", kind="stable")
            elevations = at_time["elevation"].to_numpy(dtype=float)
            for quantity, points in rows.groupby("quantity", sort=False):
                at = points["elevation"].to_numpy(dtype=float)
                at = np.where(np.isfinite(at), at,
                              elevations[-1] - points["depth"].to_numpy(dtype=float))
                values[points.index.to_numpy()] = np.interp(
                    at,
                    elevations,
                    at_time[quantity].to_numpy(dtype=float),
                )
        return values


def _checked_profile_points(table) -> pd.DataFrame:
    missing = [c for c in ("time", "quantity") if c not in table.columns]
    if not any(c in table.columns for c in PLACE_COLUMNS):
        missing.append("elevation (or depth)")
    if missing:
        raise ValueError(f"the profile observations lack the columns {', '.join(missing)}")
    # A point is placed by its elevation above the base, or by its depth below the surface at
    # its time (a piezometer hung from the surface of a column); the other is NaN.
    points = table[["time", "quantity"]].reset_index(drop=True)
    for place in PLACE_COLUMNS:
        points[place] = (table[place].to_numpy(dtype=float) if place in table.columns
                         else np.full(len(points), np.nan))
    placed = np.isfinite(points["elevation"]) != np.isfinite(points["depth"])
    if not placed.all():
        raise ValueError("each profile observation needs a finite elevation or depth, not both")
    unknown = sorted(set(points["quantity"]) - set(PROFILE_QUANTITIES))
    if unknown:
        raise ValueError(
            f"unknown profile quantities {', '.join(map(str, unknown))}: "
            f"expected {', '.join(PROFILE_QUANTITIES)}"
        )
    if not np.all(np.isfinite(points["time"].to_numpy(dtype=float))):
        raise ValueError("the profile observations need finite times")
    return points


def _at_times(record_times: np.ndarray, values: np.ndarray, times: np.ndarray) -> np.ndarray:
    if len(record_times) == 0:
        raise ValueError("the run has no records")
    out = np.empty(len(times))
    for i, time in enumerate(times):
        if time >= record_times[-1] or np.isclose(
            time, record_times[-1], rtol=TIME_TOLERANCE, atol=0.0
        ):
            out[i] = values[-1]
        elif time < record_times[0] and not np.isclose(
            time, record_times[0], rtol=TIME_TOLERANCE, atol=0.0
        ):
            raise ValueError(f"time {time:g} lies before the run's first record")
        else:
            hit = np.isclose(record_times, time, rtol=TIME_TOLERANCE, atol=0.0)
            out[i] = values[np.argmax(hit)] if hit.any() else np.interp(time, record_times, values)
    return out


def _listed_time(listed: np.ndarray, time: float) -> float:
    if len(listed) == 0:
        raise ValueError("the run listed no profiles")
    hit = np.isclose(listed, time, rtol=TIME_TOLERANCE, atol=0.0)
    if hit.any():
        return float(listed[np.argmax(hit)])
    if time > listed[-1]:
        return float(listed[-1])
    raise ValueError(f"the run listed no profile at time {time:g}")


# How far a height reading may lie above the highest the column can stand: 1 % of that height,
# and three standard deviations of the reading where they are given (readings scatter).
HEIGHT_ALLOWANCE = 1e-2


def reading_problems(case, times, heights, sigma=None) -> list:
    """The height readings no run of `case` can give, as (index, reason), in order.

    Refused: a time or height that is not a finite number; a height at or below the base (0);
    a height above the highest the column can stand (below); a time before the case's start;
    a time at the start with a height other than the case's own there. The column never stands
    higher than its solids at the void ratio of zero effective stress E0 = A1 Z1^B1: H0 for a
    new column (laid out at E0), what a staged case places added to it, and the solids of a
    continued profile each at E0; for a deposit, each placed layer's solids at its law's E0.
    """
    sections = case.to_dict() if hasattr(case, "to_dict") else case
    start = float(sections.get("time", {}).get("start", 0.0))
    at_start, highest = _column_heights(sections)
    sigma = np.broadcast_to(np.zeros(1) if sigma is None else np.asarray(sigma, dtype=float),
                            (len(times),))
    problems = []
    for i, (time, height) in enumerate(zip(times, heights)):
        time, height = float(time), float(height)
        allowance = (HEIGHT_ALLOWANCE * (highest if math.isfinite(highest) else at_start)
                     + 3.0 * float(sigma[i]))
        if not (math.isfinite(time) and math.isfinite(height)):
            reason = f"time {time:g} and height {height:g} must be finite numbers"
        elif height <= 0.0:
            reason = f"height {height:g} is not above the base of the column (0)"
        elif height > highest + allowance:
            reason = (f"height {height:g} is above {highest:g}, the highest the column of the "
                      "case can stand (its solids at the void ratio of zero effective stress)")
        elif time < start:
            reason = f"a reading at time {time:g}, before the start of the case ({start:g})"
        elif time == start and abs(height - at_start) > allowance:
            reason = (f"height {height:g} at the start of the case ({start:g}) is not the "
                      f"case's own height there, {at_start:g}")
        else:
            continue
        problems.append((i, reason))
    return problems


def _column_heights(sections) -> tuple:
    """The height of the case's column at its start, and the highest it can stand."""
    layer = sections.get("layer", {})
    profile = sections.get("continuation", {}).get("profile")
    if profile:
        material = sections["material"]
        e0 = float(material["A1"]) * float(material["Z1"]) ** float(material["B1"])
        z = np.array([point[0] for point in profile], dtype=float)
        e = np.array([point[1] for point in profile], dtype=float)
        middle = 0.5 * (e[1:] + e[:-1])
        swollen = np.diff(z) * (1.0 + np.maximum(middle, e0)) / (1.0 + middle)
        return float(z[-1]), float(z[0] + swollen.sum())
    if sections.get("deposit"):
        height, highest = _deposit_heights(sections)
    else:
        height = float(layer.get("H0", 0.0))
        highest = height
    placed = 0.0
    for stage in sections.get("filling", []):
        if "height" in stage:
            placed += float(stage["height"])
        elif "rate" in stage:
            placed += float(stage["rate"]) * (float(stage["end"]) - float(stage["begin"]))
    return height, highest + max(placed, 0.0)


def _deposit_heights(sections) -> tuple:
    """The height of a deposit's layers at the start, and the highest they can stand: the
    solids of each placed layer at its law's E0 (a layer placed below it swells towards it
    near a free surface), a layer in equilibrium as it stands. A law without a void ratio at
    zero stress (log, table) swells without bound as its stress falls, and bounds nothing."""
    materials = sections.get("materials", {})
    height = highest = 0.0
    for layer in sections["deposit"]:
        thickness = float(layer["height"])
        height += thickness
        if layer.get("initial", "placed") != "placed" or "void_ratio" not in layer:
            highest += thickness
            continue
        e0 = _zero_stress_void_ratio(materials.get(layer["material"], {}))
        void_ratio = float(layer["void_ratio"])
        highest += thickness * (1.0 + e0) / (1.0 + void_ratio)
    return height, highest


def _zero_stress_void_ratio(material) -> float:
    law = material.get("compressibility", {})
    if law.get("law", "power") != "power":
        return math.inf
    if "e0" in law:
        return float(law["e0"])
    return float(law["A"]) * float(law["Z"]) ** float(law["B"])


QUANTITY_UNITS = {"void_ratio": "dimensionless", "solid_content": "dimensionless",
                  "effective_stress": "stress", "pore_pressure": "stress",
                  "excess_pore_pressure": "stress"}


def numeric_columns(lines, rows, header, path, error, check=None):
    """The rows of a file of readings below its header as a list of numbers a column, with
    the line of each row under "line". A row of another width than the header, a field that
    is not a finite number or a sigma that is not positive is refused with its line by
    raising ``error``; ``check(name, value, field, where)`` adds a reader's own refusals."""
    table = {name: [] for name in header}
    table["line"] = []
    for (number, _), row in zip(lines[1:], rows[1:]):
        where = f"{path}, line {number}"
        if len(row) != len(header):
            raise error(f"{where}: {len(row)} fields for the {len(header)} columns "
                        f"{', '.join(header)}")
        for name, field in zip(header, row):
            try:
                value = float(field)
            except ValueError:
                value = math.nan
            if not math.isfinite(value):
                raise error(f"{where}: {name} {field.strip()!r} is not a finite number")
            if name == "sigma" and not value > 0:
                raise error(f"{where}: sigma {field.strip()} must be positive")
            if check is not None:
                check(name, value, field, where)
            table[name].append(value)
        table["line"].append(number)
    return table


class ReadingsError(ValueError):
    """A file of readings that cannot be used: the message names its line and the reason."""


def read_profiles(path, case=None) -> pd.DataFrame:
    """The profile readings of a CSV file, as `calibrate(profiles=...)` takes them.

    The file has a header of the columns time, elevation or depth, one quantity of
    PROFILE_QUANTITIES (excess_pore_pressure for a piezometer) and optionally sigma, the
    standard deviation of each reading; a "# units:" line before the header, as the program's
    own tables have, gives the unit of each column and, when `case` declares its units, must
    name those of the case. Other lines starting with # and blank lines are left out. The
    table has the columns time, elevation or depth, quantity, value, sigma (NaN when not
    given) and line (its line in the file). With `case`, a reading at or before its start is
    refused (the column there is the case's own). Raises ReadingsError naming the line and
    the reason.
    """
    try:
        with open(path, newline="", encoding="utf-8") as file:
            numbered = list(enumerate(file, start=1))
    except (OSError, UnicodeDecodeError) as error:
        raise ReadingsError(f"cannot read the profile readings {path}: {error}") from None
    units_line = None
    lines = []
    for number, line in numbered:
        text = line.strip()
        if not text:
            continue
        if text.startswith("#"):
            if not lines and text[1:].lstrip().startswith("units:"):
                units_line = (number, text[1:].lstrip()[len("units:"):])
            continue
        lines.append((number, line))
    if not lines:
        raise ReadingsError(f"{path}: no header and no readings")
    rows = list(csv.reader(line for _, line in lines))
    header = [name.strip() for name in rows[0]]
    where = f"{path}, line {lines[0][0]}"
    expected = ("time, elevation or depth, one of " + ", ".join(PROFILE_QUANTITIES)
                + " and optionally sigma")
    for name in header:
        if header.count(name) > 1:
            raise ReadingsError(f"{where}: the column {name} is given twice")
        if name not in ("time", "sigma", *PLACE_COLUMNS, *PROFILE_QUANTITIES):
            raise ReadingsError(f"{where}: unknown column {name!r}: the columns are {expected}")
    places = [name for name in header if name in PLACE_COLUMNS]
    quantities = [name for name in header if name in PROFILE_QUANTITIES]
    if "time" not in header or len(places) != 1 or len(quantities) != 1:
        raise ReadingsError(f"{where}: the columns are {expected}, one of each")
    (place,), (quantity,) = places, quantities
    if units_line is not None:
        _check_units(path, units_line, header, quantity, case)
    def place_in_the_column(name, value, field, where):
        if name in PLACE_COLUMNS and value < 0:
            raise ReadingsError(f"{where}: {name} {field.strip()} is "
                                + ("below the base (0)" if name == "elevation"
                                   else "above the surface"))

    table = numeric_columns(lines, rows, header, path, ReadingsError, place_in_the_column)
    if not table["line"]:
        raise ReadingsError(f"{path}: no readings below the header")
    if case is not None:
        sections = case.to_dict() if hasattr(case, "to_dict") else case
        start = float(sections.get("time", {}).get("start", 0.0))
        for time, number in zip(table["time"], table["line"]):
            if time <= start:
                raise ReadingsError(
                    f"{path}, line {number}: a reading at time {time:g}, not after the start of "
                    f"the case ({start:g}): the column at the start is the case's own")
    readings = pd.DataFrame({
        "time": table["time"],
        place: table[place],
        "quantity": quantity,
        "value": table[quantity],
        "sigma": table.get("sigma", [math.nan] * len(table["line"])),
        "line": table["line"],
    })
    return readings


def _check_units(path, units_line, header, quantity, case):
    number, text = units_line
    where = f"{path}, line {number}"
    words = [word.strip() for word in text.split(",")]
    if len(words) != len(header):
        raise ReadingsError(f"{where}: the units line names {len(words)} units for the "
                            f"{len(header)} columns {', '.join(header)}")
    declared = _declared_units(case)
    if declared is None:
        return
    kind = {"time": "time", "elevation": "length", "depth": "length",
            "sigma": QUANTITY_UNITS[quantity], quantity: QUANTITY_UNITS[quantity]}
    for name, word in zip(header, words):
        unit = declared.get(kind[name], "-")
        if word != unit:
            raise ReadingsError(f"{where}: {name} is in {word!r} but the case's "
                                f"{kind[name]} unit is {unit!r}")


def _declared_units(case):
    """The units the case declares, {length, stress, time, dimensionless}, or None."""
    if case is None:
        return None
    sections = case.to_dict() if hasattr(case, "to_dict") else case
    units = sections.get("units") or {}
    if not any(units.get(k) for k in ("length", "stress", "time")):
        return None
    return {"length": units.get("length"), "stress": units.get("stress"),
            "time": units.get("time"), "dimensionless": "-"}
