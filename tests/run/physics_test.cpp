// What any correct run of a 10 m slurry under a drained top free of load
// satisfies, on an impervious base (bottom code 1) and on a pervious base
// (bottom code 3): its solids are conserved, its top comes down monotonically
// to the steady height of the column without flow (worked in closed form), the
// run ends by the steady state, no void ratio rises above E0, and with small
// steps the water expelled equals the settlement.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

constexpr double kLastTime = 100000.0;  // far beyond the consolidation

double slurry_E0() { return 5.0 * std::pow(0.1, -0.2); }

// Solids height of the new column: its height at E0, 500 f H0, over 1 + E0.
double solids_height(double E0) { return 10.0 * (500.0 * kSpacing) / (1.0 + E0); }

// The cumulative outflows of a "ts.out" row: fields 4 and 5 of six E11.4.
// Velocities count upward, so water leaving through the base makes QBOT
// negative and the water expelled is QTOP - QBOT.
struct Outflows {
  double QTOP, QBOT;
};
Outflows outflows_of(const std::string& row) { return {field(row, 33, 11), field(row, 44, 11)}; }

struct BaseCase {
  const char* name;
  std::int32_t bottom_code;
  std::vector<double> OPT;
};
// Names the case in the test listing.
void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }

class SlurryToSteadyState : public ::testing::TestWithParam<BaseCase> {};

TEST_P(SlurryToSteadyState, ConservesSolidsAndSettlesToTheSteadyHeight) {
  const BaseCase& c = GetParam();
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.bottom_code = c.bottom_code;
  in.NO = static_cast<std::int32_t>(c.OPT.size());
  for (std::size_t i = 0; i < c.OPT.size(); ++i) in.OPT[i] = c.OPT[i];
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::SteadyState);

  const double E0 = slurry_E0();
  const double Hs = solids_height(E0);
  const double steady_height = HydrostaticColumn(in, Hs).height();

  // The summary line: the solids height HREF / (1 + E0).
  const std::vector<std::string> ts = run.records("ts.out");
  ASSERT_FALSE(ts.empty());
  const std::string summary = " THE TOTAL HEIGHT OF SOIL SOLID IS ";
  ASSERT_TRUE(starts_with(ts.back(), summary)) << ts.back();
  EXPECT_TRUE(written_as(std::stod(ts.back().substr(summary.size())), 10.0 / (1.0 + E0), 15));

  // The steady state the set-up computed, against the closed form.
  const std::vector<std::string> steady_line =
      records_starting(run.console_records(), " STEADY STATE HEIGHT =");
  ASSERT_EQ(steady_line.size(), 1U);
  const double computed_steady_height = std::stod(steady_line[0].substr(22));
  EXPECT_NEAR(computed_steady_height, steady_height, 1e-4 * steady_height);

  // Columns: the start, every output time passed, and the end at the time the
  // top reached the steady height, before the next output time.
  const std::size_t columns = run.arrays.columns();
  ASSERT_GE(columns, 3U);
  ASSERT_LT(columns, c.OPT.size() + 2);
  for (std::size_t k = 1; k + 1 < columns; ++k) {
    EXPECT_DOUBLE_EQ(run.arrays.RTIME[k], c.OPT[k - 1]);
  }
  const double end_time = run.arrays.RTIME[columns - 1];
  EXPECT_DOUBLE_EQ(end_time, result.final_time);
  EXPECT_GT(end_time, c.OPT[columns - 3]);
  EXPECT_LT(end_time, c.OPT[columns - 2]);

  for (std::size_t k = 1; k < columns; ++k) {
    EXPECT_LT(run.arrays.RHEIGHT[k], run.arrays.RHEIGHT[k - 1]) << "column " << k + 1;
  }
  for (std::size_t k = 0; k + 1 < columns; ++k) {
    EXPECT_GT(run.arrays.RHEIGHT[k], steady_height * (1.0 - 1e-5)) << "column " << k + 1;
  }
  // The run ends in the step that brings the top down to the steady top.
  EXPECT_LE(run.arrays.RHEIGHT[columns - 1], computed_steady_height * (1.0 + 1e-14));
  EXPECT_NEAR(run.arrays.RHEIGHT[columns - 1], steady_height, 1e-4 * steady_height);

  // Every listing after the first tells how far the top still is above the
  // steady top, in per cent of it, F10.2.
  const std::vector<std::string> differences =
      records_starting(run.console_records(),
                       "THE DIFFERENCE OF FINAL SAMPLE HEIGHT BETWEEN THE          "
                       "STEADY STATE AND CURRENT STATE IS");
  ASSERT_EQ(differences.size(), columns - 1);
  for (std::size_t k = 1; k < columns; ++k) {
    const std::string& line = differences[k - 1];
    ASSERT_EQ(line.substr(line.size() - 2), " %");
    const double percent = field(line, line.size() - 12, 10);
    const double expected =
        (run.arrays.RHEIGHT[k] - computed_steady_height) / computed_steady_height * 100.0;
    EXPECT_NEAR(percent, expected, 0.005 + 1e-9) << line;
  }
  EXPECT_EQ(run.arrays.RHEIGHT[columns - 1],
            result.ZNODE[static_cast<std::size_t>(result.NNODE - 1)]);

  // No void ratio above E0, in any listing or in the final column.
  for (std::size_t k = 1; k <= columns; ++k) {
    for (std::size_t r = 1; r <= 51; ++r) {
      EXPECT_LE(run.arrays.RVOID[HostArrays::at(k, r)], E0 * (1.0 + 1e-12));
    }
  }
  for (std::int32_t i = 0; i < result.NNODE; ++i) {
    EXPECT_LE(result.ERATIO[static_cast<std::size_t>(i)], 1.0);
  }

  // The solids of the final column: each element's height over (1 + its mean
  // void ratio), summed, is the solids height the run started with.
  double solids = 0.0;
  for (std::int32_t i = 0; i + 1 < result.NNODE; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double e = E0 * (result.ERATIO[k] + result.ERATIO[k + 1]) / 2.0;
    solids += (result.ZNODE[k + 1] - result.ZNODE[k]) / (1.0 + e);
  }
  EXPECT_NEAR(solids, Hs, 1e-6 * Hs);

  // The base lets water out only when it is pervious.
  for (std::size_t row = 4; row + 1 < ts.size(); ++row) {
    const Outflows q = outflows_of(ts[row]);
    EXPECT_GT(q.QTOP, 0.0) << ts[row];
    if (c.bottom_code == 1) {
      EXPECT_EQ(q.QBOT, 0.0) << ts[row];
    } else {
      EXPECT_LT(q.QBOT, 0.0) << ts[row];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, SlurryToSteadyState,
    ::testing::Values(BaseCase{"ImperviousBase", 1, {10.0, 100.0, 1000.0, 3000.0, kLastTime}},
                      BaseCase{"PerviousBase", 3, {10.0, 100.0, 1000.0, kLastTime}}),
    [](const ::testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.name); });

// With steps small against the consolidation the outflows, which integrate the
// boundary velocities of each step's mid-step state, add up to the settlement.
struct OutflowCase {
  const char* name;
  std::int32_t bottom_code;
  double MAXDT;
  double end_time;
};
// Names the case in the test listing.
void PrintTo(const OutflowCase& c, std::ostream* os) { *os << c.name; }

class ExpelledWater : public ::testing::TestWithParam<OutflowCase> {};

TEST_P(ExpelledWater, MatchesTheSettlementWithSmallSteps) {
  const OutflowCase& c = GetParam();
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.bottom_code = c.bottom_code;
  in.MAXDT = c.MAXDT;
  set_output_times(in, {c.end_time});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.ending, RunEnding::LastOutputTime);

  const double settlement = run.arrays.RHEIGHT[0] - run.arrays.RHEIGHT[1];
  ASSERT_GT(settlement, 0.0);
  const std::vector<std::string> ts = run.records("ts.out");
  ASSERT_EQ(ts.size(), 3U + 2U + 1U);
  const Outflows q = outflows_of(ts[4]);
  EXPECT_NEAR(q.QTOP - q.QBOT, settlement, 0.01 * settlement)
      << "QTOP " << q.QTOP << " QBOT " << q.QBOT;
}

INSTANTIATE_TEST_SUITE_P(Physics, ExpelledWater,
                         ::testing::Values(OutflowCase{"ImperviousBase", 1, 5.0, 500.0},
                                           OutflowCase{"PerviousBase", 3, 0.02, 10.0}),
                         [](const ::testing::TestParamInfo<OutflowCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace slurox::test
