// What the finite volumes keep exactly: the water balance at every step,
// the solids of every cell, the solids a filling schedule places, and the
// output times.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "adaptive/scheme.h"
#include "cases.h"

namespace slurox::adaptive {
namespace {

double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

struct BalanceCase {
  const char* name;
  TopBoundary top;
  BottomBoundary bottom;
  bool filled;
};

class AdaptiveWaterBalance : public ::testing::TestWithParam<BalanceCase> {};

// The water that left through the two boundaries is the settlement (with
// the height placed by a schedule) at every accepted step.
TEST_P(AdaptiveWaterBalance, OutflowsEqualTheSettlementAtEveryStep) {
  const BalanceCase& p = GetParam();
  Case c = testing::soft_slurry(100);
  c.boundaries.top = p.top;
  c.boundaries.bottom = p.bottom;
  c.boundaries.evaporation_rate = 2e-4;
  c.boundaries.bottom_head = 3.0;
  c.boundaries.bottom_velocity = -2e-4;
  c.layer.ME = 0.0;
  if (p.filled) {
    c.filling = {{FillingStage::Kind::Rate, 50.0, 250.0, 0.01, 0.0},
                 {FillingStage::Kind::Layer, 400.0, 400.0, 0.0, 1.0}};
  }
  c.times.output = {10.0, 100.0, 300.0, 1000.0};
  Options options;
  options.estimate_error = false;
  const Solution s = solve(c, options);
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_GT(s.history.size(), 20U);
  const double final_settlement =
      c.layer.H0 + s.summary.placed_height - s.summary.final_height;
  ASSERT_GT(std::fabs(final_settlement), 0.1);
  for (const HistoryRow& row : s.history) {
    const double settlement = c.layer.H0 + row.placed_height - row.height;
    ASSERT_NEAR(settlement, row.top_outflow + row.bottom_outflow, 1e-9 * std::fabs(final_settlement))
        << p.name << " at t = " << row.time;
  }
  if (p.bottom == BottomBoundary::Impervious) {
    EXPECT_EQ(s.summary.bottom_outflow, 0.0);
  }
  if (p.top == TopBoundary::Evaporation) {
    // The soft slurry expels more than evaporates: the surplus drains off too.
    EXPECT_GT(s.summary.top_outflow, 2e-4 * (s.summary.final_time - c.times.start));
  }
  if (p.bottom == BottomBoundary::Velocity) {
    EXPECT_NEAR(s.summary.bottom_outflow, 2e-4 * (s.summary.final_time - c.times.start), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachBoundary, AdaptiveWaterBalance,
    ::testing::Values(
        BalanceCase{"impervious", TopBoundary::Surcharge, BottomBoundary::Impervious, false},
        BalanceCase{"pervious", TopBoundary::Surcharge, BottomBoundary::Pervious, false},
        BalanceCase{"pressure_head", TopBoundary::Surcharge, BottomBoundary::PressureHead, false},
        BalanceCase{"velocity", TopBoundary::Surcharge, BottomBoundary::Velocity, false},
        BalanceCase{"evaporation", TopBoundary::Evaporation, BottomBoundary::Impervious, false},
        BalanceCase{"evaporation_pervious", TopBoundary::Evaporation, BottomBoundary::Pervious, false},
        BalanceCase{"filled", TopBoundary::Surcharge, BottomBoundary::Impervious, true},
        BalanceCase{"filled_pervious", TopBoundary::Surcharge, BottomBoundary::Pervious, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cell keeps its solids: the column's solids are H0/(1 + E0) at every
// output, and the heights of the cells add up to the height.
TEST(AdaptiveConservation, CellsKeepTheirSolids) {
  Case c = testing::soft_slurry(137);
  const double solids = c.layer.H0 / (1.0 + testing::E0_of(c.material));
  const Solution s = solve(c);
  ASSERT_TRUE(s.succeeded()) << s.message;
  EXPECT_NEAR(s.summary.solids_height / solids, 1.0, 1e-14);
  for (const Profile& p : s.outputs) {
    ASSERT_EQ(p.solids.size(), 137U);
    EXPECT_NEAR(sum(p.solids) / solids, 1.0, 1e-14);
    double height = 0.0;
    for (std::size_t i = 0; i < p.solids.size(); ++i) height += (1.0 + p.void_ratio[i]) * p.solids[i];
    EXPECT_NEAR(height, p.height, 1e-12);
    EXPECT_NEAR(p.solid_content[0], 1.0 / (1.0 + p.void_ratio[0]), 1e-15);
  }
}

// A continued profile, linear in elevation between its points, keeps its
// height and its solids, integral of dx/(1 + e) = dx/de ln((1 + e_b)/(1 + e_a)).
TEST(AdaptiveConservation, ContinuedProfileKeepsItsHeightAndSolids) {
  Case c = testing::soft_slurry(50);
  c.profile = {{0.0, 3.0}, {2.0, 5.0}, {2.5, 7.0}};
  const Solution s = solve(c);
  ASSERT_TRUE(s.succeeded()) << s.message;
  const double solids = 2.0 / 2.0 * std::log(6.0 / 4.0) + 0.5 / 2.0 * std::log(8.0 / 6.0);
  EXPECT_NEAR(sum(s.outputs.front().solids) / solids, 1.0, 1e-13);
  EXPECT_NEAR(s.outputs.front().height, 2.5, 1e-13);
  // The cells' void ratios are the means of the profile over their solids:
  // ascending, the lowest just above 3, the highest just below 7.
  const auto& e = s.outputs.front().void_ratio;
  EXPECT_TRUE(std::is_sorted(e.begin(), e.end()));
  EXPECT_GT(e.front(), 3.0);
  EXPECT_LT(e.front(), 3.2);
  EXPECT_LT(e.back(), 7.0);
  EXPECT_GT(e.back(), 6.6);
}

// A schedule places exactly its solids by the end of its stages, and a rate
// stage the solids of its rate in between.
TEST(AdaptiveConservation, FillingSchedulePlacesItsSolids) {
  Case c = testing::soft_slurry(200);
  c.layer.H0 = 2.0;
  c.filling = {{FillingStage::Kind::Rate, 0.0, 100.0, 0.04, 0.0},
               {FillingStage::Kind::Pause, 100.0, 150.0, 0.0, 0.0},
               {FillingStage::Kind::Layer, 150.0, 150.0, 0.0, 3.0}};
  c.times.output = {37.0, 120.0, 151.0, 500.0};
  const double E0 = testing::E0_of(c.material);
  const Solution s = solve(c);
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_EQ(s.outputs.size(), 5U);
  const double placed = 0.04 * 100.0 + 3.0;
  EXPECT_NEAR(s.summary.placed_height, placed, 1e-12);
  EXPECT_NEAR(s.summary.solids_height, (2.0 + placed) / (1.0 + E0), 1e-13);
  EXPECT_EQ(s.summary.cells, 200);
  // Mid-stage at t = 37: 1.48 m placed.
  EXPECT_NEAR(sum(s.outputs[1].solids), (2.0 + 0.04 * 37.0) / (1.0 + E0), 1e-13);
  EXPECT_NEAR(sum(s.outputs[2].solids), (2.0 + 4.0) / (1.0 + E0), 1e-13);
  EXPECT_NEAR(sum(s.outputs[3].solids), (2.0 + placed) / (1.0 + E0), 1e-13);
  // An empty pond filled from nothing.
  c.layer.H0 = 0.0;
  const Solution empty = solve(c);
  ASSERT_TRUE(empty.succeeded()) << empty.message;
  EXPECT_EQ(empty.outputs.front().height, 0.0);
  EXPECT_NEAR(empty.summary.solids_height, placed / (1.0 + E0), 1e-13);
}

// The output times are landed on exactly, each as an accepted step.
TEST(AdaptiveConservation, OutputTimesAreReachedExactly) {
  Case c = testing::soft_slurry(80);
  c.times.start = 3.0;
  c.times.output = {3.1, 17.0 / 3.0, 1000.0 / 7.0, 2000.0};
  const Solution s = solve(c);
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_EQ(s.summary.ending, Ending::LastOutputTime);
  ASSERT_EQ(s.outputs.size(), c.times.output.size() + 1);
  EXPECT_EQ(s.outputs[0].time, 3.0);
  for (std::size_t k = 0; k < c.times.output.size(); ++k) {
    const double t = c.times.output[k];
    EXPECT_EQ(s.outputs[k + 1].time, t);
    EXPECT_TRUE(std::any_of(s.history.begin(), s.history.end(),
                            [&](const HistoryRow& row) { return row.time == t; }));
  }
  EXPECT_EQ(s.summary.final_time, 2000.0);
  EXPECT_EQ(s.history.back().time, 2000.0);
  EXPECT_EQ(s.summary.steps, static_cast<std::int32_t>(s.history.size()));
}

}  // namespace
}  // namespace slurox::adaptive

namespace slurox::adaptive {
namespace {

// The stresses of a profile follow from the weights: a new slurry at E0
// carries all of its buoyant weight in excess pore pressure,
// (GS - 1) GW (Z - z) at the solids z of a centre, and the steady column on
// an impervious base carries none of it, with the pore pressure hydrostatic
// below the surface.
TEST(AdaptiveProfiles, StressesFollowTheWeights) {
  Case c = testing::soft_slurry(64);
  c.boundaries.surcharge = 2.0;
  const Solution s = solve(c);
  ASSERT_TRUE(s.succeeded()) << s.message;
  const Material& m = c.material;
  const Profile& start = s.outputs.front();
  const double solids = sum(start.solids);
  double below = 0.0;
  for (std::size_t i = 0; i < start.solids.size(); ++i) {
    const double z = below + 0.5 * start.solids[i];
    below += start.solids[i];
    EXPECT_NEAR(start.effective_stress[i], 0.0, 1e-12);
    EXPECT_NEAR(start.excess_pore_pressure[i], 2.0 + (m.GS - 1.0) * m.GW * (solids - z), 1e-9);
  }
  ASSERT_TRUE(s.steady_state);
  const Profile& steady = *s.steady_state;
  for (std::size_t i = 0; i < steady.solids.size(); ++i) {
    EXPECT_NEAR(steady.excess_pore_pressure[i], 0.0, 1e-9);
    EXPECT_NEAR(steady.pore_pressure[i], m.GW * (steady.height - steady.elevation[i]), 1e-9);
  }
  EXPECT_GT(steady.effective_stress.front(), steady.effective_stress.back());
}

}  // namespace
}  // namespace slurox::adaptive
