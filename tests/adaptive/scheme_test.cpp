// The column model's Jacobian against its rates, the cases the scheme
// refuses, and the stops it makes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "adaptive/column_model.h"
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
  const std::size_t n = y.size();
  std::vector<double> up(n), down(n);
  for (std::size_t j = 1; j + 1 < n; ++j) {
    const double h = 1e-6 * y[j];
    std::vector<double> yp = y, ym = y;
    yp[j] += h;
    ym[j] -= h;
    ASSERT_TRUE(model.rates(yp, up));
    ASSERT_TRUE(model.rates(ym, down));
    for (std::size_t r = 0; r < n; ++r) {
      const double difference = (up[r] - down[r]) / (2.0 * h);
      double analytic = 0.0;
      if (r == j) analytic = J.diagonal[r];
      if (r + 1 == j) analytic = J.upper[r];
      if (r == j + 1) analytic = J.lower[r];
      if (r == 0) analytic += -beta * dz[j - 1];
      if (r == 1) analytic += beta * dz[j - 1] / dz[0];
      EXPECT_NEAR(analytic, difference, 1e-6 * (std::fabs(difference) + 1e-6))
          << "row " << r << ", column " << j;
    }
  }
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
        RefusedCase{"desiccation", [](Case& c) { c.paths.desiccation = Desiccation::Yes; }, "desiccation"},
        RefusedCase{"too_few_cells", [](Case& c) { c.numerics.elements = 9; }, "elements"},
        RefusedCase{"too_many_cells", [](Case& c) { c.numerics.elements = 20001; }, "elements"},
        RefusedCase{"no_tolerance", [](Case& c) { c.numerics.rtol = 0.0; }, "rtol"},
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
