"""The calibration against closed-form settlement models with known constants.

Data are generated from the true constants with seeded noise; fits start 30 % away from them.
"""

import json
import math
import pathlib
import warnings

import numpy as np
import pandas as pd
import pytest

import settlement_models as models
from settlement_models import TRUTH, CurveModel, case_with, observed_heights, start_off
from slurox.calibration import CalibrationError, UndeterminedWarning, calibrate
from slurox.observations import Observations
from slurox.solver_model import SolverModel

FOUR = ["material.A1", "material.B1", "material.C", "material.D"]


def fit(curve=models.every_constant_seen, noise=0.02, seed=1, names=FOUR, model=None, **options):
    """A fit of one draw of the noise (the test over many draws checks how often a draw
    lands within its errors)."""
    times, heights = observed_heights(curve, noise=noise, seed=seed)
    model = model or CurveModel(curve)
    return calibrate(case_with(start_off(names)), times, heights, vary=names, model=model,
                     **options), model


def distance_in_errors(calibration, name):
    return abs(calibration.values[name] - TRUTH[name]) / calibration.errors[name]


def test_constants_are_recovered_within_two_standard_errors():
    calibration, model = fit()
    for name in FOUR:
        assert distance_in_errors(calibration, name) < 2.0, name
    assert calibration.undetermined == []
    assert calibration.case["material"]["A1"] == calibration.values["material.A1"]
    assert calibration.case["layer"]["H0"] == models.H0
    # Every run is counted, and a Jacobian is one batch of the 2 n central differences.
    assert calibration.runs == sum(model.batches)
    assert 2 * len(FOUR) in model.batches
    residuals = calibration.residuals
    assert list(residuals.columns) == ["time", "observed", "fitted", "residual"]
    expected = models.height(models.every_constant_seen, {**TRUTH, **calibration.values},
                             residuals["time"])
    np.testing.assert_allclose(residuals["fitted"], expected, rtol=1e-12)
    np.testing.assert_allclose(residuals["residual"], residuals["observed"] - expected,
                               atol=1e-12)


def test_one_constant_is_fitted_alone():
    times, heights = observed_heights(seed=3)
    calibration = calibrate(case_with({"material.C": 1.3e-5}), times, heights,
                            vary=["material.C"], model=CurveModel())
    assert distance_in_errors(calibration, "material.C") < 2.0
    assert calibration.correlation.to_numpy().tolist() == [[1.0]]


def test_standard_errors_match_the_scatter_of_fits_over_noise_draws():
    within_one = within_two = 0
    draws = 40
    for seed in range(draws):
        calibration, _ = fit(seed=seed)
        distances = np.array([distance_in_errors(calibration, name) for name in FOUR])
        within_one += np.sum(distances < 1.0)
        within_two += np.sum(distances < 2.0)
    # A normal estimate lies within one error 68 % and within two 95 % of the time (a little
    # less with the residual variance estimated on 16 degrees of freedom).
    assert 0.55 <= within_one / (draws * len(FOUR)) <= 0.80
    assert within_two / (draws * len(FOUR)) >= 0.88


@pytest.mark.parametrize("given_sigma", [False, True])
def test_standard_errors_shrink_with_the_noise(given_sigma):
    errors = []
    for noise in (0.02, 0.002):
        options = {"sigma": noise} if given_sigma else {}
        calibration, _ = fit(noise=noise, **options)
        errors.append(calibration.errors)
    for name in FOUR:
        assert errors[0][name] / errors[1][name] == pytest.approx(10.0, rel=0.1), name


class LineModel:
    """h = a + C t: linear in the constants, with C fitted in log space."""

    def evaluate(self, settings, observations):
        return [s["test.a"] + s["material.C"] * observations.times for s in settings]


@pytest.mark.parametrize("weighted", [False, True])
def test_errors_and_correlation_equal_those_of_linear_least_squares(weighted):
    rng = np.random.default_rng(3)
    times = np.linspace(1.0, 20.0, 12)
    sigma = np.linspace(0.05, 0.2, 12)
    heights = 3.0 + 0.5 * times + sigma * rng.standard_normal(12)
    case = {"material": {"C": 0.65}, "test": {"a": 2.1}}
    calibration = calibrate(case, times, heights, vary=["test.a", "material.C"],
                            sigma=sigma if weighted else None, model=LineModel())

    design = np.column_stack([np.ones(12), times])
    weights = 1.0 / sigma if weighted else np.ones(12)
    solution, *_ = np.linalg.lstsq(design * weights[:, None], heights * weights, rcond=None)
    residuals = (heights - design @ solution) * weights
    variance = 1.0 if weighted else residuals @ residuals / (12 - 2)
    covariance = variance * np.linalg.inv((design * weights[:, None]).T @
                                          (design * weights[:, None]))
    errors = np.sqrt(np.diag(covariance))

    assert calibration.log_space == ["material.C"]
    np.testing.assert_allclose([calibration.values["test.a"], calibration.values["material.C"]],
                               solution, rtol=1e-6)
    np.testing.assert_allclose([calibration.errors["test.a"], calibration.errors["material.C"]],
                               errors, rtol=1e-4)
    assert calibration.correlation.loc["test.a", "material.C"] == pytest.approx(
        covariance[0, 1] / (errors[0] * errors[1]), abs=1e-4)
    # The heights' scale: the one given, or the residual standard deviation.
    scale = calibration.noise["height"]
    assert scale["estimated"] is not weighted
    assert scale["sigma"] == (None if weighted else pytest.approx(math.sqrt(variance), rel=1e-6))


def test_band_covers_the_noiseless_curve_with_the_width_of_linear_propagation():
    calibration, _ = fit()
    times = np.geomspace(1.0, 2.0e4, 30)
    band = calibration.predict(times, samples=400, seed=1)
    truth = models.height(models.every_constant_seen, TRUTH, times)
    assert np.all(band["lower"] <= truth) and np.all(truth <= band["upper"])
    assert band.attrs["failed"] == 0
    np.testing.assert_allclose(
        band["fitted"],
        models.height(models.every_constant_seen, {**TRUTH, **calibration.values}, times),
        rtol=1e-12)

    # The spread of the height from the covariance of the fitted coordinates (log A1,
    # log -B1, log C, D), by differences of the closed form: the band should be 1.96 of it each
    # side.
    coordinates = np.array([math.log(calibration.values["material.A1"]),
                            math.log(-calibration.values["material.B1"]),
                            math.log(calibration.values["material.C"]),
                            calibration.values["material.D"]])

    def heights_at(x):
        values = {"material.A1": math.exp(x[0]), "material.B1": -math.exp(x[1]),
                  "material.C": math.exp(x[2]), "material.D": x[3]}
        return models.height(models.every_constant_seen, values, times)

    gradient = np.column_stack([
        (heights_at(coordinates + step) - heights_at(coordinates - step)) / 2e-6
        for step in 1e-6 * np.eye(4)])
    spread = np.sqrt(np.einsum("ti,ij,tj->t", gradient, calibration.covariance.to_numpy(),
                               gradient))
    np.testing.assert_allclose((band["upper"] - band["lower"]) / 2, 1.96 * spread, rtol=0.25)
    assert np.all(np.abs(band["median"] - band["fitted"]) < 0.5 * spread)


UNDETERMINED = [
    # curve, the undetermined constants, their determined combination {name: coefficient}
    (models.d_unseen, ["material.D"], None),
    (models.conductivity_product, ["material.C", "material.D"],
     {"material.C": 1.0, "material.D": math.log(2.0)}),
]


@pytest.mark.parametrize("curve, undetermined, combination", UNDETERMINED)
def test_a_constant_the_data_cannot_see_is_reported_undetermined(curve, undetermined,
                                                                 combination):
    with pytest.warns(UndeterminedWarning, match="cannot be determined"):
        calibration, model = fit(curve)
    assert calibration.undetermined == undetermined
    for name in FOUR:
        if name in undetermined:
            assert calibration.errors[name] == math.inf
            assert calibration.correlation[name].isna().all()
            assert f"{name}" in calibration.report() and "undetermined" in calibration.report()
        else:
            assert math.isfinite(calibration.errors[name])
            assert distance_in_errors(calibration, name) < 2.0, name
    # The steps never ran off along the unseen direction.
    conductivities = [setting["material.C"] for setting in model.settings]
    assert 1e-7 < min(conductivities) and max(conductivities) < 1e-3
    if combination is None:
        assert calibration.combinations == []
    else:
        (found,) = calibration.combinations
        assert found.coefficients == pytest.approx(combination, rel=1e-3)
        true_value = math.log(TRUTH["material.C"]) + math.log(2.0) * TRUTH["material.D"]
        assert abs(found.value - true_value) < 2.0 * found.error
        assert str(found).startswith("log C + 0.693 D is determined")
    # As plain values for JSON, an undefined number is None.
    plain = json.loads(json.dumps(calibration.to_dict(), allow_nan=False))
    for i, name in enumerate(FOUR):
        unseen = name in undetermined
        assert (plain["errors"][name] is None) == unseen
        assert (plain["correlation"]["matrix"][i][i] is None) == unseen
    assert plain["undetermined"] == undetermined
    assert [c["text"] for c in plain["combinations"]] == [str(c) for c in
                                                          calibration.combinations]
    assert plain["runs"] == calibration.runs == sum(model.batches)
    # The band is drawn over what the data determine, the rest held at the fit,
    # and holds the fitted curve.
    with pytest.warns(UndeterminedWarning, match="held at its fit"):
        band = calibration.predict([10.0, 100.0], samples=40)
    assert np.all(band["lower"] <= band["fitted"]) and np.all(band["fitted"] <= band["upper"])
    assert np.all(band["upper"] > band["lower"])
    draws = calibration._draws(np.random.default_rng(0), 40)
    unseen = [FOUR.index(name) for name in undetermined]
    if combination is None:
        # D alone is unseen: every draw keeps its fitted coordinate.
        np.testing.assert_allclose(draws[:, unseen],
                                   np.broadcast_to(calibration._optimum[unseen], (40, 1)),
                                   rtol=1e-12)


def test_profiles_determine_a_constant_the_heights_cannot_see():
    names = FOUR + ["material.Z1"]
    times, heights = observed_heights(noise=0.02, seed=4)
    rng = np.random.default_rng(5)
    points = pd.DataFrame({"time": [100.0] * 4 + [1000.0] * 4,
                           "elevation": [1.0, 2.0, 3.0, 4.0] * 2,
                           "quantity": "void_ratio", "sigma": 0.02})
    tops = models.height(models.every_constant_seen, TRUTH, points["time"])
    points["value"] = (models.void_ratio(TRUTH, points["elevation"], tops)
                       + 0.02 * rng.standard_normal(len(points)))
    case = case_with(start_off(names))

    with pytest.warns(UndeterminedWarning):
        heights_only = calibrate(case, times, heights, vary=names, sigma=0.02,
                                 model=CurveModel())
    assert heights_only.undetermined == ["material.Z1"]

    calibration = calibrate(case, times, heights, vary=names, sigma=0.02, profiles=points,
                            model=CurveModel())
    assert calibration.undetermined == []
    for name in names:
        assert distance_in_errors(calibration, name) < 2.0, name
    rows = calibration.residuals[calibration.residuals["quantity"] == "void_ratio"]
    fitted = {**TRUTH, **calibration.values}
    fitted_tops = models.height(models.every_constant_seen, fitted, rows["time"])
    np.testing.assert_allclose(rows["fitted"],
                               models.void_ratio(fitted, rows["elevation"], fitted_tops),
                               rtol=1e-12)
    np.testing.assert_array_equal(rows["observed"], points["value"])


def test_the_fit_stays_within_the_bounds_next_to_one():
    # D = 4 lies 5e-4 below its upper bound, within the difference step of 4e-3: the steps
    # next to the optimum are one-sided, away from the bound.
    times, heights = observed_heights(seed=2)
    model = CurveModel()
    calibration = calibrate(case_with(start_off(FOUR)), times, heights, model=model,
                            bounds={"material.D": (-1.0, 4.0005)})
    assert calibration.log_space == ["material.A1", "material.B1", "material.C"]
    assert max(setting["material.D"] for setting in model.settings) < 4.0005
    assert distance_in_errors(calibration, "material.D") < 2.0


# A case the solver can run: the closed-form models' case with its boundaries.
RUNNABLE = {**case_with({}), "boundaries": {"top": "surcharge", "bottom": "impervious"}}


def refused(**changes):
    times, heights = observed_heights()
    arguments = {"case": case_with(start_off(FOUR)), "times": times, "heights": heights,
                 "model": CurveModel()}
    arguments.update(changes)
    return arguments


@pytest.mark.parametrize("arguments, message", [
    (refused(heights=np.ones(5)), "20 times but 5 heights"),
    (refused(sigma=0.0), "must be positive"),
    (refused(sigma=[0.1, 0.2]), "2 values of sigma for 20 heights"),
    (refused(vary=["material.A1", "material.A1"]), "varied twice"),
    (refused(vary=["material.X"]), "no value material.X"),
    (refused(bounds={"material.Z1": (0.0, 1.0)}), "not varied"),
    (refused(bounds={"material.D": (5.0, 9.0)}), "outside its bounds"),
    (refused(case=case_with({"material.C": -1.0})), "outside its bounds"),
    (refused(times=[1.0, 2.0, 3.0, 4.0], heights=[9.0] * 4), "more observations than"),
    (refused(profiles=pd.DataFrame({"time": [1.0, 2.0], "elevation": [1.0, 1.0],
                                    "quantity": ["void_ratio"] * 2, "value": [5.0, 4.0],
                                    "sigma": [0.1, math.nan]})), "given for some of them"),
    (refused(profiles=pd.DataFrame({"time": [1.0], "elevation": [1.0], "depth": [0.5],
                                    "quantity": ["void_ratio"], "value": [5.0]})),
     "elevation or depth, not both"),
    (refused(sigma=0.1, profiles=pd.DataFrame({"time": [1.0, 2.0, 3.0, 4.0], "elevation": 1.0,
                                               "quantity": "void_ratio",
                                               "value": [5.0, 4.0, 3.0, 2.0]})),
     "4 void_ratio readings without a sigma cannot have their scatter estimated"),
    (refused(sigma=0.1, profiles=pd.DataFrame({"time": [1.0], "elevation": [1.0],
                                               "quantity": ["density"], "value": [5.0],
                                               "sigma": [0.1]})), "unknown profile quantities"),
    (refused(workers=4), "default model"),
    # With the solver's model, readings no run can give, before anything runs.
    (refused(case=RUNNABLE, times=[1.0, 7.0, 30.0], heights=[50.0, 60.0, 70.0],
             vary=["material.C"], model=None),
     r"observation 1: height 50 is above 10, the highest"),
    (refused(case=RUNNABLE, times=[1.0, 7.0, 30.0], heights=[9.0, 0.0, 8.0],
             vary=["material.C"], model=None), r"observation 2: height 0 is not above the base"),
    (refused(workers=0, model=None), "workers must be a whole number of at least 1"),
])
def test_unusable_arguments_are_refused(arguments, message):
    with pytest.raises(ValueError, match=message):
        calibrate(**arguments)


@pytest.mark.parametrize("fails, message", [
    (lambda s: s["material.A1"] > 6.0, "fails at the starting constants"),
    (lambda s: s["material.D"] > 2.8 * (1 + 5e-4), "when material.D is moved"),
])
def test_a_failing_model_ends_the_fit_with_an_error(fails, message):
    with pytest.raises(CalibrationError, match=message):
        fit(model=CurveModel(fails=fails))


def test_a_fit_whose_errors_dwarf_its_constants_is_a_failed_fit():
    # Heights twice the column's, which the curve never reaches: the fit sends the constants
    # off to where the curve no longer depends on them, with errors 1e12 times their values.
    times = np.geomspace(1.0, 1.0e4, 8)
    with pytest.raises(CalibrationError, match=r"the standard error of material\.[CD], .* exceeds "
                                               r"its fitted value .* more than 100 times"):
        calibrate(case_with({}), times, 2.0 * models.H0 + times / 1e3,
                  vary=["material.C", "material.D"], model=CurveModel())


def _column(**sections):
    case = case_with({})
    case.update(sections)
    return case


E0 = 5.0 * 0.1 ** -0.2  # A1 Z1^B1 of case_with


@pytest.mark.parametrize("case, at_start, highest", [
    (case_with({}), models.H0, models.H0),
    # A staged case from empty: what its schedule places, at E0.
    (_column(layer={"H0": 0.0, "ME": 0.5},
             filling=[{"begin": 0.0, "end": 100.0, "rate": 0.01}, {"at": 200.0, "height": 0.5}]),
     None, 1.5),
    # A continued profile at e = 2: its solids would stand (1 + E0) / 3 high at E0.
    (_column(layer={"ME": 0.5}, continuation={"profile": [[0.0, 2.0], [1.0, 2.0]]}),
     1.0, (1.0 + E0) / 3.0),
], ids=["new column", "staged", "continued"])
def test_readings_above_the_column_or_below_its_base_are_refused(case, at_start, highest):
    from slurox.observations import reading_problems

    inside, above = 0.98 * highest, 1.02 * highest
    times = [1.0, 2.0, 3.0, 4.0, 5.0, -1.0, math.inf]
    heights = [inside, above, 0.0, -0.1, math.nan, inside, inside]
    problems = reading_problems(case, times, heights)
    assert [row for row, _ in problems] == [1, 2, 3, 4, 5, 6]
    assert f"height {above:g} is above {highest:g}, the highest" in problems[0][1]
    assert "before the start of the case (0)" in problems[4][1]
    # Three sigma of a reading make room above; at the start only the case's own height.
    assert reading_problems(case, [1.0], [above], sigma=[0.02 * highest]) == []
    if at_start is not None:
        assert reading_problems(case, [0.0], [at_start]) == []
        assert "not the case's own height there" in reading_problems(
            case, [0.0], [0.9 * at_start])[0][1]


def test_a_band_leaves_out_the_draws_whose_run_failed():
    calibration, _ = fit()
    fitted_a1 = calibration.values["material.A1"]
    model = calibration._evaluator._model
    model.fails = lambda s: s["material.A1"] > fitted_a1 + 0.01
    times = np.array([10.0, 1000.0, 5000.0])
    with pytest.warns(UserWarning, match="draws of the band failed"):
        band = calibration.predict(times, samples=100, seed=3)
    assert band.attrs["failed"] == len(model.failed) > 0
    # The band of the draws that ran, computed again from their constants.
    ran = [s for s in model.settings[-100:] if s not in model.failed]
    assert len(ran) == 100 - band.attrs["failed"]
    heights = np.array([models.height(models.every_constant_seen, {**TRUTH, **s}, times)
                        for s in ran])
    np.testing.assert_allclose(band[["lower", "median", "upper"]].to_numpy().T,
                               np.quantile(heights, [0.025, 0.5, 0.975], axis=0), rtol=1e-12)


def test_observations_are_read_from_a_runs_tables():
    history = pd.DataFrame({"time": [0.0, 10.0, 100.0, 500.0], "height": [10.0, 9.0, 7.0, 6.0]})
    profiles = pd.DataFrame({
        "time": [100.0] * 3 + [500.0] * 3,
        "elevation": [7.0, 3.0, 0.0, 6.0, 3.0, 0.0],
        "void_ratio": [8.0, 6.0, 4.0, 7.0, 5.0, 3.0],
        "pore_pressure": [0.0, 40.0, 70.0, 0.0, 30.0, 60.0]})
    points = pd.DataFrame({"time": [100.0, 100.0, 2000.0, 100.0],
                           "elevation": [5.0, 1.5, 4.5, 9.0],
                           "quantity": ["void_ratio", "pore_pressure", "void_ratio",
                                        "void_ratio"]})
    observations = Observations.of([100.0, 10.0, 1000.0, 100.0, 55.0], points)
    assert observations.output_times() == [10.0, 55.0, 100.0, 1000.0, 2000.0]
    np.testing.assert_allclose(observations.extract(history, profiles), [
        7.0, 9.0, 6.0, 7.0, 8.0,          # heights; after the last record, the last one
        7.0, 55.0, 6.0, 8.0])             # interpolated on elevation; the last profile; the top


def test_plot_shows_observations_fit_and_band():
    calibration, _ = fit()
    figure = calibration.plot(samples=50)
    (axes,) = figure.axes
    assert axes.get_xscale() == "log"
    labels = axes.get_legend_handles_labels()[1]
    assert labels == ["95 % band", "fit", "observed"]
    observed = [line for line in axes.get_lines() if line.get_linestyle() == "None"]
    np.testing.assert_allclose(observed[0].get_xdata(), calibration.residuals["time"])
    figure.savefig(__import__("io").BytesIO(), format="png")

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", UndeterminedWarning)
        undetermined, _ = fit(models.d_unseen)
    with pytest.warns(UndeterminedWarning, match="held at its fit"):
        figure = undetermined.plot(samples=50)
    assert "material.D undetermined, held at the fit" in figure.axes[0].get_title()
    assert figure.axes[0].get_legend_handles_labels()[1] == ["95 % band", "fit", "observed"]


# The solver model, on a stand-in for the package (tests/python/fake_slurox.py).

def fake_case(values):
    import fake_slurox

    return fake_slurox.Case.from_dict(case_with(values))


def test_solver_model_runs_each_setting_to_the_observation_times():
    import fake_slurox

    # 24 times, 4 to a case: each setting runs as six cases, on the adaptive scheme.
    times, heights = observed_heights(seed=6, times=np.geomspace(1.0, 1.0e5, 24))
    case = fake_case(start_off(FOUR))
    fake_slurox.numerics_run.clear()
    on_threads = calibrate(case, times, heights,
                           model=SolverModel(case, workers=3, api="fake_slurox"))
    closed_form = calibrate(case.to_dict(), times, heights, model=CurveModel())
    assert on_threads.values == pytest.approx(closed_form.values, rel=1e-9)
    assert on_threads.case.to_dict()["material"]["C"] == on_threads.values["material.C"]
    assert on_threads.case.to_dict()["time"]["output"] == [10.0, 100.0, 1000.0]
    assert "numerics" not in on_threads.case.to_dict()
    assert len(fake_slurox.numerics_run) == 6 * on_threads.runs
    # The fit reads no estimate of the heights' error: its runs make none.
    assert all(n == {"scheme": "adaptive", "rtol": 1e-9, "error_estimate": False}
               for n in fake_slurox.numerics_run)


@pytest.mark.parametrize("given, run_with", [(None, False), (True, True), (False, False)])
def test_solver_model_runs_make_an_error_estimate_only_when_the_case_asks(given, run_with):
    import fake_slurox

    numerics = {} if given is None else {"numerics": {"error_estimate": given}}
    model = SolverModel(fake_slurox.Case.from_dict({**case_with({}), **numerics}),
                        api="fake_slurox")
    fake_slurox.numerics_run.clear()
    model.evaluate([{}], Observations.of([10.0]))
    assert fake_slurox.numerics_run[0]["error_estimate"] is run_with


@pytest.mark.parametrize("sections, scheme, rtol, diff_step, rcond", [
    ({"numerics": {"rtol": 1e-11}}, "adaptive", 1e-11, 1e-3, 1e-4),   # a tighter tolerance kept
    ({"paths": {"desiccation": "yes"}}, "legacy", None, 1e-2, 3e-2),  # no adaptive drying crust
])
def test_solver_model_takes_the_scheme_a_case_can_run(sections, scheme, rtol, diff_step, rcond):
    import fake_slurox

    case = fake_slurox.Case.from_dict({**case_with({}), **sections})
    model = SolverModel(case, api="fake_slurox")
    assert (model.scheme, model.diff_step, model.rcond) == (scheme, diff_step, rcond)
    fake_slurox.numerics_run.clear()
    model.evaluate([{}], Observations.of([10.0]))
    assert fake_slurox.numerics_run[0].get("rtol") == rtol
    assert fake_slurox.numerics_run[0]["scheme"] == scheme


def test_observations_at_or_before_the_start_are_refused():
    case = fake_case({})
    with pytest.raises(ValueError, match=r"2 observation times not after the start of the "
                                         r"case \(0\), the first -1"):
        calibrate(case, [-1.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0], np.full(7, 9.0),
                  model=SolverModel(case, api="fake_slurox"))


def test_solver_model_gives_none_for_a_refused_case_or_a_stopped_run():
    case = fake_case({})
    settings = [{"material.D": 4.0}, {"material.D": 11.0}, {"material.C": -1.0}]
    observations = Observations.of([10.0, 100.0])
    predictions = SolverModel(case, workers=2, api="fake_slurox").evaluate(settings,
                                                                           observations)
    np.testing.assert_allclose(predictions[0],
                               models.height(models.every_constant_seen, TRUTH, [10.0, 100.0]))
    assert predictions[1:] == [None, None]


def test_solver_model_on_a_dask_cluster_gives_the_threads_predictions():
    distributed = pytest.importorskip("distributed")
    case = fake_case({})
    settings = [{"material.C": c, "material.D": d} for c in (5e-6, 1e-5, 2e-5) for d in (3, 4)]
    settings.append({"material.D": 11.0})
    observations = Observations.of(np.geomspace(1.0, 1.0e4, 8))
    on_threads = SolverModel(case, workers=2, api="fake_slurox").evaluate(settings, observations)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        on_cluster = SolverModel(case, client=client, api="fake_slurox").evaluate(
            settings, observations)
    assert on_cluster[-1] is None and on_threads[-1] is None
    for cluster_row, thread_row in zip(on_cluster[:-1], on_threads[:-1]):
        np.testing.assert_array_equal(cluster_row, thread_row)


# The solver itself, once the package is bound (skipped before).

def solver_package():
    import slurox

    if not hasattr(slurox, "run"):
        pytest.skip("the solver's package is not built")
    return slurox


def bundled_example():
    import pathlib

    slurox = solver_package()
    path = pathlib.Path(__file__).resolve().parents[2] / "examples" / "tailings_slurry.toml"
    return slurox, slurox.read_case(str(path))


# The heights of "measurements": runs finer than those of a fit (2000 cells at rtol 1e-10, 16
# times closer to the converged heights than the fit's 500 cells), so that the fit's own
# discretisation, about 5e-5 m on the 10 m slurry, lies well below the noise of 1 mm.
FINE = {"numerics.scheme": "adaptive", "numerics.elements": 2000, "numerics.rtol": 1e-10}


def solver_heights(slurox, case, times, noise=0.0, seed=0):
    fine = case.replace(**FINE, **{"time.output": [float(t) for t in times]})
    heights = Observations.of(times).extract(slurox.run(fine).history)
    return heights + noise * np.random.default_rng(seed).standard_normal(len(times))


def solver_fit(noise, seed=7, **options):
    """The four constants of the bundled slurry fitted to 15 heights over its settlement, from
    constants 30 % off."""
    slurox, case = bundled_example()
    truth = case.to_dict()["material"]
    times = np.geomspace(10.0, 6000.0, 15)
    heights = solver_heights(slurox, case, times, noise=noise, seed=seed)
    start = case.replace(**{f"material.{k}": truth[k] * f for k, f in
                            (("A1", 1.3), ("B1", 0.7), ("C", 1.3), ("D", 0.7))})
    return calibrate(start, times, heights, workers=6, **options), truth


def test_solver_constants_are_recovered_from_a_settlement_curve():
    # A1 and C trade off along a valley, the scaled Jacobian's condition 1500: the fit must
    # move along it, with differences the legacy scheme's rough heights could not give.
    calibration, truth = solver_fit(noise=1e-3, sigma=1e-3)
    assert calibration.undetermined == []
    for name in FOUR:
        key = name.split(".")[1]
        assert abs(calibration.values[name] - truth[key]) < 2.0 * calibration.errors[name], name
    # Each constant is determined, not merely not contradicted: C to a fifth.
    assert calibration.errors["material.C"] < 0.2 * calibration.values["material.C"]

    # The band of the constants' uncertainty covers the noiseless heights.
    slurox, case = bundled_example()
    times = np.array([30.0, 300.0, 1000.0, 2500.0, 5000.0])
    band = calibration.predict(times, samples=100, seed=2)
    noiseless = solver_heights(slurox, case, times)
    assert np.all(band["lower"] <= noiseless) and np.all(noiseless <= band["upper"])
    assert band.attrs["failed"] == 0


def test_solver_fit_reaches_the_least_squares_and_its_errors_follow_the_noise():
    coarse, _ = solver_fit(noise=1e-3)
    fine, _ = solver_fit(noise=1e-4)
    # The same draw of the noise, ten times smaller: the least squares leave residuals ten
    # times smaller (a fit stopped in the valley of A1 and C left 17 times the noise of 1e-4).
    deviations = [c.to_dict()["residual_standard_deviation"] for c in (coarse, fine)]
    assert deviations[0] / deviations[1] == pytest.approx(10.0, rel=0.1)
    assert deviations[1] < 1e-4
    # The errors shrink with the noise; not exactly tenfold, since the linearisation is taken
    # at each optimum, and along the curved valley of A1 and C the Jacobian changes with it.
    for name in FOUR:
        assert 5.0 < coarse.errors[name] / fine.errors[name] < 20.0, name


def test_solver_model_runs_the_adaptive_scheme_over_more_times_than_a_case_holds():
    slurox, case = bundled_example()
    assert slurox.MAX_OUTPUT_TIMES == 50
    model = SolverModel(case, workers=4)
    assert (model.scheme, model.diff_step, model.rcond) == ("adaptive", 1e-3, 1e-4)
    times = np.geomspace(1.0, 8000.0, 70)
    (predicted,) = model.evaluate([{"material.C": 2e-5}], Observations.of(times))
    # Two runs of 50 and 20 output times give the heights of one run at every other of those
    # times, to its tolerance; a run on the legacy scheme lies 1e-3 of the settlement off.
    every_other = case.replace(**{"material.C": 2e-5, "numerics.scheme": "adaptive",
                                  "numerics.rtol": 1e-9, "time.output": list(times[::2])})
    one_run = Observations.of(times[::2]).extract(slurox.run(every_other).history)
    np.testing.assert_allclose(predicted[::2], one_run, rtol=0.0, atol=1e-6)

    # A drying crust runs on the adaptive scheme too: so does its fit.
    crust = slurox.read_case(pathlib.Path(__file__).resolve().parents[2] / "examples"
                             / "drying_crust.toml")
    assert SolverModel(crust).scheme == "adaptive"


def test_solver_conductivity_exponent_is_undetermined_before_consolidation():
    slurox, case = bundled_example()
    times = np.linspace(1.0, 10.0, 10)
    heights = solver_heights(slurox, case, times, noise=0.001, seed=8)
    start = case.replace(**{"material.C": 1.3e-5, "material.D": 2.8})
    with pytest.warns(UndeterminedWarning):
        calibration = calibrate(start, times, heights, vary=["material.C", "material.D"])
    assert calibration.undetermined == ["material.C", "material.D"]
    assert calibration.errors["material.D"] == math.inf
    # Before the consolidation reaches the top, the surface settles at the rate of the
    # conductivity at E0 = A1 Z1^B1, C E0^D: log C + ln(E0) D is what the heights determine.
    # (written with the largest coefficient 1: log C / ln E0 + D).
    (combination,) = calibration.combinations
    log_e0 = math.log(5.0 * 0.1 ** -0.2)
    assert combination.coefficients == pytest.approx(
        {"material.D": 1.0, "material.C": 1.0 / log_e0}, rel=1e-3)
    true_value = math.log(1e-5) / log_e0 + 4.0
    assert abs(combination.value - true_value) < 2.0 * combination.error


# A settling-column test whose solids were measured: a deposit of one layer placed at its
# measured void ratio, below the E0 of every law the fit tries.
MEASURED_COLUMN = """
[water]
unit_weight = 9.81
[materials.slurry]
GS = 2.65
compressibility = { law = "power", A = 5.0, B = -0.2, Z = 0.1 }
permeability = { law = "power", C = 1.0e-5, D = 4.0 }
ME = 0.5
[[deposit]]
material = "slurry"
height = 1.0
void_ratio = 7.0
[boundaries]
top = "surcharge"
bottom = "impervious"
[time]
max_step = 0.5
output = [365.0]
"""
COLUMN_TRUTH = {"materials.slurry.A": 4.0, "materials.slurry.B": -0.3,
                "materials.slurry.C": 3.0e-6, "materials.slurry.D": 4.0}
COLUMN_READINGS = [0.25, 0.5, 1, 2, 4, 7, 10, 14, 21, 28, 42, 56, 84, 112, 140, 182, 240, 300,
                   365]


def test_a_column_of_measured_solids_keeps_them_in_every_run_of_its_fit(monkeypatch):
    slurox = solver_package()
    case = slurox.Case.from_toml(MEASURED_COLUMN)
    times = np.array(COLUMN_READINGS, dtype=float)
    heights = solver_heights(slurox, case.replace(**COLUMN_TRUTH), times, noise=5e-4, seed=3)

    runs = []  # (E0 of the run's law, its solids height)
    real_run = slurox.run

    def recording_run(run_case):
        result = real_run(run_case)
        law = run_case.to_dict()["materials"]["slurry"]["compressibility"]
        runs.append((law["A"] * law["Z"] ** law["B"], result.summary["solids_height"]))
        return result

    monkeypatch.setattr(slurox, "run", recording_run)
    calibration = calibrate(case, times, heights, vary=list(COLUMN_TRUTH), sigma=5e-4,
                            workers=3)
    e0, solids = np.array(runs).T
    # The law's E0 moves across the runs (7.92 at the start, 7.98 for the truth), the column's
    # solids, 1 m at a void ratio of 7, do not.
    assert e0.max() - e0.min() > 0.05
    np.testing.assert_allclose(solids, 1.0 / (1.0 + 7.0), rtol=0.0, atol=1e-12)
    assert len(runs) == calibration.runs
    assert calibration.undetermined == []
    for name, true_value in COLUMN_TRUTH.items():
        assert abs(calibration.values[name] - true_value) < 2.0 * calibration.errors[name], name
    fitted = calibration.case.to_dict()["deposit"][0]
    assert (fitted["height"], fitted["void_ratio"]) == (1.0, 7.0)


def test_readings_of_a_deposit_are_bounded_by_its_layers_at_their_e0():
    slurox = solver_package()
    case = slurox.Case.from_toml(MEASURED_COLUMN)
    # 1 m at a void ratio of 7 stands at most 1 m (1 + E0) / 8 high, E0 = 5 * 0.1^-0.2 = 7.92.
    highest = (1.0 + 5.0 * 0.1 ** -0.2) / 8.0
    with pytest.raises(ValueError, match=rf"observation 2: height 1.2 is above {highest:.6g}"):
        calibrate(case, [1.0, 2.0, 3.0], [0.99, 1.2, 0.98], vary=["materials.slurry.C"])


def test_profiles_read_from_a_file_are_those_of_the_table_by_elevation_or_depth(tmp_path):
    from slurox.observations import read_profiles

    names = FOUR + ["material.Z1"]
    times, heights = observed_heights(noise=0.02, seed=4)
    rng = np.random.default_rng(5)
    points = pd.DataFrame({"time": [100.0] * 4 + [1000.0] * 4,
                           "elevation": [1.0, 2.0, 3.0, 4.0] * 2})
    tops = models.height(models.every_constant_seen, TRUTH, points["time"])
    values = (models.void_ratio(TRUTH, points["elevation"], tops)
              + 0.02 * rng.standard_normal(len(points)))
    # The same points, placed by their depth below the surface of the true column: a fit
    # reads them below its own surface at each time, so they are other points than these.
    lines = ["# units: day,m,-", "time,depth,void_ratio"] + [
        f"{t:.17g},{d:.17g},{v:.17g}" for t, d, v in zip(points["time"],
                                                         tops - points["elevation"], values)]
    (tmp_path / "profiles.csv").write_text("\n".join(lines) + "\n")
    read = read_profiles(tmp_path / "profiles.csv")
    assert list(read["line"]) == list(range(3, 11))
    assert read["quantity"].eq("void_ratio").all() and read["sigma"].isna().all()
    np.testing.assert_array_equal(read["value"], values)

    case = case_with(start_off(names))
    by_path = calibrate(case, times, heights, vary=names, profiles=tmp_path / "profiles.csv",
                        model=CurveModel())
    by_table = calibrate(case, times, heights, vary=names, profiles=read.drop(columns="line"),
                         model=CurveModel())
    assert by_path.values == by_table.values and by_path.errors == by_table.errors
    # Each kind weighed by the scatter of its own residuals: both estimated near the noise
    # of 0.02 they were drawn with, and the void ratios make Z1 determined.
    assert by_path.undetermined == []
    assert set(by_path.noise) == {"height", "void_ratio"}
    for entry in by_path.noise.values():
        assert entry["estimated"] and 0.01 < entry["sigma"] < 0.03
    rows = by_path.residuals[by_path.residuals["quantity"] == "void_ratio"]
    fitted = {**TRUTH, **by_path.values}
    fitted_tops = models.height(models.every_constant_seen, fitted, rows["time"])
    np.testing.assert_allclose(
        rows["fitted"],
        models.void_ratio(fitted, fitted_tops - rows["depth"].to_numpy(), fitted_tops),
        rtol=1e-12)


def test_estimated_scales_of_two_kinds_of_reading_follow_their_own_noise():
    # Heights with a scatter of 0.02 and void ratios with one of 0.2: each kind is weighed by
    # its own, so that neither swamps the other; a single scale for both would weigh the
    # void ratios a hundred times too much against the heights.
    names = FOUR + ["material.Z1"]
    times, heights = observed_heights(noise=0.02, seed=4)
    rng = np.random.default_rng(6)
    points = pd.DataFrame({"time": np.repeat([50.0, 100.0, 300.0, 1000.0], 5),
                           "elevation": [0.5, 1.0, 2.0, 3.0, 4.0] * 4,
                           "quantity": "void_ratio"})
    tops = models.height(models.every_constant_seen, TRUTH, points["time"])
    points["value"] = (models.void_ratio(TRUTH, points["elevation"], tops)
                       + 0.2 * rng.standard_normal(len(points)))
    calibration = calibrate(case_with(start_off(names)), times, heights, vary=names,
                            profiles=points, model=CurveModel())
    assert calibration.noise["height"]["sigma"] == pytest.approx(0.02, rel=0.35)
    assert calibration.noise["void_ratio"]["sigma"] == pytest.approx(0.2, rel=0.35)
    given = calibrate(case_with(start_off(names)), times, heights, vary=names, sigma=0.02,
                      profiles=points.assign(sigma=0.2), model=CurveModel())
    assert given.noise["void_ratio"] == {"sigma": 0.2, "estimated": False}
    for name in names:
        assert calibration.errors[name] == pytest.approx(given.errors[name], rel=0.5), name
    assert "void_ratio" in calibration.report() and "(estimated)" in calibration.report()


def test_solver_pore_pressures_determine_the_conductivity_early_heights_cannot(tmp_path):
    # Heights of the first ten days see the conductivity at E0 alone (C E0^D, above); the
    # excess pore pressures of piezometers read later, as the column consolidates through
    # lower void ratios, see C and D apart.
    slurox, case = bundled_example()
    times = np.linspace(1.0, 10.0, 10)
    heights = solver_heights(slurox, case, times, noise=1e-3, seed=8)
    points = pd.DataFrame({"time": np.repeat([300.0, 1000.0, 3000.0], 3),
                           "elevation": [0.0, 2.0, 4.0] * 3,
                           "quantity": "excess_pore_pressure"})
    fine = case.replace(**FINE, **{"time.output": sorted({*points["time"], *times})})
    run = slurox.run(fine)
    pressures = Observations.of([], points).extract(run.history, run.profiles)
    pressures += 0.2 * np.random.default_rng(9).standard_normal(len(pressures))
    lines = ["# units: day,m,kPa", "time,elevation,excess_pore_pressure"] + [
        f"{t:g},{z:g},{p:.6f}" for t, z, p in zip(points["time"], points["elevation"],
                                                   pressures)]
    (tmp_path / "piezometers.csv").write_text("\n".join(lines) + "\n")
    start = case.replace(**{"material.C": 1.3e-5, "material.D": 2.8})
    vary = ["material.C", "material.D"]

    with pytest.warns(UndeterminedWarning):
        heights_only = calibrate(start, times, heights, vary=vary, sigma=1e-3, workers=3)
    assert heights_only.undetermined == vary

    calibration = calibrate(start, times, heights, vary=vary, workers=3,
                            profiles=tmp_path / "piezometers.csv")
    assert calibration.undetermined == []
    truth = {"material.C": 1e-5, "material.D": 4.0}
    for name in vary:
        assert abs(calibration.values[name] - truth[name]) < 2.5 * calibration.errors[name]
    assert calibration.errors["material.C"] < 0.2 * truth["material.C"]
    # Each kind weighed by the scatter of its own residuals, near the noise it was drawn with.
    assert calibration.noise["height"]["sigma"] == pytest.approx(1e-3, rel=0.6)
    assert calibration.noise["excess_pore_pressure"]["sigma"] == pytest.approx(0.2, rel=0.6)
