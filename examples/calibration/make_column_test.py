"""Makes column_test.csv and column_test_pressures.csv, the readings of the settling-column
test of column_test.toml: the height of its surface, and the excess pore pressure of two
piezometers, at its base and half way up.

The readings are the heights of a run of column_test.toml with the constants TRUTH in place of
its first estimate, on the adaptive scheme at 2000 cells and a relative tolerance of 1e-10 (some
16 times closer to the converged heights than the runs of a fit), at the times of READINGS,
plus normal noise of standard deviation SIGMA drawn with numpy's default generator seeded with
SEED, written to a tenth of a millimetre with the column sigma; the pressures are those of the
same run at the times of PIEZOMETER_READINGS and the elevations of PIEZOMETERS, plus normal
noise of PRESSURE_SIGMA drawn with the generator seeded with PRESSURE_SEED, written to a
thousandth of a kPa.

    PYTHONPATH=build/default/python /usr/bin/python3 examples/calibration/make_column_test.py

writes the file again, byte for byte (the run and the draws are deterministic).
"""

import csv
import pathlib

import numpy as np
import pandas as pd

import slurox
from slurox.observations import Observations

HERE = pathlib.Path(__file__).resolve().parent

# The constants the readings are made from: a finer and less pervious tailings than the first
# estimate of column_test.toml. Z1, GS and GW are those of the case.
TRUTH = {"material.A1": 4.0, "material.B1": -0.3, "material.C": 3.0e-6, "material.D": 4.0}

# Days: every few hours on the first day, daily in the first week, then weekly and monthly.
READINGS = [0.25, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 17, 21, 25, 28, 35, 42, 49,
            56, 63, 70, 84, 98, 112, 126, 140, 154, 168, 182, 196, 210, 240, 270, 300, 330, 365]

SIGMA = 5e-4  # m: the scatter of a reading of the interface
SEED = 20240611

# m above the base: a piezometer in the base plate and one half way up the first metre.
PIEZOMETERS = [0.0, 0.5]
PIEZOMETER_READINGS = [1, 7, 30, 90, 180, 365]  # days
PRESSURE_SIGMA = 0.02  # kPa: 2 mm of water on a pressure transducer
PRESSURE_SEED = 20240612

FINE = {"numerics.scheme": "adaptive", "numerics.elements": 2000, "numerics.rtol": 1e-10}


def readings():
    """The times and the noisy heights of the readings."""
    times, heights, _ = _true_run()
    noise = SIGMA * np.random.default_rng(SEED).standard_normal(len(times))
    return times, heights + noise


def pressure_readings():
    """The times, elevations and noisy excess pore pressures of the piezometers."""
    _, _, pressures = _true_run()
    noise = PRESSURE_SIGMA * np.random.default_rng(PRESSURE_SEED).standard_normal(len(pressures))
    return pressures.assign(value=pressures["value"] + noise)


def _true_run():
    times = np.array(READINGS, dtype=float)
    outputs = sorted({*READINGS, *PIEZOMETER_READINGS})
    case = slurox.read_case(HERE / "column_test.toml").replace(
        **TRUTH, **FINE, **{"time.output": [float(t) for t in outputs]})
    result = slurox.run(case)
    if result.status != 0:
        raise RuntimeError(f"the run of the true constants stopped: {result.message}")
    points = pd.DataFrame({
        "time": np.repeat(np.array(PIEZOMETER_READINGS, dtype=float), len(PIEZOMETERS)),
        "elevation": PIEZOMETERS * len(PIEZOMETER_READINGS),
        "quantity": "excess_pore_pressure"})
    observed = Observations.of(times, points).extract(result.history, result.profiles)
    return times, observed[: len(times)], points.assign(value=observed[len(times):])


def main():
    times, heights = readings()
    with open(HERE / "column_test.csv", "w", newline="", encoding="utf-8") as file:
        writer = csv.writer(file, lineterminator="\n")
        writer.writerow(["time", "height", "sigma"])
        for time, height in zip(times, heights):
            writer.writerow([f"{time:g}", f"{height:.4f}", f"{SIGMA:g}"])
    pressures = pressure_readings()
    with open(HERE / "column_test_pressures.csv", "w", newline="", encoding="utf-8") as file:
        file.write("# units: day,m,kPa,kPa\n")
        writer = csv.writer(file, lineterminator="\n")
        writer.writerow(["time", "elevation", "excess_pore_pressure", "sigma"])
        for row in pressures.itertuples():
            writer.writerow([f"{row.time:g}", f"{row.elevation:g}", f"{row.value:.3f}",
                             f"{PRESSURE_SIGMA:g}"])


if __name__ == "__main__":
    main()
