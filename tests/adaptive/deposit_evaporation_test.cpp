// A deposit of several soils under an evaporating top: two layers of one
// soil named twice run as that soil in one layer, which takes the other
// form of the column model (the one soil's face fluxes, not those of half
// cells in series), so that the two agree as the cells shrink.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "adaptive/scheme.h"
#include "cases.h"

namespace slurox::adaptive {
namespace {

constexpr double kRate = 2.0e-3;  // m/day evaporated

Options plain() {
  Options options;
  options.estimate_error = false;
  return options;
}

Case one_soil(std::int32_t elements) {
  Case c = testing::soft_slurry(elements);
  c.boundaries.top = TopBoundary::Evaporation;
  c.boundaries.evaporation_rate = kRate;
  c.times.output = {30.0, 300.0, 1000.0};
  c.numerics.rtol = 1e-9;
  c.numerics.atol = 1e-12;
  return c;
}

// The slurry's law as two materials, each a 5 m layer placed at E0.
Case two_layers(std::int32_t elements) {
  Case c = one_soil(elements);
  MaterialLaws m;
  m.GS = 2.65;
  m.compressibility.A = 5.0;
  m.compressibility.B = -0.2;
  m.compressibility.Z = 0.1;
  m.permeability.C = 1.0e-5;
  m.permeability.D = 4.0;
  m.ME = 0.5;
  c.water_unit_weight = 9.81;
  c.materials["lower"] = m;
  c.materials["upper"] = m;
  c.deposit = {{"lower", 5.0, DepositLayer::Initial::Placed, std::nullopt},
               {"upper", 5.0, DepositLayer::Initial::Placed, std::nullopt}};
  return c;
}

TEST(DepositEvaporation, TwoLayersOfOneSoilRunAsThatSoil) {
  std::vector<double> differences;
  for (const std::int32_t elements : {50, 100, 200}) {
    const Solution one = solve(one_soil(elements), plain());
    const Solution two = solve(two_layers(elements), plain());
    ASSERT_TRUE(one.succeeded()) << one.message;
    ASSERT_TRUE(two.succeeded()) << two.message;
    ASSERT_EQ(one.outputs.size(), two.outputs.size());
    EXPECT_FALSE(two.steady_state.has_value());
    double largest = 0.0;
    for (std::size_t k = 0; k < one.outputs.size(); ++k) {
      largest = std::max(largest, std::fabs(one.outputs[k].height - two.outputs[k].height));
    }
    differences.push_back(largest);
    // The impervious base passes nothing: the top took all the water the
    // column lost, at least the rate of evaporation over the run.
    const double lost = 10.0 - two.summary.final_height;
    EXPECT_NEAR(two.summary.top_outflow, lost, 1e-9 * 10.0);
    EXPECT_EQ(two.summary.bottom_outflow, 0.0);
    EXPECT_GE(two.summary.top_outflow, kRate * 1000.0 * (1.0 - 1e-6));
    EXPECT_NEAR(two.summary.evaporated, kRate * 1000.0, 1e-9);
  }
  // The two discretisations differ by the square of the cell: halving the
  // cells takes at least half the difference away.
  EXPECT_LT(differences[1], 0.5 * differences[0]);
  EXPECT_LT(differences[2], 0.5 * differences[1]);
  EXPECT_LT(differences[2], 1e-3);
}

}  // namespace
}  // namespace slurox::adaptive
