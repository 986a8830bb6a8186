// The unit of a varied key of a sweep, as docs/case-file.md says what each
// key measures: a key of a section, of an entry of an array, of a material
// or of one of its laws, named as a sweep names it.

#include <gtest/gtest.h>

#include <string>

#include "cli/sweep_units.h"

namespace slurox::cli {
namespace {

TEST(SweepUnits, EachVariedKeyCarriesTheUnitOfWhatItMeasures) {
  Units metric;
  metric.length = "m";
  metric.stress = "kPa";
  metric.time = "day";
  const struct {
    const char* key;
    const char* unit;
  } cases[] = {
      {"material.C", "m/day"},
      {"material.Z1", "kPa"},
      {"material.GW", "kPa/m"},
      {"material.A1", "-"},
      {"layer.H0", "m"},
      {"boundaries.evaporation_rate", "m/day"},
      {"time.max_step", "day"},
      {"crust.b", "1/kPa"},
      {"crust.A2", "-"},
      {"filling[2].rate", "m/day"},
      {"filling.2.begin", "day"},
      {"loads.1.surcharge", "kPa"},
      {"deposit.2.height", "m"},
      {"water.unit_weight", "kPa/m"},
      {"materials.clay.Z", "kPa"},
      {"materials.clay.compressibility.stress_ref", "kPa"},
      {"materials.clay.k_ref", "m/day"},
      {"materials.clay.permeability.conductivity", "m/day"},
      {"materials.clay.preconsolidation", "kPa"},
      {"materials.clay.Cc", "-"},
      {"numerics.elements", "-"},
      {"material.Q", "-"},  // no key of the case file: refused by the sweep's run
  };
  for (const auto& c : cases) EXPECT_EQ(key_unit(metric, c.key), c.unit) << c.key;
  EXPECT_EQ(key_unit(Units{}, "crust.b"), "1/stress unit");
  // A pond's dry mass rate is a mass per time, in the declared mass unit.
  EXPECT_EQ(key_unit(Units{"m", "kPa", "day", "t"}, "filling.1.dry_mass_rate"), "t/day");
  EXPECT_EQ(key_unit(Units{}, "filling.1.dry_mass_rate"), "mass unit/time unit");
}

}  // namespace
}  // namespace slurox::cli
