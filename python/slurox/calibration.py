"""Fitting constants of a case to a measured settlement, with their uncertainty.

`calibrate` fits the varied constants of a case (by default A1, B1, C and D) to surface heights
observed at given times, and optionally to observed profiles, by least squares within bounds
that keep each law valid. The model is reached through one call, `evaluate(settings,
observations)`, that runs a whole batch of settings at once: the Jacobian's perturbed settings
go in one batch, and so do the draws of a prediction band, so that a model on threads or on a
cluster runs them side by side. See docs/calibration.md for the method.
"""

from __future__ import annotations

import math
import os
import warnings
from collections import OrderedDict
from copy import deepcopy

import numpy as np
import pandas as pd
from scipy.optimize import least_squares

from . import names as dotted
from .errors import CaseError
from .identifiability import RCOND, Combination, Identifiability, analyse
from .observations import Observations, read_profiles, reading_problems

DEFAULT_VARY = ("material.A1", "material.B1", "material.C", "material.D")

# Bounds that keep each law valid: e = A1 (s + Z1)^B1 needs A1, Z1 > 0 and B1 < 0, k = C e^D
# needs C > 0. A constant whose bounds lie in [0, inf) is fitted by its logarithm.
DEFAULT_BOUNDS = {
    "material.A1": (0.0, math.inf),
    "material.B1": (-math.inf, 0.0),
    "material.Z1": (0.0, math.inf),
    "material.C": (0.0, math.inf),
    "material.GS": (0.0, math.inf),
    "material.GW": (0.0, math.inf),
    "layer.H0": (0.0, math.inf),
    "layer.ME": (0.0, math.inf),
}

# The same for the laws of a named material ([materials.NAME]), by the constant's own key: the
# power laws' A, Z, e0 and C, and every constant of the log laws, positive; B negative.
MATERIALS_BOUNDS = {
    **{key: (0.0, math.inf) for key in ("A", "Z", "e0", "C", "Cc", "Cr", "e_ref", "stress_ref",
                                         "Ck", "k_ref", "GS", "ME")},
    "B": (-math.inf, 0.0),
}


def default_bounds(name) -> tuple:
    """The bounds a varied constant is kept within unless the caller gives its own."""
    if name in DEFAULT_BOUNDS:
        return DEFAULT_BOUNDS[name]
    if name.startswith("materials."):
        return MATERIALS_BOUNDS.get(name.rsplit(".", 1)[-1], (-math.inf, math.inf))
    return (-math.inf, math.inf)

# The difference step of the Jacobian, for a model that does not give its own: a relative
# change of a thousandth of a constant fitted by its logarithm, a thousandth of the constant (or
# of 1 when it is smaller) otherwise. Far above the rounding of a smooth model's predictions,
# and central differences keep the error of the derivative near a millionth. The solver's model
# gives the step and threshold of its scheme (solver_model.RESOLUTION).
DIFF_STEP = 1e-3

# Draws of a prediction band outside the bounds are drawn again, this many rounds at most.
DRAW_ROUNDS = 100

# A determined constant whose standard error is more than this many times its size was not
# found by the fit: readings the model cannot follow (heights above any the column reaches) send
# the constants off to where the heights no longer depend on them, with errors of 1e13 times
# their values; such an outcome is a failed fit, not a fit with large errors.
MEANINGLESS_ERROR = 100.0


class CalibrationError(RuntimeError):
    """The fit could not be carried out (a failing model, no convergence, no valid draws)."""


class UndeterminedWarning(UserWarning):
    """Some constants cannot be determined by the data."""


def calibrate(
    case,
    times,
    heights,
    vary=DEFAULT_VARY,
    bounds=None,
    sigma=None,
    workers=None,
    client=None,
    profiles=None,
    model=None,
    *,
    diff_step=None,
    rcond=None,
):
    """Fit the constants `vary` of `case` to the heights observed at `times`.

    case      a case (anything with to_dict() and replace(**dotted_changes)) or a nested dict
              of the case file's sections; its values of the varied constants start the fit.
    times, heights
              the observations; the times become the output times of every run.
    vary      dotted names of the constants to fit.
    bounds    {name: (lower, upper)} replacing the default bounds of those constants.
    sigma     None (estimated: equal weights and the errors from the residual variance, or
              with profiles the scatter of the heights' own residuals), or the standard
              deviation of the heights, one number or one per observation (errors from it).
    workers, client
              threads, or a Dask client, of the default model that runs the solver.
    profiles  observed profiles: a table with the columns time, elevation (or depth below
              the surface), quantity (void_ratio, excess_pore_pressure, ...), value and
              optionally sigma, or the path of a CSV file of them (read_profiles). Each
              quantity is weighed by its sigma, or when none is given by the scatter of its
              own residuals, estimated; so are the heights without `sigma`.
    model     an object with evaluate(settings, observations) (see docs/calibration.md);
              by default the solver, run through the slurox package.
    diff_step, rcond
              the difference step of the Jacobian and the threshold on the singular values
              below which a direction is undetermined; by default the model's own (its
              attributes diff_step and rcond), else DIFF_STEP and RCOND.
    """
    names = _names(vary)
    space = _Space.of(names, {name: _read(case, name) for name in names}, bounds)
    observations, observed, noise = _observations(times, heights, sigma, profiles, case)
    if noise.estimated.any() and observations.size <= len(names):
        raise ValueError(
            f"{observations.size} observations cannot fit {len(names)} constants with an "
            "unknown sigma: the residual variance needs more observations than constants"
        )
    for (kind, rows), estimated in zip(noise.kinds, noise.estimated):
        # A kind of few readings weighed by its own scatter would be fitted ever closer as
        # its weight grew, and its scale would fall to nothing.
        if estimated and not noise.pooled and len(rows) <= len(names):
            raise ValueError(
                f"{len(rows)} {kind} readings without a sigma cannot have their scatter "
                f"estimated beside other readings while {len(names)} constants are fitted: "
                "give their sigma, or more readings than constants")
    if model is None:
        from .solver_model import SolverModel

        model = SolverModel(case, workers=workers, client=client)
        # Readings no run of the case can give would send the fit off (heights above the
        # column's reach drive its constants to where they no longer matter).
        problems = reading_problems(model.case, times, heights, sigma)
        if problems:
            row, reason = problems[0]
            raise ValueError(f"observation {row + 1}: {reason}")
        if model.scheme != "adaptive":
            warnings.warn(
                "the case cannot run on the adaptive scheme: the fit runs the legacy scheme, "
                f"whose heights are rough in the constants (difference step {model.diff_step:g}, "
                f"directions below {model.rcond:g} of the best one undetermined)", stacklevel=2)
    elif workers is not None or client is not None:
        raise ValueError("workers and client choose where the default model runs; "
                         "a model given by the caller runs where it runs")
    if hasattr(model, "check"):
        model.check(observations)
    diff_step = float(getattr(model, "diff_step", DIFF_STEP) if diff_step is None else diff_step)
    rcond = float(getattr(model, "rcond", RCOND) if rcond is None else rcond)
    if not (diff_step > 0 and 0 < rcond < 1):
        raise ValueError(f"the difference step must be positive and the threshold within (0, 1): "
                         f"{diff_step:g}, {rcond:g}")

    evaluator = _Evaluator(model, space)

    def problem_with(weights):
        return _Problem(evaluator, space, observations, observed, weights, diff_step, rcond)

    start = space.coordinates(space.start)
    problem = problem_with(noise.weights())
    if not np.all(np.isfinite(problem.residuals(start))):
        raise CalibrationError("the model fails at the starting constants "
                               f"{_describe(space.values(start))}")
    if noise.pooled:
        # Heights alone of an unknown scatter: equal weights, and the scatter from the
        # residual variance of the fit.
        fit = _least_squares(problem, start, space)
    else:
        # Each kind of reading of an unknown scatter (heights in metres, pressures in kPa) is
        # weighed by the scatter of its own residuals: first as they stand at the start, then
        # as they stand at each optimum, until those scales settle.
        noise.estimate(problem.residuals(start) * noise.weights(), len(names))
        for _ in range(NOISE_ROUNDS):
            problem = problem_with(noise.weights())
            fit = _least_squares(problem, start, space)
            start = fit.x
            if not noise.estimated.any():
                break
            settled = noise.estimate(problem.residuals(fit.x) * noise.weights(), len(names))
            if settled:
                problem = problem_with(noise.weights())
                break
        else:
            raise CalibrationError(f"the scales of the readings' scatter did not settle in "
                                   f"{NOISE_ROUNDS} fits: {noise.describe()}")
    optimum = fit.x
    residuals = problem.residuals(optimum)
    jacobian = problem.jacobian(optimum)
    weights = noise.weights()

    def variance_of(rank):
        return float(residuals @ residuals) / (len(residuals) - rank)

    analysis = analyse(
        jacobian,
        optimum,
        names,
        space.labels,
        variance_of=variance_of if noise.pooled else None,
        rcond=rcond,
    )
    if noise.pooled:
        noise.sigma[:] = math.sqrt(variance_of(analysis.rank))
    calibration = Calibration(
        base_case=case,
        space=space,
        evaluator=evaluator,
        optimum=optimum,
        analysis=analysis,
        observations=observations,
        observed=observed,
        fitted=observed + residuals * weights,
        noise=noise,
        residual_variance=variance_of(analysis.rank) if noise.pooled else None,
        at_bounds=[names[i] for i in np.flatnonzero(fit.active_mask)],
    )
    _refuse_meaningless_errors(calibration)
    if calibration.undetermined:
        warnings.warn(UndeterminedWarning(calibration._undetermined_text()), stacklevel=2)
    if calibration.at_bounds:
        warnings.warn(
            f"{', '.join(calibration.at_bounds)} ended at a bound: the error there is that of a "
            "constrained optimum, not of a minimum",
            stacklevel=2,
        )
    return calibration


class Calibration:
    """A fitted case with the uncertainty of its constants.

    case         the case with the fitted constants
    values       {name: fitted value}
    errors       {name: standard error}; inf for a constant the data cannot determine
    correlation  DataFrame of the correlations of the fitted constants (NaN for undetermined)
    residuals    DataFrame: time, observed, fitted, residual (observed - fitted); with profile
                 observations also quantity ("height" for the heights) and elevation (and
                 depth, when some are placed by their depth below the surface)
    noise        {kind: {"sigma", "estimated"}}: the standard deviation each kind of reading
                 (height, each profile quantity) was weighed by, and whether it was estimated
                 from the scatter of its own residuals (sigma None: given per reading)
    runs         the number of model runs of the fit
    undetermined the names of the constants the data cannot determine
    combinations the determined combinations of those (Combination, printable)
    covariance   DataFrame of the covariance of the fitted coordinates (the logarithm of a
                 constant fitted in log space)
    log_space    the names fitted by the logarithm of their size (B1 by log -B1)
    condition    the condition number of the column-scaled Jacobian at the optimum
    """

    def __init__(self, *, base_case, space, evaluator, optimum, analysis: Identifiability,
                 observations, observed, fitted, noise, residual_variance, at_bounds):
        self._space = space
        self._evaluator = evaluator
        self._optimum = optimum
        self._analysis = analysis
        names = space.names
        self.values = space.values(optimum)
        self.case = _replace(base_case, self.values)
        self.runs = evaluator.runs
        self.undetermined = [n for n, d in zip(names, analysis.determined) if not d]
        self.combinations: list[Combination] = analysis.combinations
        self.log_space = [n for n, log in zip(names, space.log) if log]
        self.condition = analysis.condition
        self.residual_variance = residual_variance
        self.at_bounds = at_bounds

        # inf for an undetermined constant, the delta method for one fitted by its logarithm
        coordinate_errors = np.sqrt(np.diag(analysis.covariance))
        self.errors = {
            name: float(abs(self.values[name]) * error if log else error)
            for name, log, error in zip(names, space.log, coordinate_errors)
        }
        self.covariance = pd.DataFrame(analysis.covariance, index=names, columns=names)
        with np.errstate(invalid="ignore"):
            correlation = analysis.covariance / np.outer(coordinate_errors, coordinate_errors)
        correlation[~analysis.determined, :] = np.nan
        correlation[:, ~analysis.determined] = np.nan
        self.correlation = pd.DataFrame(correlation, index=names, columns=names)

        table = {
            "time": np.concatenate([observations.times, _profile_column(observations, "time")]),
            "observed": observed,
            "fitted": fitted,
            "residual": observed - fitted,
        }
        if observations.profiles is not None:
            table["quantity"] = ["height"] * len(observations.times) + list(
                observations.profiles["quantity"])
            table["elevation"] = np.concatenate(
                [np.full(len(observations.times), np.nan),
                 _profile_column(observations, "elevation")])
            depths = _profile_column(observations, "depth")
            if np.isfinite(depths).any():
                table["depth"] = np.concatenate([np.full(len(observations.times), np.nan),
                                                 depths])
        self.residuals = pd.DataFrame(table)
        self._heights = len(observations.times)
        self.noise = noise.table()
        self._height_sigma = None if noise.estimated[0] else noise.sigma[: self._heights]
        self._noise_text = noise.describe() if len(noise.kinds) > 1 else None

    def predict(self, times, samples=200, seed=0) -> pd.DataFrame:
        """The height at `times`: the fit, and the median and 95 % band of `samples` draws.

        The constants are drawn from the normal distribution of the fitted coordinates (the
        logarithm of a constant fitted in log space), truncated to the bounds, and run as one
        batch with the fitted constants. Columns: time, fitted, median, lower, upper; the
        number of draws whose run failed (left out) is in `attrs["failed"]`.
        """
        if self.undetermined:
            # The draws move along the determined directions only (the factor of the
            # covariance spans those): what the data cannot see stays at the fit.
            warnings.warn(UndeterminedWarning(
                "the band is drawn over the determined directions only, the undetermined "
                "combination held at its fit: " + self._undetermined_text()), stacklevel=2)
        samples = int(samples)
        if samples < 1:
            raise ValueError("a band needs at least one sample")
        times = np.asarray(times, dtype=float).reshape(-1)
        draws = self._draws(np.random.default_rng(seed), samples)
        predictions = self._evaluator.evaluate(
            [self._optimum, *draws], Observations.of(times))
        fitted, drawn = predictions[0], predictions[1:]
        if not np.all(np.isfinite(fitted)):
            raise CalibrationError("the model fails at the fitted constants")
        finished = np.all(np.isfinite(drawn), axis=1)
        if not finished.any():
            raise CalibrationError("the model failed for every draw of the band")
        failed = int(samples - finished.sum())
        if failed > samples // 10:
            warnings.warn(f"{failed} of {samples} draws of the band failed and are left out",
                          stacklevel=2)
        lower, median, upper = np.quantile(drawn[finished], [0.025, 0.5, 0.975], axis=0)
        # A model curved in the constants can put the fit itself outside the draws'
        # quantiles at some times: the band holds the fitted curve, which is the
        # likeliest of all.
        lower, upper = np.minimum(lower, fitted), np.maximum(upper, fitted)
        band = pd.DataFrame(
            {"time": times, "fitted": fitted, "median": median, "lower": lower, "upper": upper})
        band.attrs["failed"] = failed
        return band

    def plot(self, times=None, samples=200, seed=0):
        """A matplotlib figure of the observed heights, the fit and its 95 % band."""
        from matplotlib.figure import Figure

        observed = self.residuals.iloc[: self._heights]
        if times is None:
            times = _plot_times(observed["time"].to_numpy(dtype=float))
        figure = Figure(figsize=(8, 5.5))
        axes = figure.add_subplot()
        band = self.predict(times, samples=samples, seed=seed)
        fitted = band["fitted"].to_numpy()
        axes.fill_between(band["time"], band["lower"], band["upper"], alpha=0.3,
                          color="tab:blue", label="95 % band")
        if self.undetermined:
            axes.set_title("fit (band over the determined directions: "
                           + ", ".join(self.undetermined) + " undetermined, held at the fit)")
        axes.plot(times, fitted, color="tab:blue", label="fit")
        axes.errorbar(observed["time"].to_numpy(dtype=float),
                      observed["observed"].to_numpy(dtype=float), yerr=self._height_sigma,
                      fmt="o", color="black", markersize=4, label="observed")
        if np.all(np.asarray(times) > 0):
            axes.set_xscale("log")
        axes.set_xlabel("time")
        axes.set_ylabel("height")
        axes.legend()
        return figure

    def to_dict(self) -> dict:
        """The outcome as plain values for JSON: None stands for an undefined number."""
        names = self._space.names

        def number(x):
            return float(x) if math.isfinite(x) else None

        return {
            "values": dict(self.values),
            "errors": {name: number(self.errors[name]) for name in names},
            "undetermined": list(self.undetermined),
            "combinations": [
                {"text": str(c), "coefficients": dict(c.coefficients), "value": c.value,
                 "error": c.error}
                for c in self.combinations],
            "log_space": list(self.log_space),
            "correlation": {
                "names": list(names),
                "matrix": [[number(x) for x in row] for row in self.correlation.to_numpy()]},
            "residuals": [
                {key: (number(value) if isinstance(value, float) else value)
                 for key, value in row.items()}
                for row in self.residuals.to_dict(orient="records")],
            "runs": self.runs,
            "condition": number(self.condition),
            "residual_standard_deviation": (
                None if self.residual_variance is None else math.sqrt(self.residual_variance)),
            "noise": {kind: dict(entry) for kind, entry in self.noise.items()},
        }

    def report(self) -> str:
        """The fitted constants with their errors, in words."""
        names = self._space.names
        width = max(len(name) for name in names)
        lines = [f"calibration of {len(names)} constants on {len(self.residuals)} "
                 f"observations, {self.runs} model runs"]
        for name in names:
            if name in self.undetermined:
                lines.append(f"  {name:<{width}}  {self.values[name]:.6g}  undetermined")
            else:
                lines.append(f"  {name:<{width}}  {self.values[name]:.6g} "
                             f"± {self.errors[name]:.2g}")
        lines += [f"  {combination}" for combination in self.combinations]
        if self.residual_variance is not None:
            lines.append(f"  residual standard deviation {math.sqrt(self.residual_variance):.3g}")
        if self._noise_text is not None:
            lines.append(f"  weighed by the sigma of each kind of reading: {self._noise_text}")
        return "\n".join(lines)

    __str__ = report

    def __repr__(self) -> str:
        return self.report()

    def _undetermined_text(self) -> str:
        text = ", ".join(self.undetermined) + " cannot be determined by the data"
        if self.combinations:
            text += "; " + "; ".join(str(c) for c in self.combinations)
        return text

    def _draws(self, rng, samples) -> np.ndarray:
        factor = self._analysis.factor
        accepted = []
        for _ in range(DRAW_ROUNDS):
            draws = self._optimum + rng.standard_normal((samples, factor.shape[1])) @ factor.T
            accepted.extend(draws[[self._space.inside(d) for d in draws]])
            if len(accepted) >= samples:
                return np.array(accepted[:samples])
        raise CalibrationError("too few draws of the fitted distribution lie within the bounds")


class _Space:
    """The fitted coordinates: the logarithm of a constant's size when its bounds keep it on one
    side of zero (log x within [0, inf), log -x within (-inf, 0]), else the constant itself."""

    def __init__(self, names, start, sign, lower, upper):
        self.names, self.start = names, start
        self.sign, self.lower, self.upper = sign, lower, upper
        self.log = sign != 0
        short = [name.rsplit(".", 1)[-1] for name in names]
        unique = len(set(short)) == len(short)
        prefix = {1: "log ", -1: "log -", 0: ""}
        self.labels = {
            name: prefix[int(side)] + (brief if unique else name)
            for name, brief, side in zip(names, short, sign)
        }

    @staticmethod
    def of(names, start, bounds):
        bounds = dict(bounds or {})
        unknown = sorted(set(bounds) - set(names))
        if unknown:
            raise ValueError("bounds given for constants that are not varied: "
                             + ", ".join(unknown))
        sign, lower, upper = [], [], []
        for name in names:
            low, high = (float(b) for b in bounds.get(name, default_bounds(name)))
            value = start[name]
            if not low < high:
                raise ValueError(f"the bounds of {name} are empty: ({low:g}, {high:g})")
            if not low < value < high:
                raise ValueError(f"{name} = {value:g} lies outside its bounds ({low:g}, {high:g})")
            side = 1 if low >= 0.0 else -1 if high <= 0.0 else 0
            sign.append(side)
            if side == 0:
                lower.append(low)
                upper.append(high)
            else:
                near, far = sorted((side * low, side * high))
                lower.append(math.log(near) if near > 0 else -math.inf)
                upper.append(math.log(far))
        return _Space(names, start, np.array(sign), np.array(lower), np.array(upper))

    def coordinates(self, values) -> np.ndarray:
        raw = np.array([values[name] for name in self.names], dtype=float)
        return np.where(self.log, np.log(np.where(self.log, self.sign * raw, 1.0)), raw)

    def values(self, coordinates) -> dict:
        values = {}
        for name, x, side in zip(self.names, coordinates, self.sign):
            try:
                values[name] = float(side * math.exp(x) if side else x)
            except OverflowError:
                raise CalibrationError(
                    f"{name} ran beyond the range of numbers (its logarithm {x:.4g}): the "
                    "readings give it no value") from None
        return values

    def inside(self, coordinates) -> bool:
        return bool(np.all((coordinates > self.lower) & (coordinates < self.upper)))


class _Evaluator:
    """Runs batches of fitted coordinates through the model; counts the runs."""

    def __init__(self, model, space):
        self._model, self._space = model, space
        self.runs = 0

    def evaluate(self, batch, observations) -> np.ndarray:
        settings = [self._space.values(x) for x in batch]
        predictions = list(self._model.evaluate(settings, observations))
        self.runs += len(settings)
        if len(predictions) != len(settings):
            raise ValueError(f"the model gave {len(predictions)} predictions "
                             f"for {len(settings)} settings")
        rows = np.full((len(settings), observations.size), np.nan)
        for row, prediction in zip(rows, predictions):
            if prediction is None:
                continue
            prediction = np.asarray(prediction, dtype=float).reshape(-1)
            if len(prediction) != observations.size:
                raise ValueError(f"the model predicted {len(prediction)} values "
                                 f"for {observations.size} observations")
            row[:] = prediction
        return rows


class _Problem:
    """The weighted residuals and their finite-difference Jacobian, each a batch of runs."""

    CACHE = 16

    def __init__(self, evaluator, space, observations, observed, weights, diff_step, rcond):
        self._evaluator, self._space = evaluator, space
        self._observations, self._observed, self._weights = observations, observed, weights
        self._diff_step, self._rcond = diff_step, rcond
        self._residuals = OrderedDict()
        self._jacobians = OrderedDict()

    def residuals(self, x) -> np.ndarray:
        key = np.asarray(x, dtype=float).tobytes()
        if key not in self._residuals:
            self._remember(self._residuals, key, self._weighted(self._run([x]))[0])
        return self._residuals[key]

    def seen_jacobian(self, x, *_) -> np.ndarray:
        """The Jacobian without the directions the data do not see, for the steps of the fit.

        Along a direction whose singular value is below rcond times the largest (columns
        scaled to unit length), the step of a Gauss-Newton method is the residual's component
        divided by a singular value made of difference errors: the constants would run off
        along it (C to 1e-30 and D to 90 when only C e^D is seen). Without those directions,
        the steps leave an undetermined combination where it started. The steps are found by
        LSMR, whose Krylov space never holds the directions removed here; the exact trust-region
        solver divides by the singular values' rounding and would fill the region along them.
        """
        jacobian = self.jacobian(x)
        scale = np.linalg.norm(jacobian, axis=0)
        scale = np.where(scale > 0, scale, 1.0)
        u, singular, vt = np.linalg.svd(jacobian / scale, full_matrices=False)
        if len(singular) == 0 or singular[0] == 0:
            return jacobian
        singular = np.where(singular > self._rcond * singular[0], singular, 0.0)
        return (u * singular) @ vt * scale

    def jacobian(self, x, *_) -> np.ndarray:
        x = np.asarray(x, dtype=float)
        key = x.tobytes()
        if key in self._jacobians:
            return self._jacobians[key]
        space = self._space
        steps = self._diff_step * np.where(space.log, 1.0, np.maximum(np.abs(x), 1.0))
        batch, plan = [], []
        for j, step in enumerate(steps):
            up, down = x.copy(), x.copy()
            up[j] += step
            down[j] -= step
            room_up, room_down = up[j] < space.upper[j], down[j] > space.lower[j]
            if not (room_up or room_down):
                raise CalibrationError(f"the bounds of {space.names[j]} leave no room for a "
                                       "difference step")
            if room_up and room_down:
                plan.append((j, len(batch), len(batch) + 1, 2 * step))
                batch += [up, down]
            elif room_up:
                plan.append((j, len(batch), None, step))
                batch.append(up)
            else:
                plan.append((j, None, len(batch), step))
                batch.append(down)
        centre = self.residuals(x) if any(p[1] is None or p[2] is None for p in plan) else None
        perturbed = self._weighted(self._run(batch))
        columns = np.empty((len(self._observed), len(x)))
        for j, up, down, width in plan:
            high = centre if up is None else perturbed[up]
            low = centre if down is None else perturbed[down]
            column = (high - low) / width
            if not np.all(np.isfinite(column)):
                raise CalibrationError(f"the model fails when {space.names[j]} is moved by a "
                                       f"difference step from {_describe(space.values(x))}")
            columns[:, j] = column
        self._remember(self._jacobians, key, columns)
        return columns

    def _run(self, batch) -> np.ndarray:
        return self._evaluator.evaluate(batch, self._observations)

    def _weighted(self, predictions) -> np.ndarray:
        return (predictions - self._observed) / self._weights

    def _remember(self, cache, key, value):
        cache[key] = value
        while len(cache) > self.CACHE:
            cache.popitem(last=False)


def _least_squares(problem, start, space):
    fit = least_squares(
        problem.residuals,
        start,
        jac=problem.seen_jacobian,
        bounds=(space.lower, space.upper),
        method="trf",
        # LSMR works in the plane of the gradient and its own step, which one constant lacks:
        # then the exact solver, which has no direction to keep out.
        tr_solver="lsmr" if len(space.names) > 1 else "exact",
        x_scale="jac",
    )
    if fit.status <= 0:
        raise CalibrationError(f"the fit did not converge: {fit.message} "
                               f"(last constants {_describe(space.values(fit.x))})")
    return fit


def _refuse_meaningless_errors(calibration):
    for name, value in calibration.values.items():
        if name in calibration.undetermined:
            continue
        error = calibration.errors[name]
        if not error <= MEANINGLESS_ERROR * abs(value):
            raise CalibrationError(
                "the fit found no constants the readings determine: the standard error of "
                f"{name}, {error:.3g}, exceeds its fitted value {value:.3g} more than "
                f"{MEANINGLESS_ERROR:g} times (can the case reach the heights observed?)")


def _names(vary) -> list:
    names = [vary] if isinstance(vary, str) else list(vary)
    if not names:
        raise ValueError("no constants to vary")
    repeated = sorted({n for n in names if names.count(n) > 1})
    if repeated:
        raise ValueError(f"constants varied twice: {', '.join(repeated)}")
    return names


def _observations(times, heights, sigma, profiles, case):
    """The points observed, their values, and the noise of each kind of reading."""
    times = np.asarray(times, dtype=float).reshape(-1)
    heights = np.asarray(heights, dtype=float).reshape(-1)
    if len(times) != len(heights):
        raise ValueError(f"{len(times)} times but {len(heights)} heights")
    if not np.all(np.isfinite(heights)):
        raise ValueError("the observed heights must be finite numbers")
    if sigma is None:
        height_sigma = np.full(len(times), np.nan)
    else:
        height_sigma = np.asarray(sigma, dtype=float).reshape(-1)
        if len(height_sigma) not in (1, len(times)):
            raise ValueError(f"{len(height_sigma)} values of sigma for {len(times)} heights")
        height_sigma = np.broadcast_to(height_sigma, times.shape).astype(float)
        _check_sigma(height_sigma, "sigma of the heights")
    kinds = [("height", np.arange(len(times)))]
    if isinstance(profiles, (str, os.PathLike)):
        profiles = read_profiles(profiles, case)
    if profiles is None or len(profiles) == 0:
        return Observations.of(times), heights, _Noise(kinds, height_sigma)
    if "value" not in profiles.columns:
        raise ValueError("the profile observations lack the column value")
    values = profiles["value"].to_numpy(dtype=float)
    if not np.all(np.isfinite(values)):
        raise ValueError("the observed profile values must be finite numbers")
    observations = Observations.of(times, profiles)
    profile_sigma = (profiles["sigma"].to_numpy(dtype=float) if "sigma" in profiles.columns
                     else np.full(len(profiles), np.nan))
    for quantity in pd.unique(observations.profiles["quantity"]):
        rows = np.flatnonzero(observations.profiles["quantity"].to_numpy() == quantity)
        given = np.isfinite(profile_sigma[rows])
        if given.any() and not given.all():
            raise ValueError(f"the sigma of the {quantity} readings is given for some of them: "
                             "give it for every one, or for none to have it estimated")
        if given.any():
            _check_sigma(profile_sigma[rows], f"sigma of the {quantity} readings")
        kinds.append((str(quantity), len(times) + rows))
    return (observations, np.concatenate([heights, values]),
            _Noise(kinds, np.concatenate([height_sigma, profile_sigma])))


# The fits that weigh kinds of readings by the scatter of their own residuals, at most: the
# scales settle in two or three (each fit but the first starts at the optimum of the last).
NOISE_ROUNDS = 6
# Scales within this share of those of the fit before are settled.
NOISE_SETTLED = 0.05


class _Noise:
    """The standard deviation of each observation, by kind of reading (the heights, each
    profile quantity): given with the readings, or estimated from the scatter of the kind's
    own residuals, sum(d^2) / (m_k (m - n) / m) for m_k readings of the m, n constants fitted.
    Heights alone of an unknown scatter are "pooled": weighed equally, with the scatter
    taken from the residual variance of the fit."""

    def __init__(self, kinds, sigma):
        self.kinds = kinds
        self.sigma = np.array(sigma, dtype=float)
        self.estimated = np.array([not np.isfinite(self.sigma[rows]).all() for _, rows in kinds])
        self.pooled = len(kinds) == 1 and bool(self.estimated[0])
        for (_, rows), estimated in zip(kinds, self.estimated):
            if estimated:
                self.sigma[rows] = 1.0

    def weights(self) -> np.ndarray:
        return self.sigma.copy()

    def estimate(self, differences, constants) -> bool:
        """Sets the scale of each estimated kind from its differences (model - observed);
        whether every scale lies within NOISE_SETTLED of the one before."""
        m = len(differences)
        settled = True
        for (_, rows), estimated in zip(self.kinds, self.estimated):
            if not estimated:
                continue
            share = len(rows) * (m - constants) / m
            scale = math.sqrt(float(differences[rows] @ differences[rows]) / share)
            if not scale > 0:
                raise CalibrationError("readings fitted exactly leave no scatter to weigh "
                                       "them by: give their sigma")
            before = self.sigma[rows[0]]
            settled = settled and abs(scale - before) <= NOISE_SETTLED * before
            self.sigma[rows] = scale
        return settled

    def table(self) -> dict:
        """{kind: {"sigma": its scale (None when given per reading and not all equal),
        "estimated": whether it was estimated}}."""
        out = {}
        for (kind, rows), estimated in zip(self.kinds, self.estimated):
            values = self.sigma[rows]
            same = bool(np.all(values == values[0]))
            out[kind] = {"sigma": float(values[0]) if same else None,
                         "estimated": bool(estimated)}
        return out

    def describe(self) -> str:
        parts = []
        for kind, entry in self.table().items():
            scale = "per reading" if entry["sigma"] is None else f"{entry['sigma']:.3g}"
            parts.append(f"{kind} {scale} ({'estimated' if entry['estimated'] else 'given'})")
        return ", ".join(parts)


def _check_sigma(sigma, what):
    if not np.all(np.isfinite(sigma) & (sigma > 0)):
        raise ValueError(f"the {what} must be positive numbers")


def _profile_column(observations, column) -> np.ndarray:
    if observations.profiles is None:
        return np.empty(0)
    return observations.profiles[column].to_numpy(dtype=float)


def _read(case, name) -> float:
    node = case.to_dict() if hasattr(case, "to_dict") else case
    value = node
    for part in name.split("."):
        if not isinstance(value, dict) or part not in value:
            # "materials.slurry.A" is the constant of the law that has it, and "deposit.2.height"
            # an entry of an array, as Case.replace reads them
            try:
                value = dotted.lookup(node, name)
            except (KeyError, CaseError):
                raise ValueError(f"the case has no value {name}") from None
            break
        value = value[part]
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise ValueError(f"{name} is not a number in the case: {value!r}")
    return float(value)


def _replace(case, values):
    if hasattr(case, "replace"):
        return case.replace(**values)
    changed = deepcopy(case)
    for name, value in values.items():
        *sections, key = name.split(".")
        node = changed
        for section in sections:
            node = node[section]
        node[key] = value
    return changed


def _describe(values) -> str:
    return ", ".join(f"{name} = {value:.6g}" for name, value in values.items())


# The times of a figure's curves: smooth to the eye, and few enough for one run of the solver
# per draw of the band (a case holds at most 50 output times).
PLOT_TIMES = 48


def _plot_times(observed_times) -> np.ndarray:
    low, high = observed_times.min(), observed_times.max()
    if low > 0:
        return np.geomspace(low, high, PLOT_TIMES)
    return np.linspace(low, high, PLOT_TIMES)
