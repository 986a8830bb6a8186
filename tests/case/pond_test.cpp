// A pond: its basin's volumes against the trapezoids of its area table, its
// stages by the dry tonne read, written back and refused with their keys,
// the dry mass they place, and the run of one in a basin of constant area
// against the same schedule given by rate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "adaptive/soil_laws.h"
#include "pond/basin.h"
#include "pond/periods.h"
#include "pond/pond_filling.h"
#include "slurox/case.hpp"
#include "slurox/run_options.hpp"

namespace slurox {
namespace {

// A pond that starts empty on the adaptive scheme, one key a line: rows add
// the [pond] section and the stages.
std::string pond_case(const std::string& pond, const std::string& stages) {
  return "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\n"
         "GW = 9.81\n[layer]\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\n"
         "bottom = \"impervious\"\n[time]\nmax_step = 5.0\noutput = [50.0, 200.0, 400.0]\n"
         "[numerics]\nscheme = \"adaptive\"\nelements = 200\n" +
         pond + stages;
}

Case test_case_without_pond() {
  Case c = parse_case(pond_case("", "[[filling]]\nbegin = 0.0\nend = 100.0\nrate = 0.01\n"),
                      "plain.toml");
  return c;
}

const std::string kWideningPond =
    "[pond]\narea = [[0.0, 100.0], [2.0, 100.0], [10.0, 300.0], [20.0, 500.0]]\ncrest = 22.0\n"
    "period = 30.0\nwater_density = 1.0\n";
const std::string kTwoStages =
    "[[filling]]\nbegin = 0.0\nend = 150.0\ndry_mass_rate = 2.0\nsolids_content = 0.4\n"
    "[[filling]]\nbegin = 150.0\nend = 200.0\n"
    "[[filling]]\nbegin = 200.0\nend = 300.0\ndry_mass_rate = 3.5\nsolids_content = 0.35\n";

TEST(PondBasin, VolumesAreTheTrapezoidsOfTheTable) {
  // A(z) = 100 + 20 z from 0 to 10, then 300 + 50 (z - 10): V(z) = 100 z + 10 z^2 below 10.
  const pond::Basin basin({{0.0, 100.0}, {10.0, 300.0}, {12.0, 400.0}});
  for (double z : {0.0, 0.5, 3.0, 9.99, 10.0}) {
    EXPECT_NEAR(basin.volume_below(z), 100.0 * z + 10.0 * z * z, 1e-12 * (1.0 + 100.0 * z));
    EXPECT_NEAR(basin.area_at(z), 100.0 + 20.0 * z, 1e-12 * 300.0);
  }
  EXPECT_NEAR(basin.volume_below(11.0), 2000.0 + 300.0 + 25.0, 1e-9);
  for (double z : {0.0, 1e-9, 2.5, 10.0, 11.3, 12.0}) {
    EXPECT_NEAR(basin.elevation_of(basin.volume_below(z)), z, 1e-12 * (1.0 + z));
  }
}

TEST(PondCase, IsReadWrittenBackAndChangedByName) {
  const Case c = parse_case(pond_case(kWideningPond, kTwoStages), "pond.toml");
  ASSERT_TRUE(c.pond);
  ASSERT_EQ(c.pond->area.size(), 4u);
  EXPECT_EQ(c.pond->area[2], (AreaPoint{10.0, 300.0}));
  EXPECT_EQ(c.pond->crest, 22.0);
  EXPECT_EQ(c.pond->period, 30.0);
  ASSERT_EQ(c.filling.size(), 3u);
  EXPECT_EQ(c.filling[0].kind, FillingStage::Kind::DryMass);
  EXPECT_EQ(c.filling[0].dry_mass_rate, 2.0);
  EXPECT_EQ(c.filling[2].solids_content, 0.35);
  EXPECT_EQ(parse_case(case_toml(c), "again.toml"), c);
  EXPECT_EQ(with_changes(c, {}), c);
  const Case changed = with_changes(c, {{"filling[3].dry_mass_rate", 4.0}, {"pond.period", 10.0}});
  EXPECT_EQ(changed.filling[2].dry_mass_rate, 4.0);
  EXPECT_EQ(changed.pond->period, 10.0);
}

// The rate pieces place, in the basin at E0, the volume of the solids the
// mass rate gives: their dry mass is its integral.
TEST(PondFilling, RatePiecesPlaceTheIntegralOfTheMassRate) {
  const Case c = parse_case(pond_case(kWideningPond, kTwoStages), "pond.toml");
  const Case pieces = pond::as_rate_stages(c);
  const pond::Basin basin(c.pond->area);
  const double E0 = adaptive::SoilLaws(c.material).E0();
  const double density = c.material.GS * c.pond->water_density;
  ASSERT_GT(pieces.filling.size(), c.filling.size());  // the widening basin is followed
  double top = 0.0;
  double mass = 0.0;
  for (const FillingStage& s : pieces.filling) {
    ASSERT_NE(s.kind, FillingStage::Kind::DryMass);
    if (s.kind != FillingStage::Kind::Rate) continue;
    const double next = top + s.rate * (s.end - s.begin);
    mass += (basin.volume_below(next) - basin.volume_below(top)) * density / (1.0 + E0);
    top = next;
    // Its mass is that of the schedule up to the piece's end.
    const double expected = 2.0 * std::min(s.end, 150.0) + 3.5 * std::max(s.end - 200.0, 0.0);
    EXPECT_NEAR(mass, expected, 1e-12 * expected) << "piece ending at " << s.end;
  }
  EXPECT_DOUBLE_EQ(mass, 2.0 * 150.0 + 3.5 * 100.0);
  EXPECT_NEAR(pond::dry_mass_placed(c, 250.0), 2.0 * 150.0 + 3.5 * 50.0, 1e-12 * 475.0);
}

// In a basin of constant area the dry tonne is a height rate: dry_mass_rate
// (1 + E0) / (GS rho_w A). Both schedules give the same run.
TEST(PondFilling, ConstantAreaRunsAsTheScheduleByRate) {
  const std::string pond = "[pond]\narea = [[0.0, 250.0], [20.0, 250.0]]\nperiod = 30.0\n";
  const Case by_mass = parse_case(
      pond_case(pond, "[[filling]]\nbegin = 0.0\nend = 300.0\ndry_mass_rate = 1.5\n"
                      "solids_content = 0.4\n"),
      "by_mass.toml");
  Case by_rate = by_mass;
  by_rate.pond.reset();
  const double E0 = 5.0 * std::pow(0.1, -0.2);
  by_rate.filling = {{FillingStage::Kind::Rate, 0.0, 300.0, 1.5 * (1.0 + E0) / (2.65 * 250.0), 0.0}};
  ASSERT_TRUE(check_case(by_rate).empty());
  const Result a = run(by_mass);
  const Result b = run(by_rate);
  ASSERT_EQ(a.outputs.size(), b.outputs.size());
  ASSERT_GE(a.outputs.size(), 3u);
  for (std::size_t k = 0; k < a.outputs.size(); ++k) {
    ASSERT_EQ(a.outputs[k].elevation.size(), b.outputs[k].elevation.size());
    EXPECT_EQ(a.outputs[k].time, b.outputs[k].time);
    for (std::size_t i = 0; i < a.outputs[k].elevation.size(); ++i) {
      EXPECT_NEAR(a.outputs[k].elevation[i], b.outputs[k].elevation[i], 1e-9);
      EXPECT_NEAR(a.outputs[k].void_ratio[i], b.outputs[k].void_ratio[i], 1e-9);
    }
  }
  EXPECT_GT(a.outputs.back().elevation.front(), 0.1);  // soil was placed
}

// A widening basin runs to its last output, its surface below that of the
// fill placed unsettled and above the soil's solids alone.
TEST(PondFilling, WideningBasinRunsBelowItsUnsettledFill) {
  const Case c = parse_case(pond_case(kWideningPond, kTwoStages), "pond.toml");
  const Result r = run(c);
  ASSERT_EQ(r.summary.ending, RunEnding::LastOutputTime) << r.message;
  const double surface = r.outputs.back().elevation.front();
  EXPECT_LT(surface, pond::unsettled_top(c));
  EXPECT_GT(surface, r.summary.solids_height);
  // Every period's dry mass is the integral of the mass rate, where the basin
  // widens too.
  ASSERT_FALSE(r.periods.empty());
  for (const PeriodRow& p : r.periods) {
    const double mass = 2.0 * std::min(p.time, 150.0) +
                        3.5 * std::clamp(p.time - 200.0, 0.0, 100.0);
    EXPECT_NEAR(p.dry_mass, mass, 1e-12 * mass) << "period ending at " << p.time;
    EXPECT_LT(p.surface, 22.0);
  }
}

// The periods table: a row per period, the last at the run's end; the dry
// mass stored is the integral of the mass rate, the volumes of the periods
// add up to the run's outflows over the plan area, and a deposit no looser
// than E0 is no lighter than the solids at E0.
TEST(PondPeriods, FollowTheRunAndTheMassRate) {
  const std::string pond =
      "[pond]\narea = [[0.0, 250.0], [30.0, 250.0]]\ncrest = 25.0\nperiod = 30.0\n";
  const Case c = parse_case(
      pond_case(pond, "[[filling]]\nbegin = 0.0\nend = 300.0\ndry_mass_rate = 1.5\n"
                      "solids_content = 0.4\n"),
      "pond.toml");
  const Result r = run(c);
  ASSERT_EQ(r.summary.ending, RunEnding::LastOutputTime) << r.message;
  ASSERT_EQ(r.periods.size(), 14u);  // 13 periods of 30, then the end at 400
  const double E0 = 5.0 * std::pow(0.1, -0.2);
  const double loosest = 2.65 / (1.0 + E0);
  double top = 0.0, base = 0.0;
  for (std::size_t k = 0; k < r.periods.size(); ++k) {
    const PeriodRow& p = r.periods[k];
    EXPECT_DOUBLE_EQ(p.time, k + 1 < r.periods.size() ? 30.0 * (k + 1) : 400.0);
    const double mass = 1.5 * std::min(p.time, 300.0);
    EXPECT_NEAR(p.dry_mass, mass, 1e-12 * mass);
    EXPECT_GE(p.dry_density, loosest * (1.0 - 1e-9)) << "period " << k + 1;
    EXPECT_LE(p.dry_density, 2.65 / (1.0 + c.layer.ME));
    ASSERT_TRUE(p.storage_left);
    EXPECT_NEAR(*p.storage_left, 250.0 * (25.0 - p.surface), 1e-9);
    EXPECT_GE(p.expelled_top, 0.0);
    top += p.expelled_top;
    base += p.expelled_base;
  }
  EXPECT_NEAR(r.periods.back().surface, r.history.back().height, 1e-12);
  EXPECT_NEAR(top, 250.0 * r.history.back().top_outflow, 1e-9 * (1.0 + top));
  EXPECT_EQ(base, 0.0);  // an impervious base
  EXPECT_GT(top, 0.0);
  EXPECT_TRUE(run(test_case_without_pond()).periods.empty());
}

struct Refusal {
  const char* what;
  std::string pond;
  std::string stages;
  std::string key;     // of the first problem
  std::string phrase;  // in its text
};

class PondRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PondRefusal, IsPlacedAtItsKey) {
  const Refusal& r = GetParam();
  try {
    parse_case(pond_case(r.pond, r.stages), "pond.toml");
    FAIL() << r.what << ": the case was taken";
  } catch (const CaseError& error) {
    ASSERT_FALSE(error.problems().empty());
    EXPECT_EQ(error.problems()[0].key, r.key) << r.what << ": " << error.what();
    EXPECT_NE(std::string(error.what()).find(r.phrase), std::string::npos)
        << r.what << ": " << error.what();
  }
}

const std::string kStage =
    "[[filling]]\nbegin = 0.0\nend = 100.0\ndry_mass_rate = 1.0\nsolids_content = 0.4\n";
const std::string kPeriod = "period = 30.0\n";

INSTANTIATE_TEST_SUITE_P(
    Table, PondRefusal,
    ::testing::Values(
        Refusal{"an area table not rising in elevation",
                "[pond]\narea = [[0.0, 100.0], [5.0, 120.0], [5.0, 150.0]]\n" + kPeriod, kStage,
                "pond.area[3].elevation", "the table rises in elevation"},
        Refusal{"a negative area", "[pond]\narea = [[0.0, 100.0], [5.0, -120.0]]\n" + kPeriod,
                kStage, "pond.area[2].area", "is not > 0"},
        Refusal{"a single point", "[pond]\narea = [[0.0, 100.0]]\n" + kPeriod, kStage,
                "pond.area", "2 or more"},
        Refusal{"a solids content of 1 or more",
                "[pond]\narea = [[0.0, 100.0], [9.0, 120.0]]\n" + kPeriod,
                "[[filling]]\nbegin = 0.0\nend = 100.0\ndry_mass_rate = 1.0\n"
                "solids_content = 1.2\n",
                "filling[1].solids_content", "(0, 1)"},
        Refusal{"a solids content of 0",
                "[pond]\narea = [[0.0, 100.0], [9.0, 120.0]]\n" + kPeriod,
                "[[filling]]\nbegin = 0.0\nend = 100.0\ndry_mass_rate = 1.0\n"
                "solids_content = 0.0\n",
                "filling[1].solids_content", "out of range"},
        Refusal{"a stage by the tonne without a basin", "", kStage, "filling[1].dry_mass_rate",
                "[pond] area"},
        Refusal{"a fill above the table", "[pond]\narea = [[0.0, 1.0], [1.0, 1.0]]\n" + kPeriod,
                kStage, "pond.area", "above the table"},
        Refusal{"a material named for the stage",
                "[pond]\narea = [[0.0, 100.0], [9.0, 120.0]]\n" + kPeriod, kStage +
                "material = \"tailings\"\n", "filling[1].material", "none by name"},
        Refusal{"a slurry given twice", "[pond]\narea = [[0.0, 100.0], [9.0, 120.0]]\n" + kPeriod,
                kStage + "void_ratio = 4.0\n", "filling[1].void_ratio", "not both"},
        Refusal{"a slurry not given", "[pond]\narea = [[0.0, 100.0], [9.0, 120.0]]\n" + kPeriod,
                "[[filling]]\nbegin = 0.0\nend = 100.0\ndry_mass_rate = 1.0\n",
                "filling[1].solids_content", "solids_content"},
        Refusal{"no period", "[pond]\narea = [[0.0, 100.0], [9.0, 120.0]]\n", kStage,
                "pond.period", "period"}));

TEST(PondRefusal, LegacySchemeGivesItsReason) {
  Case c = parse_case(pond_case("[pond]\narea = [[0.0, 100.0], [9.0, 120.0]]\n" + kPeriod, kStage),
                      "pond.toml");
  c.numerics.scheme = Scheme::Legacy;
  const std::vector<CaseProblem> problems = check_case(c);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].key, "pond");
  EXPECT_NE(problems[0].text.find("adaptive scheme"), std::string::npos) << problems[0].text;
}

}  // namespace
}  // namespace slurox

namespace slurox {
namespace {

// A pond of [materials]: a floor of clay, then tailings of GS 2.4 (not the
// 2.65 of the one-material cases above) by the tonne, first as a slurry
// looser than their E0 = 5 0.1^-0.2 = 7.9245, then a denser one.
std::string materials_pond(const std::string& first_slurry, const std::string& second_slurry) {
  return "[water]\nunit_weight = 9.81\n"
         "[materials.tailings]\nGS = 2.4\n"
         "compressibility = { law = \"power\", A = 5.0, B = -0.2, Z = 0.1 }\n"
         "permeability = { law = \"power\", C = 1.0e-5, D = 4.0 }\n"
         "[materials.clay]\nGS = 2.7\n"
         "compressibility = { law = \"power\", A = 2.2, B = -0.12, Z = 2.0 }\n"
         "permeability = { law = \"power\", C = 3.0e-5, D = 4.5 }\n"
         "[[deposit]]\nmaterial = \"clay\"\nheight = 0.5\ninitial = \"placed\"\n"
         "[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
         "[time]\nmax_step = 5.0\noutput = [100.0, 200.0, 260.0]\n"
         "[numerics]\nscheme = \"adaptive\"\nelements = 200\n"
         "[pond]\narea = [[0.0, 100.0], [2.0, 100.0], [10.0, 300.0]]\nperiod = 30.0\n"
         "water_density = 1.0\n"
         "[[filling]]\nbegin = 0.0\nend = 100.0\ndry_mass_rate = 2.0\nmaterial = \"tailings\"\n" +
         first_slurry +
         "[[filling]]\nbegin = 100.0\nend = 200.0\ndry_mass_rate = 3.0\n"
         "material = \"tailings\"\n" +
         second_slurry;
}

constexpr double kTailingsE0 = 7.924465962305567;  // 5 0.1^-0.2

// Each stage places its own material, at its solids' density: the pieces
// carry it at the void ratio the column receives (E0 for the loose slurry,
// the slurry's own for the dense one), the dry mass stored grows by the
// integral of the mass rate, and the bleed water of the loose slurry is its
// water above E0: mass ((1 - s) / s - E0 / GS) over the water's density.
TEST(PondMaterials, StagesPlaceTheirMaterialAndBleedAboveE0) {
  struct Slurry {
    std::string first, second;
  };
  for (const Slurry& k : {Slurry{"solids_content = 0.2\n", "void_ratio = 4.0\n"},
                          Slurry{"void_ratio = 9.6\n", "solids_content = 0.375\n"}}) {
    const Case c = parse_case(materials_pond(k.first, k.second), "pond.toml");
    ASSERT_TRUE(check_case(c).empty()) << k.first;
    EXPECT_EQ(parse_case(case_toml(c), "again.toml"), c);  // the writer keeps the slurry's form
    const Case pieces = pond::as_rate_stages(c);
    for (const FillingStage& s : pieces.filling) {
      if (s.kind != FillingStage::Kind::Rate) continue;
      EXPECT_EQ(s.material, "tailings");
      ASSERT_TRUE(s.void_ratio);
      // s = 0.375 with GS 2.4 is e = 2.4 (0.625 / 0.375) = 4.0, as the first case.
      EXPECT_NEAR(*s.void_ratio, s.end <= 100.0 ? kTailingsE0 : 4.0, 1e-12) << s.end;
    }
    const double start = pond::dry_mass_stored(c, 0.0);
    // The floor: 0.5 m of clay placed at its E0 = 2.2 2^-0.12 over 100 m2, GS 2.7.
    const double floor = 2.7 * 50.0 / (1.0 + 2.2 * std::pow(2.0, -0.12));
    EXPECT_NEAR(start, floor, 1e-12 * floor);
    // At the ends of the pieces, where the fill is exact.
    for (double t : {30.0, 60.0, 100.0, 150.0, 200.0, 260.0}) {
      const double placed = 2.0 * std::min(t, 100.0) + 3.0 * std::clamp(t - 100.0, 0.0, 100.0);
      EXPECT_NEAR(pond::dry_mass_stored(c, t) - start, placed, 1e-12 * (start + placed)) << t;
    }
    // 200 t of a slurry at e = 9.6 (s = 0.2): 4 t of water a tonne, 7.9245 / 2.4 kept.
    const double bleed = 200.0 * (4.0 - kTailingsE0 / 2.4);
    EXPECT_NEAR(pond::bleed_water(c, 260.0), bleed, 1e-12 * bleed);
    EXPECT_NEAR(pond::bleed_water(c, 50.0), bleed / 2.0, 1e-12 * bleed);
    EXPECT_NEAR(pond::bleed_water(c, 150.0), bleed, 1e-12 * bleed);  // none from the dense one

    const Result r = run(c);
    ASSERT_EQ(r.summary.ending, RunEnding::LastOutputTime) << r.message;
    double bled = 0.0;
    for (const PeriodRow& p : r.periods) bled += p.bleed;
    EXPECT_NEAR(bled, bleed, 1e-9 * bleed);
    // The pond's balance closes every period, and the supernatant's depth
    // holds its volume in the basin above the surface.
    ASSERT_TRUE(r.summary.pond_balance_error);
    EXPECT_LE(*r.summary.pond_balance_error, 1e-9);
    const pond::Basin basin(c.pond->area);
    for (const PeriodRow& p : r.periods) {
      const double held = basin.volume_below(p.surface + p.supernatant_depth) -
                          basin.volume_below(p.surface);
      EXPECT_GE(p.supernatant_volume, 0.0) << p.time;
      EXPECT_NEAR(held, p.supernatant_volume, 1e-9 * (1.0 + p.supernatant_volume)) << p.time;
    }
  }
}

}  // namespace
}  // namespace slurox
