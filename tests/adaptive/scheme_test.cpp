// The column model's Jacobian against its rates, the cases the scheme
// refuses, and the stops it makes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "adaptive/column_model.h"
#include "adaptive/jacobian_check.h"
#include "adaptive/scheme.h"
#include "cases.h"

namespace slurox::adaptive {
namespace {

// The top: drained under a surcharge, or evaporating at a multiple of the
// flux a drained top free of load passes here: a tenth of it (the surplus
// drains off), ten times it (evaporation controls and the top passes the
// rate), or just below it, where the two regimes blend.
enum class Top { Drained, DrainsOff, Blended, EvaporationControls };

double rate_factor(Top top) {
  switch (top) {
    case Top::DrainsOff: return 0.1;
    case Top::Blended: return 0.999;
    case Top::EvaporationControls: return 10.0;
    case Top::Drained: break;
  }
  return 0.0;
}

// A base, how many of the six cells at the top grow (none, three on a
// column, or all six: a pond filled from empty), and the top.
class AdaptiveJacobian
    : public ::testing::TestWithParam<std::tuple<BaseKind, std::int32_t, Top>> {};

// Central differences of the rates give every column of the Jacobian: the
// three diagonals, and for a pressure-head base the rank-one part
// beta dz_j in the rows of the base outflow and of cell 0. Growing cells
// carry the soil crossing their faces, and their state is g e.
TEST_P(AdaptiveJacobian, MatchesDifferencesOfTheRates) {
  const auto [base, growing, top] = GetParam();
  const Case c = testing::soft_slurry();
  const SoilLaws laws(c.material);
  ColumnBoundaries b;
  b.surcharge = 3.0;
  b.base = base;
  b.base_flux = -1e-5;
  b.base_head = 0.5;  // below the surface of the thinnest column here
  // The cells of a stage share its solids equally.
  const std::vector<double> dz = growing == 6 ? std::vector<double>(6, 0.05)
                                              : std::vector<double>{0.05, 0.04, 0.06, 0.05, 0.05, 0.05};
  // A consolidating column: stiff at the base, soft at the top.
  std::vector<double> y = {0.0, 3.1, 3.6, 4.4, 5.5, 6.9, 7.7, 0.0};
  const auto prepare = [&](ColumnModel& model, std::vector<double>& state) {
    model.set_active(6);
    state = y;
    if (growing == 0) return;
    model.start_growth(growing, 10.0, 20.0, 7.9, 14.0);
    ASSERT_DOUBLE_EQ(model.growth_fraction(), 0.4);
    for (std::int32_t j = 6 - growing; j < 6; ++j) state[static_cast<std::size_t>(j + 1)] *= 0.4;
  };
  double q_drained = 0.0;
  if (top != Top::Drained) {
    ColumnBoundaries free_of_load = b;
    free_of_load.surcharge = 0.0;
    ColumnModel drained(laws, free_of_load, dz);
    std::vector<double> state;
    prepare(drained, state);
    q_drained = drained.boundary_fluxes(state).top;
    ASSERT_GT(q_drained, 0.0);
    b.top = TopKind::Evaporating;
    b.evaporation_rate = rate_factor(top) * q_drained;
  }
  ColumnModel model(laws, b, dz);
  prepare(model, y);
  if (top == Top::DrainsOff || top == Top::EvaporationControls) {
    EXPECT_EQ(model.boundary_fluxes(y).top,
              top == Top::DrainsOff ? q_drained : b.evaporation_rate);
  }
  TridiagonalStorage storage(y.size());
  const Tridiagonal J = storage.view();
  ASSERT_TRUE(model.jacobian(y, J));
  const double beta = model.rank_one_coefficient();
  EXPECT_EQ(beta != 0.0, base == BaseKind::PressureHead);
  test::expect_jacobian_of_the_rates(model, y, J, dz, 1e-6);
  const std::size_t n = y.size();
  // The top outflow's row: how the top cell moves the top flux.
  const double slope = J.lower[n - 1];
  if (top == Top::EvaporationControls) {
    EXPECT_EQ(slope, 0.0);
  } else {
    EXPECT_GT(std::fabs(slope), 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(EachBase, AdaptiveJacobian,
                         ::testing::Combine(::testing::Values(BaseKind::Flux, BaseKind::Pervious,
                                                              BaseKind::PressureHead),
                                            ::testing::Values(0, 3, 6),
                                            ::testing::Values(Top::Drained, Top::DrainsOff,
                                                              Top::Blended,
                                                              Top::EvaporationControls)));

struct RefusedCase {
  const char* name;
  void (*change)(Case&);
  const char* reason;  // a word of the message
};

class AdaptiveRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(AdaptiveRefusal, RefusesWithTheReason) {
  Case c = testing::soft_slurry();
  GetParam().change(c);
  const Solution s = solve(c);
  EXPECT_EQ(s.summary.ending, Ending::Refused);
  EXPECT_EQ(s.summary.status, 2);
  EXPECT_NE(s.message.find(GetParam().reason), std::string::npos) << s.message;
  EXPECT_TRUE(s.outputs.empty());
  EXPECT_TRUE(s.history.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EachReason, AdaptiveRefusal,
    ::testing::Values(
        RefusedCase{"desiccation_without_its_crust",
                    [](Case& c) { c.paths.desiccation = Desiccation::Yes; }, "[crust]"},
        RefusedCase{"too_few_cells", [](Case& c) { c.numerics.elements = 9; }, "elements"},
        RefusedCase{"too_many_cells", [](Case& c) { c.numerics.elements = 20001; }, "elements"},
        RefusedCase{"no_tolerance", [](Case& c) { c.numerics.rtol = 0.0; }, "rtol"},
        // Tighter than double arithmetic can meet (the steps shrink to rounding and the run
        // never ends), or so loose that the run ends far from its answer.
        RefusedCase{"rtol_below_rounding", [](Case& c) { c.numerics.rtol = 1e-14; }, "rtol"},
        RefusedCase{"rtol_a_tenth", [](Case& c) { c.numerics.rtol = 0.1; }, "rtol"},
        RefusedCase{"rtol_a_half", [](Case& c) { c.numerics.rtol = 0.5; }, "rtol"},
        RefusedCase{"atol_near_the_least_double", [](Case& c) { c.numerics.atol = 1e-300; }, "atol"},
        RefusedCase{"atol_of_one", [](Case& c) { c.numerics.atol = 1.0; }, "atol"},
        RefusedCase{"atol_none", [](Case& c) { c.numerics.atol = 0.0; }, "atol"},
        RefusedCase{"surcharge_in_tension", [](Case& c) { c.boundaries.surcharge = -0.05; }, "tension"},
        // 1 m/day upward through a base whose soil at rest settles at
        // K0 (GS - 1)/(1 + E0) = 0.0073 m/day: the flow lifts the column off.
        RefusedCase{"base_flow_lifts_the_column",
                    [](Case& c) {
                      c.boundaries.bottom = BottomBoundary::Velocity;
                      c.boundaries.bottom_velocity = 1.0;
                    },
                    "draw the column apart"},
        RefusedCase{"stiffening_soil", [](Case& c) { c.material.B1 = 0.2; }, "B1 < 0"},
        RefusedCase{"output_before_start", [](Case& c) { c.times.output = {0.0}; }, "output times"},
        RefusedCase{"no_soil", [](Case& c) { c.layer.H0 = 0.0; }, "no soil"},
        RefusedCase{"head_lifts_the_base",
                    [](Case& c) {
                      c.boundaries.bottom = BottomBoundary::PressureHead;
                      c.boundaries.bottom_head = 40.0;
                    },
                    "pressure head"},
        RefusedCase{"profile_descends",
                    [](Case& c) { c.profile = {{0.0, 5.0}, {0.0, 6.0}}; }, "ascend"}),
    [](const auto& info) { return std::string(info.param.name); });

// Evaporation dries the surface until a cell reaches ME: the run stops there,
// at the time the lowest void ratio meets ME.
TEST(AdaptiveStops, MinimumVoidRatioEndsTheRun) {
  Case c = testing::soft_slurry(40);
  c.layer.H0 = 1.0;
  c.layer.ME = 2.0;
  c.boundaries.top = TopBoundary::Evaporation;
  c.boundaries.evaporation_rate = 0.01;
  c.times.output = {1e4};
  const Solution s = solve(c);
  EXPECT_EQ(s.summary.ending, Ending::MinimumVoidRatio);
  EXPECT_EQ(s.summary.status, 4);
  ASSERT_GE(s.outputs.size(), 2U);
  const auto& e = s.outputs.back().void_ratio;
  EXPECT_NEAR(*std::min_element(e.begin(), e.end()), 2.0, 1e-6);
  EXPECT_LT(s.summary.final_time, 1e4);
  EXPECT_FALSE(s.summary.steady_state_height);  // none under an evaporating top
}

// A continued column whose base is already at ME ends at its start, as the
// legacy run ends there: the starting state is its one output.
TEST(AdaptiveStops, AStartingColumnAtTheMinimumVoidRatioEndsAtItsStart) {
  Case c = testing::soft_slurry(40);
  c.layer.H0 = 0.0;
  c.profile = {{0.0, 0.3}, {1.0, 3.0}, {2.0, 5.0}};
  c.times.start = 100.0;
  c.times.output = {200.0, 1000.0};
  const Solution s = solve(c);
  EXPECT_EQ(s.summary.ending, Ending::MinimumVoidRatio);
  EXPECT_EQ(s.summary.status, 4);
  ASSERT_EQ(s.outputs.size(), 1U);
  EXPECT_EQ(s.outputs.front().time, 100.0);
  EXPECT_EQ(s.summary.final_time, 100.0);
  EXPECT_NEAR(s.summary.final_height, 2.0, 1e-12);
  EXPECT_TRUE(s.history.empty());
}

// A pond filled from empty over a base held at a head above its soil: the
// first soil placed would float, and the run stops there with the reason
// rather than in the integrator. A fill growing past the head runs on.
TEST(AdaptiveStops, PressureHeadAboveTheFirstSoilStopsTheRun) {
  Case c = testing::soft_slurry(40);
  c.layer.H0 = 0.0;
  c.boundaries.bottom = BottomBoundary::PressureHead;
  c.boundaries.bottom_head = 2.0;
  c.filling = {{FillingStage::Kind::Rate, 0.0, 300.0, 0.01, 0.0}};
  c.times.output = {100.0, 1000.0};
  const Solution s = solve(c);
  EXPECT_EQ(s.summary.ending, Ending::Stopped);
  EXPECT_EQ(s.summary.status, 3);
  EXPECT_NE(s.message.find("pressure head"), std::string::npos) << s.message;
  EXPECT_LT(s.summary.final_time, 1.0);
  c.boundaries.bottom_head = 0.0;
  const Solution held = solve(c);
  EXPECT_EQ(held.summary.status, 0) << held.message;
}

// The flow through the base of a column at rest, at E0, that its solids'
// weight can hold: above it the seepage lifts the base soil off.
double lifting_flow(const Material& m) {
  const double E0 = testing::E0_of(m);
  return m.C * std::pow(E0, m.D) * (m.GS - 1.0) / (1.0 + E0);
}

// Columns whose base an upward flow draws apart stop there, a numerical
// failure with the reason, rather than follow a column that flies apart (the
// velocity base of 1 m/day under an evaporating top ran on to a height of
// 10 km with status 0); those whose soil holds run to their end. A short
// column under a heavy cap has a steady state for an upward flow above the
// lifting one (the cap's stress holds the consolidated soil), but its base
// starts at E0, where that flow draws it apart at once. Under an evaporating
// top the water the settling solids leave collects in the top cells, looser
// than E0, and is not taken for soil drawn apart.
struct LiftCase {
  const char* name;
  TopBoundary top;
  double surcharge;
  double flow;  // upward through the base, over the lifting flow
  bool lifted;
};

class AdaptiveLift : public ::testing::TestWithParam<LiftCase> {};

TEST_P(AdaptiveLift, AFlowThatDrawsTheBaseApartStopsTheRun) {
  const LiftCase& p = GetParam();
  Case c = testing::soft_slurry(100);
  c.layer.H0 = 1.0;
  c.boundaries.top = p.top;
  c.boundaries.surcharge = p.surcharge;
  c.boundaries.evaporation_rate = p.top == TopBoundary::Evaporation ? 2e-4 : 0.0;
  c.boundaries.bottom = BottomBoundary::Velocity;
  c.layer.ME = 0.1;
  const double lifting = lifting_flow(c.material);
  ASSERT_NEAR(lifting, 0.00729, 1e-5);  // 1e-5 7.92447^4 1.65 / 8.92447
  c.boundaries.bottom_velocity = p.flow * lifting;
  c.times.output = {100.0, 1000.0};
  ASSERT_FALSE(refusal(c)) << *refusal(c);
  const Solution s = solve(c);
  if (!p.lifted) {
    EXPECT_EQ(s.summary.status, 0) << s.message;
    EXPECT_LT(s.summary.final_height, c.layer.H0);
    return;
  }
  EXPECT_EQ(s.summary.ending, Ending::Stopped);
  EXPECT_EQ(s.summary.status, 3);
  EXPECT_NE(s.message.find("drawn apart"), std::string::npos) << s.message;
  EXPECT_NE(s.message.find("cell 1 "), std::string::npos) << s.message;
  EXPECT_LT(s.summary.final_time, 1.0);
  EXPECT_TRUE(std::isfinite(s.summary.final_height));
}

INSTANTIATE_TEST_SUITE_P(
    EachTop, AdaptiveLift,
    ::testing::Values(LiftCase{"capped_lifted", TopBoundary::Surcharge, 50.0, 1.4, true},
                      LiftCase{"capped_held", TopBoundary::Surcharge, 50.0, 0.7, false},
                      LiftCase{"evaporating_lifted", TopBoundary::Evaporation, 0.0, 137.0, true},
                      LiftCase{"evaporating_held", TopBoundary::Evaporation, 0.0, 0.01, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The end at the steady state does not move with the tolerances: at every
// tolerance the scheme accepts, a run that ends there ends within 1e-5 of the
// settlement of the steady height, and the same run carried on to its last
// output time stays there; a run whose tolerances keep it from coming that
// close runs to its last output time instead of ending early.
struct ToleranceCase {
  const char* name;
  double rtol, atol;
  bool ends_steady;  // whether it must come to the steady state
};

class AdaptiveSteadyEnd : public ::testing::TestWithParam<ToleranceCase> {};

TEST_P(AdaptiveSteadyEnd, EndsOnlyAtTheSteadyHeight) {
  Case c = testing::soft_slurry(50);
  c.numerics.rtol = GetParam().rtol;
  c.numerics.atol = GetParam().atol;
  c.times.output = {10.0, 1e6};
  Options plain;
  plain.estimate_error = false;
  const Solution s = solve(c, plain);
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_TRUE(s.summary.steady_state_height);
  const double steady = *s.summary.steady_state_height;
  const double settlement = c.layer.H0 - steady;
  if (GetParam().ends_steady) {
    EXPECT_EQ(s.summary.ending, Ending::SteadyState);
  }
  if (s.summary.ending != Ending::SteadyState) {
    EXPECT_EQ(s.summary.ending, Ending::LastOutputTime);
    EXPECT_EQ(s.summary.final_time, 1e6);
    return;
  }
  EXPECT_GT(s.summary.final_time, 1000.0);  // the slurry takes some 6000 days
  EXPECT_LE(std::fabs(s.summary.final_height - steady), 1e-5 * settlement);
  plain.steady_state_end = false;
  const Solution on = solve(c, plain);
  ASSERT_TRUE(on.succeeded()) << on.message;
  EXPECT_LE(std::fabs(on.summary.final_height - s.summary.final_height), 2e-5 * settlement);
}

INSTANTIATE_TEST_SUITE_P(
    EachTolerance, AdaptiveSteadyEnd,
    ::testing::Values(ToleranceCase{"loosest_rtol", 1e-2, 1e-10, false},
                      ToleranceCase{"loosest_atol", 1e-6, 0.079, false},
                      ToleranceCase{"loosest_both", 1e-2, 0.079, false},
                      ToleranceCase{"default", 1e-6, 1e-10, true},
                      ToleranceCase{"tight", 1e-10, 1e-14, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The tightest tolerances the scheme accepts take the most steps of any
// sound run, and the test of progress lets them run to their end.
TEST(AdaptiveStops, TheTightestToleranceIsNotTakenForAStall) {
  Case c = testing::soft_slurry(100);
  c.numerics.rtol = kLeastRelativeTolerance;
  c.numerics.atol = 1e-16;
  c.times.output = {10.0, 100.0, 1000.0, 10000.0};
  Options plain;
  plain.estimate_error = false;
  plain.steady_state_end = false;
  const Solution s = solve(c, plain);
  EXPECT_EQ(s.summary.status, 0) << s.message;
  EXPECT_EQ(s.summary.ending, Ending::LastOutputTime);
  EXPECT_GT(s.summary.steps, 2000);
}

// The estimate of the height error brackets the error against a converged
// run: at least a third of it, at most thirty times.
TEST(AdaptiveErrorEstimate, EstimateFollowsTheErrorOfTheHeight) {
  Case c = testing::soft_slurry(50);
  c.times.output = {100.0, 1000.0};
  const Solution coarse = solve(c);
  Case fine = c;
  fine.numerics.elements = 3200;
  fine.numerics.rtol = 1e-9;
  Options plain;
  plain.estimate_error = false;
  const Solution reference = solve(fine, plain);
  ASSERT_TRUE(coarse.succeeded() && reference.succeeded());
  for (std::size_t k = 1; k < coarse.outputs.size(); ++k) {
    const double error = std::fabs(coarse.outputs[k].height - reference.outputs[k].height);
    EXPECT_GT(coarse.outputs[k].height_error, error / 3.0) << "t = " << coarse.outputs[k].time;
    EXPECT_LT(coarse.outputs[k].height_error, 30.0 * error) << "t = " << coarse.outputs[k].time;
  }
}

// At the default 500 cells the estimate is within the range the docs give
// for it against converged answers: the true error at most 1.7 times it and
// at least a third of it, on an impervious and a pervious base, wherever the
// error is above rounding.
TEST(AdaptiveErrorEstimate, AtTheDefaultCellsTheEstimateIsWithinItsMeasuredRange) {
  for (const BottomBoundary bottom : {BottomBoundary::Impervious, BottomBoundary::Pervious}) {
    Case c = testing::soft_slurry(500);
    c.boundaries.bottom = bottom;
    c.times.output = {300.0, 1000.0, 3000.0};
    const Solution s = solve(c);
    Case fine = c;
    fine.numerics.elements = 3200;
    fine.numerics.rtol = 1e-10;
    Options plain;
    plain.estimate_error = false;
    const Solution reference = solve(fine, plain);
    ASSERT_TRUE(s.succeeded() && reference.succeeded());
    ASSERT_EQ(s.outputs.size(), reference.outputs.size());
    for (std::size_t k = 1; k < s.outputs.size(); ++k) {
      const double error = std::fabs(s.outputs[k].height - reference.outputs[k].height);
      ASSERT_GT(error, 1e-9 * c.layer.H0);
      EXPECT_LE(error, 1.7 * s.outputs[k].height_error) << "t = " << s.outputs[k].time;
      EXPECT_GE(error, s.outputs[k].height_error / 3.0) << "t = " << s.outputs[k].time;
    }
  }
}

}  // namespace
}  // namespace slurox::adaptive
