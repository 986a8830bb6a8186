"""Closed-form stand-ins for the solver, to test the calibration against known constants.

The surface follows h(t) = h_inf + (h_start - h_inf) exp(-(t / tau)^beta), the four numbers of
the curve being simple functions of A1, B1, C and D (each seen by the curve, by default), and
the void ratio falls linearly with depth from E0 = A1 Z1^B1 at the top to 0.7 E0 at the base.
"""

import numpy as np
import pandas as pd

H0 = 10.0
TRUTH = {"material.A1": 5.0, "material.B1": -0.2, "material.C": 1.0e-5, "material.D": 4.0,
         "material.Z1": 0.1}
NODES = 51


def case_with(values):
    """A case as the dictionary of its sections."""
    case = {"material": {"A1": 5.0, "B1": -0.2, "Z1": 0.1, "C": 1.0e-5, "D": 4.0, "GS": 2.65,
                         "GW": 9.81},
            "layer": {"H0": H0, "ME": 0.5},
            "time": {"max_step": 5.0, "output": [10.0, 100.0, 1000.0]}}
    for name, value in values.items():
        section, key = name.split(".")
        case[section][key] = value
    return case


def every_constant_seen(v):
    """h_inf from A1, h_start from B1, tau from C, beta from D."""
    return (H0 * v["material.A1"] / (v["material.A1"] + 5.0), H0 * (1.0 + v["material.B1"] / 2.0),
            1.0e-2 / v["material.C"], v["material.D"] / 5.0)


def d_unseen(v):
    """D has no effect: beta is fixed."""
    h_inf, h_start, tau, _ = every_constant_seen(v)
    return h_inf, h_start, tau, 0.8


def conductivity_product(v):
    """C and D act only through C 2^D, as the conductivity C e^D at one void ratio e = 2."""
    h_inf, h_start, _, _ = every_constant_seen(v)
    return h_inf, h_start, 0.16 / (v["material.C"] * 2.0 ** v["material.D"]), 0.8


def height(curve, values, times):
    h_inf, h_start, tau, beta = curve(values)
    times = np.asarray(times, dtype=float)
    decay = np.exp(-np.power(np.maximum(times, 0.0) / tau, beta))
    return np.where(times > 0, h_inf + (h_start - h_inf) * decay, H0)


def void_ratio(values, elevation, top):
    top_ratio = values["material.A1"] * values["material.Z1"] ** values["material.B1"]
    return top_ratio * (1.0 - 0.3 * (top - np.asarray(elevation)) / top)


def tables(curve, values, output_times, with_profiles=True):
    """The history (start and outputs) and the profiles (51 nodes from the top) of a run."""
    times = np.concatenate([[0.0], output_times])
    history = pd.DataFrame({"time": times, "height": height(curve, values, times)})
    if not with_profiles:
        return history, None
    rows = []
    for time, top in zip(history["time"], history["height"]):
        elevation = np.linspace(top, 0.0, NODES)
        rows.append(pd.DataFrame({
            "time": time, "node": np.arange(NODES, 0, -1), "elevation": elevation,
            "void_ratio": void_ratio(values, elevation, top),
            "pore_pressure": 9.81 * (top - elevation)}))
    return history, pd.concat(rows, ignore_index=True)


class CurveModel:
    """A model of the calibration on the closed form: one batch is one call of evaluate.

    Records the size of every batch and every setting it ran; `fails(setting)` makes a run fail.
    """

    def __init__(self, curve=every_constant_seen, fails=None):
        self.curve, self.fails = curve, fails
        self.batches, self.settings, self.failed = [], [], []

    def evaluate(self, settings, observations):
        self.batches.append(len(settings))
        predictions = []
        for setting in settings:
            self.settings.append(dict(setting))
            if self.fails is not None and self.fails(setting):
                self.failed.append(dict(setting))
                predictions.append(None)
                continue
            values = {**TRUTH, **setting}
            history, profiles = tables(self.curve, values, observations.output_times(),
                                       with_profiles=observations.profiles is not None)
            predictions.append(observations.extract(history, profiles))
        return predictions


def observed_heights(curve=every_constant_seen, noise=0.02, seed=0, times=None):
    """Heights of the true constants at `times` with seeded normal noise of deviation `noise`."""
    if times is None:
        times = np.geomspace(1.0, 1.0e4, 20)
    rng = np.random.default_rng(seed)
    return times, height(curve, TRUTH, times) + noise * rng.standard_normal(len(times))


def start_off(names, factor=1.3):
    """The true constants moved 30 % away (up, then down, in turn) to start a fit."""
    return {name: TRUTH[name] * (factor if i % 2 == 0 else 2.0 - factor)
            for i, name in enumerate(names)}
