// A surcharge on a column being filled: the load acts on the surface the
// fill has reached, each stage's soil placed under it. Against the closed
// form of the final column at rest under the load, the water balance at
// every step, and the column filled free of load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "adaptive/scheme.h"
#include "cases.h"
#include "common/soils.h"

namespace slurox::adaptive {
namespace {

using testing::E0_of;

Options plain() {
  Options options;
  options.estimate_error = false;
  return options;
}

// 2 m of the soft slurry, 4 m more at E0 placed over 200 days, under q.
Case filled_under(double q, std::int32_t elements = 400) {
  Case c = testing::soft_slurry(elements);
  c.layer.H0 = 2.0;
  c.boundaries.surcharge = q;
  c.filling = {{FillingStage::Kind::Rate, 0.0, 200.0, 0.02, 0.0, "", std::nullopt}};
  c.times.output = {50.0, 100.0, 200.0, 400.0};
  c.numerics.rtol = 1e-8;
  c.numerics.atol = 1e-10;
  return c;
}

// The column of solids Hs at rest on an impervious base under q: the stress
// grows by the buoyant weight g of the solids above, so its height is
// the integral of (1 + A (s + Z)^B) ds / g from q to q + g Hs.
double height_at_rest(const Material& m, double solids, double q) {
  const double g = (m.GS - 1.0) * m.GW;
  const double p = m.B1 + 1.0;
  return solids + m.A1 / (g * p) *
                      (std::pow(q + g * solids + m.Z1, p) - std::pow(q + m.Z1, p));
}

TEST(FillingSurcharge, TheLoadRidesOnTheSurfaceTheFillHasReached) {
  const double q = 10.0;
  Case c = filled_under(q);
  c.times.output.push_back(1.0e6);
  const Solution s = solve(c, plain());
  ASSERT_TRUE(s.succeeded()) << s.message;

  // At every output the surface carries the load: the fill's top face is at it.
  for (const Profile& p : s.outputs) {
    EXPECT_NEAR(p.faces.effective_stress.back(), q, 1e-12 * q) << "t = " << p.time;
  }
  // Every step: what the column lost is what left it.
  const double E0 = E0_of(c.material);
  double worst = 0.0;
  for (const HistoryRow& row : s.history) {
    const double lost = c.layer.H0 + row.placed_height - row.height;
    worst = std::max(worst, std::fabs(lost - row.top_outflow - row.bottom_outflow));
  }
  // At its end the whole column is at rest under the load (found to 6e-8 m
  // of its 3.4 m settlement on 400 cells).
  const double solids = (c.layer.H0 + 0.02 * 200.0) / (1.0 + E0);
  ASSERT_EQ(s.summary.ending, Ending::SteadyState);
  const double expected = height_at_rest(c.material, solids, q);
  const double settlement = c.layer.H0 + 4.0 - expected;
  ASSERT_GT(settlement, 1.0);
  EXPECT_NEAR(s.summary.final_height, expected, 1e-6 * settlement);
  EXPECT_LT(worst, 1e-12 * settlement);
}

// The load settles the column filled under it faster than one filled free of
// load, and a vanishing load gives the column free of load.
TEST(FillingSurcharge, MoreLoadMoreSettlementAndNoneInTheLimit) {
  const Solution loaded = solve(filled_under(10.0, 200), plain());
  const Solution free = solve(filled_under(0.0, 200), plain());
  const Solution tiny = solve(filled_under(1e-9, 200), plain());
  for (const Solution* s : {&loaded, &free, &tiny}) ASSERT_TRUE(s->succeeded()) << s->message;
  ASSERT_EQ(loaded.outputs.size(), free.outputs.size());
  ASSERT_EQ(tiny.outputs.size(), free.outputs.size());
  for (std::size_t k = 1; k < free.outputs.size(); ++k) {
    EXPECT_LT(loaded.outputs[k].height, free.outputs[k].height - 0.05) << k;
    EXPECT_NEAR(tiny.outputs[k].height, free.outputs[k].height, 1e-6) << k;
  }
}

// A deposit filled under a load: tailings placed on a clay foundation at rest
// under it. Each layer ends at rest under the load and the layers above it,
// by the closed form of its power law.
TEST(FillingSurcharge, ADepositFilledUnderALoadEndsAtRestUnderIt) {
  const double q = 20.0, GW = 9.81;
  Case c;
  c.water_unit_weight = GW;
  c.materials["clay"] = test::foundation_clay();
  MaterialLaws tailings;
  tailings.GS = 2.65;
  tailings.compressibility.A = 5.0;
  tailings.compressibility.B = -0.2;
  tailings.compressibility.Z = 0.1;
  tailings.permeability.C = 1.0e-5;
  tailings.permeability.D = 4.0;
  c.materials["tailings"] = tailings;
  c.deposit = {{"clay", 3.0, DepositLayer::Initial::Equilibrium, std::nullopt}};
  c.boundaries.top = TopBoundary::Surcharge;
  c.boundaries.surcharge = q;
  c.boundaries.bottom = BottomBoundary::Impervious;
  c.filling = {{FillingStage::Kind::Rate, 0.0, 200.0, 0.02, 0.0, "tailings", std::nullopt}};
  c.times.max_step = 50.0;
  c.times.output = {100.0, 200.0, 1.0e6};
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = 400;
  c.numerics.rtol = 1e-8;
  c.numerics.atol = 1e-10;
  const Solution s = solve(c, plain());
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_EQ(s.summary.ending, Ending::SteadyState);
  for (const Profile& p : s.outputs) {
    EXPECT_NEAR(p.faces.effective_stress.back(), q, 1e-12 * q) << "t = " << p.time;
  }
  double worst = 0.0;
  for (const HistoryRow& row : s.history) {
    const double lost = 3.0 + row.placed_height - row.height;
    worst = std::max(worst, std::fabs(lost - row.top_outflow - row.bottom_outflow));
  }
  // The solids of each layer, told by the specific gravity of its cells.
  const Profile& end = s.outputs.back();
  double clay = 0.0, placed = 0.0;
  for (std::size_t i = 0; i < end.solids.size(); ++i) {
    (end.specific_gravity[i] == 2.70 ? clay : placed) += end.solids[i];
  }
  EXPECT_NEAR(placed, 4.0 / (1.0 + 5.0 * std::pow(0.1, -0.2)), 1e-12);
  const Material t{5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, GW};
  const Material f{2.2, -0.12, 2.0, 3.0e-5, 4.5, 2.70, GW};
  const double below_tailings = q + (t.GS - 1.0) * GW * placed;
  const double expected =
      height_at_rest(t, placed, q) + height_at_rest(f, clay, below_tailings);
  const double settlement = 3.0 + 4.0 - expected;
  ASSERT_GT(settlement, 1.0);
  EXPECT_NEAR(s.summary.final_height, expected, 1e-6 * settlement);
  EXPECT_LT(worst, 1e-12 * settlement);
}

}  // namespace
}  // namespace slurox::adaptive
