// The deposit's layers at the start and at rest under a load, against the
// laws worked by hand (solids as heavy as water carry a uniform stress) and
// against the closed-form integrals of the power and the log laws.

#include "material/deposit_start.h"

#include "common/soils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using slurox::Case;
using slurox::CompressibilityLaw;
using slurox::DepositLayer;
using slurox::MaterialLaws;
using slurox::PermeabilityLaw;

Case deposit_of(const MaterialLaws& m, double height, double surcharge) {
  Case c;
  c.water_unit_weight = 9.81;
  c.materials["soil"] = m;
  c.deposit.push_back({"soil", height, DepositLayer::Initial::Equilibrium, std::nullopt});
  c.boundaries.surcharge = surcharge;
  return c;
}

// The closed-form height of a layer at rest between two stresses.
double log_height(double top, double bottom, double w) {
  const auto primitive = [](double s) {
    return 3.70 * s - (s * std::log(s / 40.0) - s) / std::numbers::ln10;
  };
  return (primitive(bottom) - primitive(top)) / w;
}
double power_height(double top, double bottom, double w) {
  const auto primitive = [](double s) { return s + 2.2 * std::pow(s + 2.0, 0.88) / 0.88; };
  return (primitive(bottom) - primitive(top)) / w;
}

// A layer of weightless solids under 40 and then 440: e = 2.70 at the start
// (on the virgin line, or 0.1 log10(p/40) above it below a preconsolidation
// p) and 2.70 - log10(11) at the end.
TEST(Deposit, WeightlessLayerFollowsItsLinesByHand) {
  const double e_end = 2.70 - std::log10(11.0);
  struct Row {
    std::string name;
    std::optional<double> preconsolidation;
    double e_start;
  };
  const double p = 200.52773;
  const Row rows[] = {
      {"normally consolidated", std::nullopt, 2.70},
      {"overconsolidated", p, 2.70 - std::log10(p / 40.0) + 0.1 * std::log10(p / 40.0)},
  };
  for (const Row& row : rows) {
    MaterialLaws m = slurox::test::marine_soil(1.0);
    m.preconsolidation = row.preconsolidation;
    const Case c = deposit_of(m, 10.0, 40.0);
    const auto starts = slurox::material::deposit_start(c);
    EXPECT_NEAR(starts[0].solids, 10.0 / (1.0 + row.e_start), 1e-12) << row.name;
    const auto rest = slurox::material::deposit_at_rest(c, starts, 440.0);
    EXPECT_NEAR(rest[0].height, 10.0 * (1.0 + e_end) / (1.0 + row.e_start), 1e-12) << row.name;
    // Unloaded to 10, the soil swells along Cr from the largest stress it
    // carried.
    const double largest = row.preconsolidation.value_or(40.0);
    const double e_swollen = 2.70 - std::log10(largest / 40.0) + 0.1 * std::log10(largest / 10.0);
    const auto swollen = slurox::material::deposit_at_rest(c, starts, 10.0);
    EXPECT_NEAR(swollen[0].height, 10.0 * (1.0 + e_swollen) / (1.0 + row.e_start), 1e-12)
        << row.name;
  }
}

// A 10 m layer of GS 2.78 in equilibrium under 40, at rest under 440: its
// heights are the closed-form integrals of the virgin line between the
// stresses at its top and bottom.
TEST(Deposit, HeavyLayerAgainstTheIntegralOfTheVirginLine) {
  const Case c = deposit_of(slurox::test::marine_soil(2.78), 10.0, 40.0);
  const double w = 1.78 * 9.81;
  const auto starts = slurox::material::deposit_start(c);
  EXPECT_NEAR(log_height(40.0, starts[0].bottom_stress, w), 10.0, 1e-9);
  EXPECT_NEAR(starts[0].solids * w, starts[0].bottom_stress - 40.0, 1e-9);
  const auto rest = slurox::material::deposit_at_rest(c, starts, 440.0);
  EXPECT_NEAR(rest[0].bottom_stress, 440.0 + (starts[0].bottom_stress - 40.0), 1e-9);
  EXPECT_NEAR(rest[0].height, log_height(440.0, rest[0].bottom_stress, w), 1e-9);
}

// Two layers, a power-law clay below a log-law marine soil: the stress is
// continuous at the interface, and each layer's height is the integral of
// its own law.
TEST(Deposit, TwoLayersEachAtRestOnItsOwnLaw) {
  Case c = deposit_of(slurox::test::marine_soil(2.78), 3.0, 40.0);
  c.materials["clay"] = slurox::test::foundation_clay();
  c.deposit.insert(c.deposit.begin(),
                   DepositLayer{"clay", 4.0, DepositLayer::Initial::Equilibrium, std::nullopt});
  const auto starts = slurox::material::deposit_start(c);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].top_stress, starts[1].bottom_stress);
  EXPECT_NEAR(power_height(starts[0].top_stress, starts[0].bottom_stress, 1.70 * 9.81), 4.0, 1e-9);
  EXPECT_NEAR(log_height(40.0, starts[1].bottom_stress, 1.78 * 9.81), 3.0, 1e-9);
  const auto rest = slurox::material::deposit_at_rest(c, starts, 100.0);
  EXPECT_EQ(rest[0].top_stress, rest[1].bottom_stress);
  const double h_clay = power_height(rest[0].top_stress, rest[0].bottom_stress, 1.70 * 9.81);
  const double h_marine = log_height(100.0, rest[1].bottom_stress, 1.78 * 9.81);
  EXPECT_NEAR(rest[0].height, h_clay, 1e-6 * h_clay);
  EXPECT_NEAR(rest[1].height, h_marine, 1e-6 * h_marine);
  EXPECT_LT(rest[0].height + rest[1].height, 7.0);  // the load settled both
}

// A placed slurry keeps its solids; at rest its stresses are those of its
// weight, and it carried none before.
TEST(Deposit, PlacedLayerAtRestUnderItsOwnWeight) {
  MaterialLaws m = slurox::test::foundation_clay();
  m.permeability.law = PermeabilityLaw::Kind::Power;
  Case c = deposit_of(m, 5.0, 0.0);
  c.deposit[0].initial = DepositLayer::Initial::Placed;
  c.deposit[0].void_ratio = 1.9;
  const auto starts = slurox::material::deposit_start(c);
  EXPECT_NEAR(starts[0].solids, 5.0 / 2.9, 1e-14);
  const double w = 1.70 * 9.81;
  const auto rest = slurox::material::deposit_at_rest(c, starts, 0.0);
  EXPECT_NEAR(rest[0].height, power_height(0.0, w * 5.0 / 2.9, w), 1e-9);
}

}  // namespace
