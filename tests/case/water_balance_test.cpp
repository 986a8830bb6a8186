// The water balance every run reports: the settlement (the height the column
// started at plus what its schedule placed, less its height) against the
// water expelled through the top and the base. Measured here against figures
// of the tests' own: the adaptive scheme, which conserves its water by
// construction, closes it to rounding; the legacy scheme's balance, taken
// from the rows of its own "ts.out", is the one it reports; on the desiccation
// path, that of the soil against the water evaporated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/water_balance.h"
#include "slurox/case.hpp"
#include "slurox/run_options.hpp"
#include "slurry_case.h"
#include "tests/run/run_fixture.h"

namespace slurox {
namespace {

Case example(const char* name) {
  return read_case(std::filesystem::path(SLUROX_EXAMPLES_DIR) / name);
}

// The height a case's schedule has placed at E0 by a step that ends at
// `time`: a layer goes on after the step that lands on its time.
double placed_by(const Case& c, double time) {
  double placed = 0.0;
  for (const FillingStage& s : c.filling) {
    if (s.kind == FillingStage::Kind::Layer && s.begin < time) placed += s.height;
    if (s.kind == FillingStage::Kind::Rate && time > s.begin) {
      placed += s.rate * (std::min(time, s.end) - s.begin);
    }
  }
  return placed;
}

double starting_top(const Case& c) { return c.continued() ? c.profile.back().elevation : c.layer.H0; }

// The last row of "ts.out": six E11.4 fields, time, height, dry density, the
// cumulated outflows through the top and the bottom (velocities upward), crust.
struct TsRow {
  double time, height, top, bottom;
};
TsRow last_ts_row(const std::filesystem::path& folder) {
  std::istringstream lines(test::read_bytes(folder / "ts.out"));
  std::string line, last;
  while (std::getline(lines, line)) {
    if (line.find("THE TOTAL HEIGHT") != std::string::npos) break;
    const bool number_first = line.size() >= 55 && (line[0] == '-' || (line[1] >= '0' && line[1] <= '9'));
    if (number_first) last = line;
  }
  const auto field = [&last](std::size_t k) { return std::stod(last.substr(11 * k, 11)); };
  return {field(0), field(1), field(3), field(4)};
}

class CollectedBalance final : public Observer {
 public:
  Decision on_step(const HistoryRow& step) override {
    errors.push_back(step.water_balance_error);
    return Decision::Continue;
  }
  std::vector<double> errors;
};

struct AdaptiveCase {
  const char* name;
  Case c;
};

std::vector<AdaptiveCase> adaptive_cases() {
  Case plain = test::slurry_case();
  Case pervious = plain;
  pervious.boundaries.bottom = BottomBoundary::Pervious;
  Case filled = plain;  // a pond filled from empty at a rate, then a layer on top
  filled.layer.H0 = 0.0;
  filled.filling = {{FillingStage::Kind::Rate, 0.0, 60.0, 0.05, 0.0},
                    {FillingStage::Kind::Layer, 80.0, 80.0, 0.0, 1.0}};
  filled.times.output = {10.0, 100.0, 300.0};
  Case continued = example("continued_run.toml");
  std::vector<AdaptiveCase> cases = {{"new layer", plain},
                                     {"pervious base", pervious},
                                     {"filled from empty", filled},
                                     {"continued", continued}};
  for (AdaptiveCase& a : cases) a.c.numerics.scheme = Scheme::Adaptive;
  return cases;
}

// The adaptive scheme's water is the state it integrates: its balance closes
// to rounding at every step, and its observer sees the rows the Result holds.
TEST(WaterBalance, TheAdaptiveSchemeClosesItAtEveryStep) {
  for (const AdaptiveCase& a : adaptive_cases()) {
    SCOPED_TRACE(a.name);
    CollectedBalance seen;
    RunOptions options;
    options.observer = &seen;
    const Result r = run(a.c, options);
    ASSERT_EQ(r.summary.status, 0) << r.message;
    const double settlement =
        starting_top(a.c) + placed_by(a.c, r.summary.final_time) - r.summary.final_height;
    ASSERT_GT(std::fabs(settlement), 0.01);
    const double expelled = r.summary.top_outflow + r.summary.bottom_outflow;
    EXPECT_NEAR(settlement, expelled, 1e-11 * std::fabs(settlement));
    EXPECT_LT(std::fabs(r.summary.water_balance_error), 1e-11);
    EXPECT_EQ(water_balance_note(r.summary), "");
    // Every step closes to the rounding of the column's height; the first
    // steps' settlements are at the millionth of the column their errors
    // are measured against, so their ratio is rounding over that millionth.
    ASSERT_EQ(seen.errors.size(), r.history.size());
    for (std::size_t k = 0; k < r.history.size(); ++k) {
      const HistoryRow& h = r.history[k];
      const double column = starting_top(a.c) + placed_by(a.c, h.time);
      const double settled = column - h.height;
      ASSERT_NEAR(settled, h.top_outflow + h.bottom_outflow, 1e-12 * column) << "t = " << h.time;
      ASSERT_LT(std::fabs(h.water_balance_error), 1e-7) << "t = " << h.time;
      if (std::fabs(settled) > 0.01) {
        ASSERT_LT(std::fabs(h.water_balance_error), 1e-11) << "t = " << h.time;
      }
      ASSERT_EQ(seen.errors[k], h.water_balance_error);
    }
  }
}

struct LegacyCase {
  const char* name;
  Case c;
  double least_error;  // the magnitude the run's step leaves at least
};

// The legacy scheme at a large step: the balance the summary reports is the
// one its own "ts.out" gives (to its four digits), and beyond 1 % the
// summary's words say so. A pond filled from empty is measured against what
// its schedule placed; a continued run against the profile it started from.
TEST(WaterBalance, TheLegacySchemeReportsTheBalanceOfItsOwnFiles) {
  Case large_step = test::slurry_case();
  large_step.times.max_step = 50.0;
  large_step.times.output = {100.0, 1000.0};
  Case pond = example("filled_pond.toml");
  Case continued = example("continued_run.toml");
  continued.times.max_step = 200.0;
  for (Case* c : {&large_step, &pond, &continued}) c->numerics.scheme = Scheme::Legacy;
  for (const LegacyCase& l : {LegacyCase{"large step", large_step, 0.01},
                              LegacyCase{"filled from empty", pond, 0.1},
                              LegacyCase{"continued", continued, 0.01}}) {
    SCOPED_TRACE(l.name);
    test::TemporaryDirectory folder;
    CollectedBalance seen;
    RunOptions options;
    options.directory = folder.path();
    options.observer = &seen;
    const Result r = run(l.c, options);
    ASSERT_EQ(r.summary.status, 0) << r.message;
    const TsRow row = last_ts_row(folder.path());
    EXPECT_NEAR(row.time, r.summary.final_time, 1e-4 * r.summary.final_time);
    const double settlement = starting_top(l.c) + placed_by(l.c, row.time) - row.height;
    // Velocities count upward in "ts.out": water leaving through the base is negative.
    const double from_files = (settlement - row.top + row.bottom) / settlement;
    EXPECT_NEAR(r.summary.water_balance_error, from_files, 2e-3);
    EXPECT_GT(std::fabs(r.summary.water_balance_error), l.least_error);
    EXPECT_EQ(water_balance_note(r.summary).rfind("the water balance is off by ", 0), 0u);
    ASSERT_FALSE(r.history.empty());
    EXPECT_EQ(r.history.back().water_balance_error, r.summary.water_balance_error);
    EXPECT_EQ(seen.errors.back(), r.summary.water_balance_error);
  }
}

// The legacy desiccation path counts no flow through its drying top, and its
// height counts the open cracks: its balance is that of the soil, the
// settlement of the soil against the water evaporated, the figures its own
// "tc.out" gives in its final record (soil volume, water evaporated, loss).
TEST(WaterBalance, TheDesiccationPathBalancesTheSoilAgainstTheWaterEvaporated) {
  Case c = example("drying_crust.toml");
  c.numerics.scheme = Scheme::Legacy;
  const test::TemporaryDirectory dir;
  const std::filesystem::path folder = dir.path();
  RunOptions options;
  options.directory = folder;
  const Result r = run(c, options);
  ASSERT_EQ(r.summary.status, 0) << r.message;
  std::istringstream records(test::read_bytes(folder / "tc.out"));
  std::string line, last;
  while (std::getline(records, line)) {
    if (!line.empty()) last = line;
  }
  std::istringstream fields(last);
  double time, depth, height, soil, cracks, evaporated, loss;
  ASSERT_TRUE(fields >> time >> depth >> height >> soil >> cracks >> evaporated >> loss) << last;
  EXPECT_NEAR(r.summary.top_outflow, evaporated, 1e-4);
  EXPECT_EQ(r.summary.top_outflow, r.history.back().evaporated);
  const double settlement = c.layer.H0 - soil;
  EXPECT_NEAR(r.summary.water_balance_error * settlement, loss, 1e-4);
  EXPECT_LT(std::fabs(r.summary.water_balance_error), 0.02);
  EXPECT_TRUE(water_balance_note(r.summary).empty());
}

// A settlement below a millionth of the column is measured against that
// millionth: a column that should not settle and expels nothing balances,
// one that expels what it never settled does not.
TEST(WaterBalance, TinySettlementsAreMeasuredAgainstAMillionthOfTheColumn) {
  struct Row {
    double settlement, expelled, column, error;
  };
  for (const Row& row : {Row{0.5, 0.5, 10.0, 0.0}, Row{0.5, 0.52, 10.0, -0.04},
                         Row{-0.25, -0.25, 10.0, 0.0}, Row{0.0, 0.0, 10.0, 0.0},
                         Row{0.0, 1e-6, 10.0, -0.1}, Row{1e-9, 0.0, 1.0, 1e-3},
                         Row{0.0, 0.0, 0.0, 0.0}}) {
    EXPECT_NEAR(run_control::water_balance_error(row.settlement, row.expelled, row.column),
                row.error, 1e-12)
        << row.settlement << " against " << row.expelled;
  }
}

}  // namespace
}  // namespace slurox
