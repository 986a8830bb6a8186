"""What a calibration measures, and how a run's tables are read at those points.

A model of the calibration predicts one vector per set of constants: the surface height at each
observed time, then the value of each profile observation (a quantity at an elevation and a
time). `Observations` holds those points and turns a run's history and profile tables into that
vector, so that every model (the solver's, or a closed-form one) is read the same way.
"""

from __future__ import annotations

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

# Relative tolerance within which a record's time is the observation's time: output times are
# reached exactly up to the rounding of the sum of the steps.
TIME_TOLERANCE = 1e-7


@dataclass(frozen=True, eq=False)
class Observations:
    """The points a model predicts: heights at `times`, then the rows of `profiles`.

    `times` are the times of the height observations, in the order of the observations
    (repeated and unsorted times are allowed). `profiles` is None or a table with the columns
    time, elevation and quantity (one of PROFILE_QUANTITIES), one row per observed value.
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
        elevation outside the modelled column takes the value of its nearest end node.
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
                values[points.index.to_numpy()] = np.interp(
                    points["elevation"].to_numpy(dtype=float),
                    elevations,
                    at_time[quantity].to_numpy(dtype=float),
                )
        return values


def _checked_profile_points(table) -> pd.DataFrame:
    missing = [c for c in ("time", "elevation", "quantity") if c not in table.columns]
    if missing:
        raise ValueError(f"the profile observations lack the columns {', '.join(missing)}")
    points = table[["time", "elevation", "quantity"]].reset_index(drop=True)
    unknown = sorted(set(points["quantity"]) - set(PROFILE_QUANTITIES))
    if unknown:
        raise ValueError(
            f"unknown profile quantities {', '.join(map(str, unknown))}: "
            f"expected {', '.join(PROFILE_QUANTITIES)}"
        )
    numbers = points[["time", "elevation"]].to_numpy(dtype=float)
    if not np.all(np.isfinite(numbers)):
        raise ValueError("the profile observations need finite times and elevations")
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
    continued profile each at E0.
    """
    sections = case.to_dict() if hasattr(case, "to_dict") else case
    start = float(sections.get("time", {}).get("start", 0.0))
    at_start, highest = _column_heights(sections)
    sigma = np.broadcast_to(np.zeros(1) if sigma is None else np.asarray(sigma, dtype=float),
                            (len(times),))
    problems = []
    for i, (time, height) in enumerate(zip(times, heights)):
        time, height = float(time), float(height)
        allowance = HEIGHT_ALLOWANCE * highest + 3.0 * float(sigma[i])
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
    height = float(layer.get("H0", 0.0))
    placed = 0.0
    for stage in sections.get("filling", []):
        if "height" in stage:
            placed += float(stage["height"])
        elif "rate" in stage:
            placed += float(stage["rate"]) * (float(stage["end"]) - float(stage["begin"]))
    return height, height + max(placed, 0.0)
