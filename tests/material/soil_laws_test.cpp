#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "adaptive/soil_laws.h"
#include "material/material_laws.h"

namespace {

using slurox::CompressibilityLaw;
using slurox::PermeabilityLaw;
using slurox::material::Compressibility;
using slurox::material::Permeability;

CompressibilityLaw power_law(double A, double B, double Z) {
  CompressibilityLaw law;
  law.law = CompressibilityLaw::Kind::Power;
  law.A = A;
  law.B = B;
  law.Z = Z;
  return law;
}

CompressibilityLaw log_law() {
  CompressibilityLaw law;
  law.law = CompressibilityLaw::Kind::Log;
  law.Cc = 1.0;
  law.Cr = 0.1;
  law.e_ref = 2.70;
  law.stress_ref = 40.0;
  return law;
}

CompressibilityLaw table_law() {
  CompressibilityLaw law;
  law.law = CompressibilityLaw::Kind::Table;
  law.stress = {0.1, 1.0, 10.0, 100.0};
  law.void_ratio = {8.0, 5.5, 3.6, 2.4};
  return law;
}

PermeabilityLaw permeability(PermeabilityLaw::Kind kind) {
  PermeabilityLaw law;
  law.law = kind;
  law.C = 3.0e-5;
  law.D = 4.5;
  law.Ck = 1.3;
  law.k_ref = 1.728e-3;
  law.e_ref = 4.30;
  law.void_ratio = {2.4, 3.6, 5.5, 8.0};
  law.conductivity = {1e-6, 1e-5, 1e-4, 1e-3};
  return law;
}

// The existing column model's soil: a case of the one-material form must
// keep its digits when it goes through the laws of a named material.
TEST(SoilLaws, PowerLawsGiveTheColumnModelsDigits) {
  slurox::Material m;
  m.A1 = 5.0;
  m.B1 = -0.2;
  m.Z1 = 0.1;
  m.C = 1.0e-5;
  m.D = 4.0;
  m.GS = 2.65;
  m.GW = 9.81;
  const slurox::adaptive::SoilLaws column(m);
  const Compressibility compression(power_law(m.A1, m.B1, m.Z1));
  PermeabilityLaw k_law;
  k_law.C = m.C;
  k_law.D = m.D;
  const Permeability conductivity(k_law);
  EXPECT_EQ(compression.zero_stress_void_ratio(), column.E0());
  for (double s : {0.0, 0.37, 4.0, 91.5, 1234.0}) {
    const double e = column.void_ratio(s);
    EXPECT_EQ(compression.void_ratio(s, 0.0), e) << s;
    EXPECT_EQ(compression.stress(e, 0.0), column.effective_stress(e)) << s;
    const slurox::adaptive::SideState side = column.side(e);
    EXPECT_EQ(compression.stress_slope(e, 0.0), side.stress_slope) << s;
    EXPECT_EQ(conductivity.conductivity(e), side.conductivity) << s;
  }
}

TEST(SoilLaws, PowerLawByZeroStressVoidRatio) {
  CompressibilityLaw law = power_law(5.0, -0.2, 0.0);
  law.e0 = 7.5;
  const Compressibility compression(law);
  EXPECT_NEAR(compression.zero_stress_void_ratio(), 7.5, 1e-12);
  EXPECT_NEAR(compression.void_ratio(0.0, 0.0), 7.5, 1e-12);
  // Z = (e0/A)^(1/B) = 1.5^-5.
  EXPECT_NEAR(compression.stress(5.0, 0.0), 1.0 - std::pow(1.5, -5.0), 1e-12);
}

// Values worked by hand from the laws as written.
TEST(SoilLaws, LogCompressibilityFollowsItsLines) {
  const Compressibility soil(log_law());
  EXPECT_TRUE(soil.remembers());
  EXPECT_NEAR(soil.void_ratio(40.0, 0.0), 2.70, 1e-14);
  EXPECT_NEAR(soil.void_ratio(400.0, 40.0), 1.70, 1e-14);  // one decade on Cc
  // Below the largest stress, one decade on Cr from the virgin line there.
  EXPECT_NEAR(soil.void_ratio(40.0, 400.0), 1.80, 1e-14);
  EXPECT_NEAR(soil.void_ratio(4.0, 400.0), 1.90, 1e-14);
  EXPECT_NEAR(soil.stress(1.80, 400.0), 40.0, 1e-10);
  EXPECT_NEAR(soil.stress(1.60, 400.0), 4000.0 / std::pow(10.0, 0.9), 1e-9);
  // A soil that carried less than s is on the virgin line.
  EXPECT_NEAR(soil.void_ratio(400.0, 100.0), 1.70, 1e-14);
  // No zero-stress state: the void ratio grows without bound.
  EXPECT_TRUE(std::isinf(soil.zero_stress_void_ratio()));
  EXPECT_GT(soil.void_ratio(1e-12, 1e-12), 15.0);
}

TEST(SoilLaws, TablePassesItsPointsAndKeepsItsEndSlopes) {
  const Compressibility soil(table_law());
  const double stress[] = {0.1, 1.0, 10.0, 100.0};
  const double e[] = {8.0, 5.5, 3.6, 2.4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(soil.void_ratio(stress[i], 0.0), e[i], 1e-14) << i;
    EXPECT_NEAR(soil.stress(e[i], 0.0), stress[i], 1e-12 * stress[i]) << i;
  }
  // Linear in log10 s: the geometric mean of two stresses has the mean e.
  EXPECT_NEAR(soil.void_ratio(std::sqrt(10.0), 0.0), 0.5 * (5.5 + 3.6), 1e-14);
  // Beyond the ends the end segments go on: 1.2 a decade above 100,
  // 2.5 a decade below 0.1.
  EXPECT_NEAR(soil.void_ratio(1000.0, 0.0), 1.2, 1e-13);
  EXPECT_NEAR(soil.void_ratio(0.01, 0.0), 10.5, 1e-13);
  EXPECT_NEAR(soil.stress(1.2, 0.0), 1000.0, 1e-9);
  EXPECT_NEAR(soil.stress(10.5, 0.0), 0.01, 1e-15);
  EXPECT_TRUE(std::isinf(soil.zero_stress_void_ratio()));
}

TEST(SoilLaws, ConductivitiesWorkedByHand) {
  const Permeability power(permeability(PermeabilityLaw::Kind::Power));
  const Permeability carrier(permeability(PermeabilityLaw::Kind::Carrier));
  const Permeability log(permeability(PermeabilityLaw::Kind::Log));
  const Permeability table(permeability(PermeabilityLaw::Kind::Table));
  EXPECT_NEAR(power.conductivity(4.0), 3.0e-5 * 512.0, 1e-15);  // 4^4.5 = 512
  EXPECT_NEAR(carrier.conductivity(4.0), 3.0e-5 * 512.0 / 5.0, 1e-15);
  EXPECT_NEAR(log.conductivity(4.30), 1.728e-3, 1e-18);
  EXPECT_NEAR(log.conductivity(4.30 - 1.3), 1.728e-4, 1e-18);  // a decade for each Ck
  EXPECT_NEAR(table.conductivity(3.6), 1e-5, 1e-19);
  EXPECT_NEAR(table.conductivity(0.5 * (3.6 + 5.5)), std::sqrt(1e-5 * 1e-4), 1e-18);
  // Beyond the table, the end segment's decade per 2.5 of e goes on.
  EXPECT_NEAR(table.conductivity(10.5), 1e-2, 1e-16);
  EXPECT_NEAR(table.conductivity(1.2), 1e-7, 1e-20);
}

// Every law's s(e) inverts its e(s), on both branches of the log law and
// beyond the ends of a table.
TEST(SoilLaws, StressInvertsVoidRatio) {
  struct Case {
    std::string name;
    CompressibilityLaw law;
    double largest;
  };
  const Case cases[] = {
      {"power", power_law(2.2, -0.12, 2.0), 0.0},
      {"log, normally consolidated", log_law(), 0.0},
      {"log, overconsolidated", log_law(), 200.52773},
      {"table", table_law(), 0.0},
  };
  for (const Case& c : cases) {
    const Compressibility soil(c.law);
    for (double s : {0.003, 0.1, 0.7, 5.0, 40.0, 150.0, 440.0, 2000.0}) {
      const double e = soil.void_ratio(s, c.largest);
      EXPECT_NEAR(soil.stress(e, c.largest), s, 1e-11 * s) << c.name << " at " << s;
    }
  }
}

// Each slope, as a law gives it with its value from one evaluation, against
// a central difference of the value asked for alone, and that value the one
// given with the slope to the last bit; inside the segments (a table's slope
// is not continuous at its points).
TEST(SoilLaws, SlopesAreTheDerivatives) {
  struct Pair {
    double value, slope;
  };
  struct Case {
    std::string name;
    std::function<double(double)> value;
    std::function<Pair(double)> with_slope;
    std::vector<double> at;
  };
  const Compressibility power(power_law(2.2, -0.12, 2.0));
  const Compressibility log(log_law());
  const Compressibility table(table_law());
  const Permeability k_power(permeability(PermeabilityLaw::Kind::Power));
  const Permeability k_carrier(permeability(PermeabilityLaw::Kind::Carrier));
  const Permeability k_log(permeability(PermeabilityLaw::Kind::Log));
  const Permeability k_table(permeability(PermeabilityLaw::Kind::Table));
  constexpr double p = 200.52773;
  const auto stress_of = [](const Compressibility& law, double largest) {
    return [&law, largest](double e) {
      const auto both = law.stress_and_slope(e, largest);
      return Pair{both.stress, both.slope};
    };
  };
  const auto conductivity_of = [](const Permeability& law) {
    return [&law](double e) {
      const auto both = law.conductivity_and_slope(e);
      return Pair{both.conductivity, both.slope};
    };
  };
  const Case cases[] = {
      {"power s(e)", [&](double e) { return power.stress(e, 0.0); }, stress_of(power, 0.0),
       {1.2, 1.9, 2.05}},
      {"log s(e) virgin", [&](double e) { return log.stress(e, p); }, stress_of(log, p),
       {1.2, 1.8}},
      {"log s(e) unloading", [&](double e) { return log.stress(e, p); }, stress_of(log, p),
       {2.05, 2.2}},
      {"table s(e)", [&](double e) { return table.stress(e, 0.0); }, stress_of(table, 0.0),
       {1.0, 3.0, 4.4, 7.0, 9.0}},
      {"power k(e)", [&](double e) { return k_power.conductivity(e); }, conductivity_of(k_power),
       {0.5, 3.0, 7.0}},
      {"carrier k(e)", [&](double e) { return k_carrier.conductivity(e); },
       conductivity_of(k_carrier), {0.5, 3.0, 7.0}},
      {"log k(e)", [&](double e) { return k_log.conductivity(e); }, conductivity_of(k_log),
       {1.0, 4.3, 7.0}},
      {"table k(e)", [&](double e) { return k_table.conductivity(e); }, conductivity_of(k_table),
       {1.0, 3.0, 4.4, 7.0, 9.0}},
  };
  for (const Case& c : cases) {
    for (double e : c.at) {
      const double h = 1e-6;
      const double difference = (c.value(e + h) - c.value(e - h)) / (2.0 * h);
      const Pair both = c.with_slope(e);
      EXPECT_EQ(both.value, c.value(e)) << c.name << " at " << e;
      EXPECT_NEAR(both.slope, difference, 1e-6 * std::fabs(difference)) << c.name << " at " << e;
    }
  }
}

}  // namespace
