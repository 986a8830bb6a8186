// The units of a case: declared once in [units], read and written back,
// refused when mistyped or partial, carried into every derived unit, and the
// unit weight of water judged against them.

#include "slurox/units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "slurox/case.hpp"

namespace slurox {
namespace {

const std::string kCase =
    "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4\nGS = 2.65\nGW = 9.81\n"
    "[layer]\nH0 = 10\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
    "[time]\nmax_step = 5.0\noutput = [10.0, 30.0]\n";

std::vector<std::string> problems_of(const std::string& text) {
  try {
    parse_case(text, "case.toml");
  } catch (const CaseError& error) {
    std::vector<std::string> texts;
    for (const CaseProblem& p : error.problems()) texts.push_back(p.text);
    return texts;
  }
  return {};
}

TEST(Units, DeclaredUnitsAreReadWrittenAndChanged) {
  const Case c = parse_case(kCase + "[units]\nlength = \"ft\"\nstress = \"psf\"\ntime = \"day\"\n",
                            "case.toml");
  EXPECT_EQ(c.units, (Units{"ft", "psf", "day"}));
  // The case file of the case gives the same units back, and a change of one
  // keeps the others.
  EXPECT_EQ(parse_case(case_toml(c), "again").units, c.units);
  EXPECT_EQ(with_changes(c, {{"units.time", std::string("year")}}).units,
            (Units{"ft", "psf", "year"}));
  // A mass unit comes back too, and names the pond's masses and densities.
  const Case tonnes = parse_case(
      kCase + "[units]\nlength = \"m\"\nstress = \"kPa\"\ntime = \"day\"\nmass = \"t\"\n",
      "case.toml");
  EXPECT_EQ(tonnes.units, (Units{"m", "kPa", "day", "t"}));
  EXPECT_EQ(parse_case(case_toml(tonnes), "again").units, tonnes.units);
  EXPECT_EQ(unit_of(tonnes.units, Quantity::Mass), "t");
  EXPECT_EQ(unit_of(tonnes.units, Quantity::Density), "t/m3");
  EXPECT_EQ(unit_of(c.units, Quantity::Mass), "mass unit");
  // None declared: consistent units, and no [units] written back.
  const Case plain = parse_case(kCase, "case.toml");
  EXPECT_FALSE(plain.units.declared());
  EXPECT_EQ(case_toml(plain).find("[units]"), std::string::npos);
}

TEST(Units, AMistypedOrPartialDeclarationIsRefused) {
  struct Bad {
    std::string units;
    std::string problem;
  };
  const Bad cases[] = {
      {"length = \"m\"\nstress = \"kpa\"\ntime = \"day\"",
       "case.toml:20:10: [units] stress = \"kpa\": expected one of \"kPa\", \"Pa\", \"MPa\", "
       "\"psf\", \"psi\""},
      {"length = \"m\"\nstress = \"kPa\"",
       "case.toml:18:1: [units] time is missing: [units] declares length, stress and time "
       "together (one of \"s\", \"min\", \"h\", \"day\", \"week\", \"year\")"},
      {"length = 1\nstress = \"kPa\"\ntime = \"s\"",
       "case.toml:19:10: [units] length: expected a text (the unit of lengths, such as \"m\"), "
       "found an integer"},
      {"length = \"m\"\nstress = \"kPa\"\ntime = \"day\"\nmass = \"tonne\"",
       "case.toml:22:8: [units] mass = \"tonne\": expected one of \"t\", \"kg\", \"g\", \"lb\""},
      {"mass = \"t\"",
       "case.toml:19:8: [units] mass = \"t\": a mass unit is declared with length, stress and "
       "time"},
      {"length = \"m\"\nstress = \"kPa\"\ntime = \"day\"\nvolume = \"m3\"",
       "case.toml:22:1: unknown key \"volume\" in [units]: expected length, stress, time, mass"},
  };
  for (const Bad& bad : cases) {
    const std::vector<std::string> problems = problems_of(kCase + "[units]\n" + bad.units + "\n");
    ASSERT_EQ(problems.size(), 1u) << bad.units;
    EXPECT_EQ(problems.front(), bad.problem);
  }
  // A case built in code is judged alike.
  Case c = parse_case(kCase, "case.toml");
  c.units = {"m", "kPa", "days"};
  const std::vector<CaseProblem> problems = check_case(c);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems.front().key, "units.time");
}

// Each documented system, and consistent units: the units of each quantity,
// the derived ones made of the declared ones.
TEST(Units, DerivedUnitsAreMadeOfTheDeclaredOnes) {
  struct System {
    Units units;
    const char* velocity;
    const char* unit_weight;
  };
  const System systems[] = {
      {{"m", "kPa", "day"}, "m/day", "kPa/m"},
      {{"m", "kPa", "year"}, "m/year", "kPa/m"},
      {{"m", "kPa", "s"}, "m/s", "kPa/m"},
      {{"ft", "psf", "day"}, "ft/day", "psf/ft"},
      {{}, "length unit/time unit", "stress unit/length unit"},
  };
  for (const System& s : systems) {
    EXPECT_EQ(unit_of(s.units, Quantity::Velocity), s.velocity);
    EXPECT_EQ(unit_of(s.units, Quantity::UnitWeight), s.unit_weight);
    EXPECT_EQ(unit_of(s.units, Quantity::Dimensionless), "-");
    if (s.units.declared()) {
      EXPECT_NE(units_text(s.units).find(s.velocity), std::string::npos) << s.velocity;
    }
  }
  EXPECT_EQ(with_unit("time", Units{"m", "kPa", "s"}, Quantity::Time), "time (s)");
  EXPECT_NE(units_text({}).find("consistent units"), std::string::npos);
}

// The unit weight of water in the declared units: 9.81 kN/m3, 62.4 pcf. A
// GW of another system is told; a brine's or a slightly different figure
// is not, nor any GW of consistent units.
TEST(Units, AnImplausibleUnitWeightOfWaterIsToldNotRefused) {
  struct Given {
    Units units;
    double GW;
    bool warned;
  };
  const Given cases[] = {
      {{"m", "kPa", "day"}, 9.81, false},
      {{"m", "kPa", "day"}, 10.0, false},
      {{"m", "kPa", "s"}, 62.4, true},
      {{"ft", "psf", "day"}, 62.4, false},
      {{"ft", "psf", "day"}, 9.81, true},
      {{"m", "MPa", "day"}, 0.00981, false},
      {{"m", "Pa", "day"}, 9.81, true},
      {{"cm", "kPa", "s"}, 0.0981, false},
      {{}, 62.4, false},
  };
  for (const Given& g : cases) {
    Case c = parse_case(kCase, "case.toml");
    c.units = g.units;
    c.material.GW = g.GW;
    EXPECT_TRUE(check_case(c).empty());
    const std::vector<std::string> warnings = case_warnings(c);
    EXPECT_EQ(warnings.size(), g.warned ? 1u : 0u) << g.units.length << " " << g.GW;
    if (g.warned) {
      EXPECT_EQ(warnings.front().rfind("[material] GW = ", 0), 0u) << warnings.front();
    }
  }
  // A case of several materials gives the water once, in [water]: its
  // unit weight is the one told, and the unread [material] GW is not.
  Case layered = read_case(std::filesystem::path(SLUROX_EXAMPLES_DIR) /
                           "tailings_on_clay.toml");
  EXPECT_TRUE(case_warnings(layered).empty()) << case_warnings(layered).front();
  layered.water_unit_weight = 62.4;
  ASSERT_EQ(case_warnings(layered).size(), 1u);
  EXPECT_EQ(case_warnings(layered).front().rfind("[water] unit_weight = 62.4", 0), 0u);
  // 62.4 pcf is 9.80 kPa/m: the two figures are one.
  EXPECT_NEAR(water_unit_weight({"ft", "psf", "day"}), 62.4, 0.1);
}

// A continued column looser than its law at zero effective stress is told,
// the loosest point named; E0 as a listing rounds it is not.
TEST(CaseWarnings, AContinuedColumnLooserThanItsLawIsTold) {
  Case c = parse_case(kCase, "case.toml");
  const double E0 = c.material.A1 * std::pow(c.material.Z1, c.material.B1);  // 7.9244659...
  struct Given {
    std::vector<double> void_ratios;
    std::string warning;  // its opening, or empty for none
  };
  const Given cases[] = {
      {{6.0, 7.0, 7.9245}, ""},  // E0 to the four digits of a listing
      {{6.0, 9.5, 8.5},
       "[continuation] profile, pair 2: void ratio 9.5 is above E0 = A1 Z1^B1 = "
       "7.924465962305568, the law's void ratio at zero effective stress (and 1 "
       "other point above it)"},
      {{8.0, 7.0}, "[continuation] profile, pair 1: void ratio 8 is above E0"},
  };
  for (const Given& g : cases) {
    c.profile.clear();
    for (std::size_t i = 0; i < g.void_ratios.size(); ++i) {
      c.profile.push_back({static_cast<double>(i), g.void_ratios[i]});
    }
    ASSERT_TRUE(check_case(c).empty());
    const std::vector<std::string> warnings = case_warnings(c);
    if (g.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings.front().rfind(g.warning, 0), 0u) << warnings.front();
    }
  }
  EXPECT_GT(7.9245, E0);
}

// The density of water in the declared mass and length: 1 t/m3, 1000 kg/m3,
// 62.4 lb/ft3. A pond's water_density of another system is told, as GW is;
// without a mass unit, or without a pond, nothing is judged.
TEST(Units, AnImplausibleDensityOfWaterIsToldNotRefused) {
  const std::string pond =
      "[pond]\narea = [[0.0, 100.0], [20.0, 100.0]]\nperiod = 10.0\nwater_density = ";
  struct Given {
    Units units;
    std::string water_density;
    bool warned;
  };
  const Given cases[] = {
      {{"m", "kPa", "day", "t"}, "1.0", false},
      {{"m", "kPa", "day", "t"}, "1.03", false},
      {{"m", "Pa", "day", "kg"}, "1000.0", false},
      {{"m", "kPa", "day", "kg"}, "1.0", true},
      {{"ft", "psf", "day", "lb"}, "62.4", false},
      {{"ft", "psf", "day", "lb"}, "1.0", true},
      {{"m", "kPa", "day"}, "1000.0", false},
  };
  for (const Given& g : cases) {
    Case c = parse_case(kCase + "[numerics]\nscheme = \"adaptive\"\n" + pond + g.water_density +
                            "\n",
                        "case.toml");
    c.units = g.units;
    if (g.units.stress == "Pa") c.material.GW = 9810.0;
    if (g.units.stress == "psf") c.material.GW = 62.4;
    ASSERT_TRUE(check_case(c).empty()) << check_case(c).front().text;
    const std::vector<std::string> warnings = case_warnings(c);
    ASSERT_EQ(warnings.size(), g.warned ? 1u : 0u) << g.units.mass << " " << g.water_density;
    if (g.warned) {
      EXPECT_EQ(warnings.front().rfind("[pond] water_density = ", 0), 0u) << warnings.front();
      EXPECT_NE(warnings.front().find(unit_of(g.units, Quantity::Density)), std::string::npos);
    }
  }
  EXPECT_NEAR(water_density_of({"ft", "psf", "day", "lb"}), 62.4, 0.05);
  EXPECT_EQ(water_density_of({"m", "kPa", "day"}), 0.0);
}

}  // namespace
}  // namespace slurox
