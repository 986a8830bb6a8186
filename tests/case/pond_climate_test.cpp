// A pond's climate: its series read, written back and refused with their
// keys, its depths over a span against sums by hand, and the supernatant
// balance of a run under a wet and under a dry climate against the rain,
// evaporation and decant they must give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "pond/basin.h"
#include "pond/periods.h"
#include "pond/pond_climate.h"
#include "slurox/case.hpp"
#include "slurox/run_options.hpp"

namespace slurox {
namespace {

namespace fs = std::filesystem;

// A folder of its own for the series files of this test program.
fs::path series_folder() {
  static const fs::path folder = [] {
    const fs::path f = fs::temp_directory_path() / ("slurox_climate_" + std::to_string(::getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

void write_series(const std::string& name, const std::string& text) {
  std::ofstream(series_folder() / name) << text;
}

// A pond of constant plan area 250 filled from empty over 300 days, run to
// 400, with the [climate] section given.
std::string climate_case(const std::string& climate) {
  return "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\n"
         "GW = 9.81\n[layer]\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\n"
         "bottom = \"impervious\"\n[time]\nmax_step = 5.0\noutput = [50.0, 200.0, 400.0]\n"
         "[numerics]\nscheme = \"adaptive\"\nelements = 200\n"
         "[pond]\narea = [[0.0, 250.0], [30.0, 250.0]]\nperiod = 30.0\n"
         "[[filling]]\nbegin = 0.0\nend = 300.0\ndry_mass_rate = 1.5\nsolids_content = 0.2\n" +
         climate;
}

Case read(const std::string& text) {
  return parse_case(text, (series_folder() / "pond.toml").string(), series_folder());
}

// Rates of rain 0.002 until day 200, none after; evaporation 0.001 throughout.
const std::string kWet =
    "# units: day,m/day,m/day\ntime,rainfall,evaporation\n0,0.002,0.001\n200,0,0.001\n"
    "500,0,0.001\n";
// An evaporation far beyond what the pond holds.
const std::string kDry = "time,rainfall,evaporation\n0,0.0001,0.5\n500,0.0001,0.5\n";

TEST(ClimateCase, IsReadWrittenBackAndChangedByName) {
  write_series("wet.csv", kWet);
  const Case c = read(climate_case(
      "[climate]\nseries = \"wet.csv\"\nas = \"rate\"\nevaporation_factor = 0.8\n"
      "decant_depth = 0.4\n"));
  ASSERT_TRUE(c.climate);
  EXPECT_EQ(c.climate->series, series_folder() / "wet.csv");
  ASSERT_EQ(c.climate->rows.size(), 3u);
  EXPECT_EQ(c.climate->rows[1], (ClimateRow{200.0, 0.0, 0.001}));
  EXPECT_EQ(c.climate->evaporation_factor, 0.8);
  EXPECT_EQ(c.climate->decant_depth, 0.4);
  // Written back with the series' absolute path, it reads back from anywhere.
  EXPECT_EQ(parse_case(case_toml(c), "again.toml", fs::temp_directory_path() / "elsewhere"), c);
  const Case changed = with_changes(c, {{"climate.evaporation_factor", 0.5}});
  EXPECT_EQ(changed.climate->evaporation_factor, 0.5);
  // The defaults: rates, the whole potential evaporation, no decant.
  const Case plain = read(climate_case("[climate]\nseries = \"wet.csv\"\n"));
  EXPECT_EQ(plain.climate->as, Climate::Given::Rate);
  EXPECT_EQ(plain.climate->evaporation_factor, 1.0);
  EXPECT_FALSE(plain.climate->decant_depth);
}

// Rates hold from their row to the next; totals spread over the interval
// before their row; the factor scales the evaporation alone.
TEST(ClimateDepths, AreTheSeriesIntegratedOverTheSpan) {
  Climate rates;
  rates.rows = {{0.0, 1.0, 2.0}, {10.0, 3.0, 0.0}, {20.0, 0.0, 4.0}};
  rates.evaporation_factor = 0.5;
  // Over [5, 15]: 5 at 1 and 5 at 3 of rain; 5 at 2 and 5 at 0 of evaporation.
  pond::ClimateDepths d = pond::ClimateSeries(rates).depths(5.0, 15.0);
  EXPECT_DOUBLE_EQ(d.rain, 20.0);
  EXPECT_DOUBLE_EQ(d.evaporation, 0.5 * 10.0);
  EXPECT_DOUBLE_EQ(pond::ClimateSeries(rates).depths(0.0, 20.0).rain, 40.0);
  EXPECT_DOUBLE_EQ(pond::ClimateSeries(rates).depths(12.0, 12.0).rain, 0.0);
  // Nothing falls beyond the series' ends.
  EXPECT_DOUBLE_EQ(pond::ClimateSeries(rates).depths(-5.0, 25.0).rain, 40.0);
  EXPECT_DOUBLE_EQ(pond::ClimateSeries(rates).depths(0.0, 30.0).evaporation, 0.5 * 20.0);

  // The same climate as totals per row: 10 and 30 of rain, 20 and 0 of evaporation.
  Climate totals = rates;
  totals.as = Climate::Given::Total;
  totals.rows = {{0.0, 0.0, 0.0}, {10.0, 10.0, 20.0}, {20.0, 30.0, 0.0}};
  for (const auto& [from, to] : {std::pair{5.0, 15.0}, std::pair{0.0, 20.0},
                                 std::pair{2.5, 3.5}, std::pair{19.0, 20.0}}) {
    const pond::ClimateDepths a = pond::ClimateSeries(rates).depths(from, to);
    const pond::ClimateDepths b = pond::ClimateSeries(totals).depths(from, to);
    EXPECT_NEAR(a.rain, b.rain, 1e-12) << from << " " << to;
    EXPECT_NEAR(a.evaporation, b.evaporation, 1e-12) << from << " " << to;
  }
}

// The balance of every period, summed here from the rows: rain + bleed +
// expelled = evaporation + decant + change of supernatant.
double largest_misfit(const std::vector<PeriodRow>& periods) {
  double largest = 0.0, before = 0.0;
  for (const PeriodRow& p : periods) {
    const double change = p.supernatant_volume - before;
    const double handled = std::abs(p.rain) + std::abs(p.bleed) + std::abs(p.expelled_top) +
                           std::abs(p.evaporation) + std::abs(p.decant) + std::abs(change);
    const double misfit = p.rain + p.bleed + p.expelled_top - p.evaporation - p.decant - change;
    if (handled > 0.0) largest = std::max(largest, std::abs(misfit) / handled);
    before = p.supernatant_volume;
  }
  return largest;
}

// A wet climate: the rain of each period is its rate times the plan area
// times the time it fell in the period, the evaporation the factor times
// the potential (the pond never runs dry), and the decant keeps the
// supernatant at its depth once it is reached.
TEST(ClimateBalance, WetSeriesRainsEvaporatesAndDecants) {
  write_series("wet.csv", kWet);
  const Case c = read(climate_case(
      "[climate]\nseries = \"wet.csv\"\nevaporation_factor = 0.8\ndecant_depth = 0.1\n"));
  pond::DryPond dry;
  const Result r = run(c);
  ASSERT_EQ(r.summary.ending, RunEnding::LastOutputTime) << r.message;
  const std::vector<PeriodRow> periods = pond::periods_of(c, r, &dry);
  ASSERT_EQ(periods.size(), 14u);
  EXPECT_EQ(dry.periods, 0);
  EXPECT_TRUE(pond::dry_pond_warning(dry, c.units).empty());
  double before = 0.0, decanted = 0.0;
  for (const PeriodRow& p : periods) {
    const double wet_days = std::clamp(200.0 - before, 0.0, p.time - before);
    EXPECT_NEAR(p.rain, 0.002 * 250.0 * wet_days, 1e-12) << p.time;
    EXPECT_NEAR(p.evaporation, 0.8 * 0.001 * 250.0 * (p.time - before), 1e-12) << p.time;
    EXPECT_LE(p.supernatant_volume, 250.0 * 0.1 * (1.0 + 1e-12)) << p.time;
    if (p.decant > 0.0) {
      EXPECT_NEAR(p.supernatant_depth, 0.1, 1e-12) << p.time;
    }
    decanted += p.decant;
    before = p.time;
  }
  EXPECT_GT(decanted, 0.0);
  EXPECT_LE(largest_misfit(periods), 1e-9);
  ASSERT_TRUE(r.summary.pond_balance_error);
  EXPECT_LE(*r.summary.pond_balance_error, 1e-9);
  ASSERT_EQ(r.periods.size(), periods.size());
  for (std::size_t k = 0; k < periods.size(); ++k) {
    EXPECT_EQ(r.periods[k].evaporation, periods[k].evaporation);
    EXPECT_EQ(r.periods[k].decant, periods[k].decant);
  }
}

// A dry climate: the pond gives up all it holds and what each period
// brings, no more; it stands empty, and the run says how long it was dry.
TEST(ClimateBalance, DrySeriesTakesNoMoreThanThePondHolds) {
  write_series("dry.csv", kDry);
  const Case c = read(climate_case("[climate]\nseries = \"dry.csv\"\n"));
  pond::DryPond dry;
  const Result r = run(c);
  ASSERT_EQ(r.summary.ending, RunEnding::LastOutputTime) << r.message;
  const std::vector<PeriodRow> periods = pond::periods_of(c, r, &dry);
  double before = 0.0, unmet = 0.0;
  for (const PeriodRow& p : periods) {
    EXPECT_NEAR(p.evaporation, p.rain + p.bleed + p.expelled_top, 1e-9 * p.evaporation);
    EXPECT_EQ(p.supernatant_volume, 0.0) << p.time;
    EXPECT_EQ(p.decant, 0.0) << p.time;
    EXPECT_NEAR(p.rain, 0.0001 * 250.0 * (p.time - before), 1e-12);
    unmet += 0.5 * 250.0 * (p.time - before) - p.evaporation;
    before = p.time;
  }
  EXPECT_EQ(dry.periods, static_cast<std::int64_t>(periods.size()));
  EXPECT_DOUBLE_EQ(dry.time, 400.0);
  EXPECT_NEAR(dry.unmet, unmet, 1e-9 * unmet);
  const std::string warning = pond::dry_pond_warning(dry, c.units);
  EXPECT_NE(warning.find("ran dry in 14 periods (400 time unit in all)"), std::string::npos)
      << warning;
  EXPECT_LE(largest_misfit(periods), 1e-9);
  // The surface stays drained: the column is that of the run without a climate.
  Case without = c;
  without.climate.reset();
  const Result plain = run(without);
  EXPECT_EQ(plain.history.back().height, r.history.back().height);
}

struct Refusal {
  const char* what;
  std::string series;   // the file's text, written as case.csv
  std::string climate;  // the keys after series = "case.csv"
  std::string key;      // of a problem
  std::string phrase;   // in its text
  bool pond = true;
};

class ClimateRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ClimateRefusal, IsPlacedAtItsKey) {
  const Refusal& r = GetParam();
  const std::string name =
      "refused_" + std::to_string(std::hash<std::string>{}(r.what)) + ".csv";
  write_series(name, r.series);
  std::string text = climate_case("[climate]\nseries = \"" + name + "\"\n" + r.climate);
  if (!r.pond) {
    // The same case with its fill given by rate and no basin.
    const std::string basin_and_stage =
        text.substr(text.find("[pond]"), text.find("[climate]") - text.find("[pond]"));
    text.replace(text.find(basin_and_stage), basin_and_stage.size(),
                 "[[filling]]\nbegin = 0.0\nend = 300.0\nrate = 0.01\n");
  }
  try {
    read(text);
    FAIL() << r.what << ": the case was taken";
  } catch (const CaseError& error) {
    const auto& problems = error.problems();
    const bool found = std::any_of(problems.begin(), problems.end(), [&](const CaseProblem& p) {
      return p.key == r.key && p.text.find(r.phrase) != std::string::npos;
    });
    EXPECT_TRUE(found) << r.what << ": " << error.what();
  }
}

const std::string kHeader = "time,rainfall,evaporation\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ClimateRefusal,
    ::testing::Values(
        Refusal{"a series out of order", kHeader + "0,0,0\n300,0,0\n200,0,0\n500,0,0\n", "",
                "climate.series", "row 3: the time 200 is not after 300"},
        Refusal{"a time given twice", kHeader + "0,0,0\n200,0,0\n200,0,0\n500,0,0\n", "",
                "climate.series", "rises in time"},
        Refusal{"a gap: an empty field", kHeader + "0,0.001,0\n200,,0.001\n500,0,0\n", "",
                "climate.series", "row 2: a gap"},
        Refusal{"a negative rainfall", kHeader + "0,-0.001,0\n500,0,0\n", "", "climate.series",
                "not both >= 0"},
        Refusal{"a negative evaporation", kHeader + "0,0,0\n500,0,-1\n", "", "climate.series",
                "not both >= 0"},
        Refusal{"a series that ends before the run", kHeader + "0,0,0\n300,0,0\n", "",
                "climate.series", "ends at 300, before the run's end at 400"},
        Refusal{"a series that begins after the run", kHeader + "10,0,0\n500,0,0\n", "",
                "climate.series", "begins at 10"},
        Refusal{"a single row", kHeader + "0,0,0\n", "", "climate.series", "2 or more"},
        Refusal{"totals that open the series with rain", kHeader + "0,0.1,0\n500,0,0\n",
                "as = \"total\"\n", "climate.series", "opens the series"},
        Refusal{"a file of another header", "time,rain,evaporation\n0,0,0\n500,0,0\n", "",
                "climate.series", "expected the header"},
        Refusal{"a field that is not a number", kHeader + "0,wet,0\n500,0,0\n", "",
                "climate.series", "\"wet\" is not a finite number"},
        Refusal{"a row of two fields", kHeader + "0,0\n500,0,0\n", "", "climate.series",
                "holds 2 fields"},
        Refusal{"a negative factor", kHeader + "0,0,0\n500,0,0\n", "evaporation_factor = -0.1\n",
                "climate.evaporation_factor", "out of range"},
        Refusal{"a negative decant depth", kHeader + "0,0,0\n500,0,0\n", "decant_depth = -1.0\n",
                "climate.decant_depth", "out of range"},
        Refusal{"another way of giving it", kHeader + "0,0,0\n500,0,0\n", "as = \"mean\"\n",
                "climate.as", "\"rate\""},
        Refusal{"a climate without a pond", kHeader + "0,0,0\n500,0,0\n", "", "climate",
                "give its basin as [pond]", false}));

TEST(ClimateRefusal, MissingSeriesAndLegacySchemeGiveTheirReasons) {
  try {
    read(climate_case("[climate]\nseries = \"none_such.csv\"\n"));
    FAIL() << "a missing series was taken";
  } catch (const CaseError& error) {
    ASSERT_FALSE(error.problems().empty());
    EXPECT_EQ(error.problems()[0].key, "climate.series");
    EXPECT_NE(std::string(error.what()).find("cannot open"), std::string::npos) << error.what();
  }
  write_series("wet.csv", kWet);
  Case c = read(climate_case("[climate]\nseries = \"wet.csv\"\n"));
  c.numerics.scheme = Scheme::Legacy;
  const std::vector<CaseProblem> problems = check_case(c);
  const bool found = std::any_of(problems.begin(), problems.end(), [](const CaseProblem& p) {
    return p.key == "climate" && p.text.find("legacy scheme keeps no supernatant pond") !=
                                     std::string::npos;
  });
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace slurox
