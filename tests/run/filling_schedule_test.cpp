// Filling schedules with the run's corrected rules: a schedule places exactly
// what it asks (each stage its rate times its duration, each layer its height,
// nothing in the gaps between stages, a layer at its time), the summary states
// the solids the column holds, the steady state is that of the column the
// whole schedule places, and the run does not end before the schedule is done.
//
// The soil is a slurry: e = 10 (sigma' + 0.5)^-0.2 (E0 = 11.487),
// k = 1e-7 e^4, GS = 2.7, GW = 9.81, on an impervious base.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "column_solids.h"
#include "run_fixture.h"

namespace slurox::test {
namespace {

const double kE0 = 10.0 * std::pow(0.5, -0.2);

struct Stage {
  double begin, end, rate_or_height;
};

RunInputs slurry_pond(double H0, const std::vector<Stage>& stages) {
  RunInputs in = corrected_slurry_inputs();
  in.MAXDT = 1000.0;  // small against the consolidation, so that the end comes to rest
  in.H0 = H0;
  in.staged_filling_code = 1;
  for (std::size_t s = 0; s < stages.size(); ++s) {
    set_stage(in, s, stages[s].begin, stages[s].end, stages[s].rate_or_height);
  }
  return in;
}

// What a schedule asks, as a height at E0: a layer's height, a stage's rate
// times its duration.
double asked(const std::vector<Stage>& stages) {
  double height = 0.0;
  for (const Stage& s : stages) {
    height += s.end == s.begin ? s.rate_or_height : s.rate_or_height * (s.end - s.begin);
  }
  return height;
}

// Solids of the final column.
double column_solids(const RunResult& r) { return solids_of(r, kE0); }

struct ScheduleCase {
  const char* name;
  double H0;
  std::vector<Stage> stages;
  double last_stage_begins;
};
void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class FillingSchedule : public ::testing::TestWithParam<ScheduleCase> {};

// The old rules placed the mean of each step and the previous one: the pond
// of the first case got 2.95 of its 3.0, "ts.out" stated the solids of 3.0,
// and the run ended "by steady state" (that of 3.0) at 2.292 while coming to
// rest at 2.276.
TEST_P(FillingSchedule, PlacesWhatItAsksAndSettlesToTheSteadyStateOfThatColumn) {
  const ScheduleCase& c = GetParam();
  RunInputs in = slurry_pond(c.H0, c.stages);
  set_output_times(in, {1.0e7});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);

  // A pond that starts empty holds only what its schedule places: the run's
  // starting column is the start of that.
  const double start = c.H0 > 0.0 ? new_column_solids(in.H0, kE0) : 0.0;
  const double expected = start + asked(c.stages) / (1.0 + kE0);
  EXPECT_NEAR(column_solids(result), expected, 1e-9 * expected);
  EXPECT_NEAR(result.solids_height, expected, 1e-9 * expected);
  EXPECT_NEAR(summary_solids(run.records("ts.out")), expected, 1e-9 * expected);

  // The steady state is that of all those solids under their own weight, and
  // the run comes to rest at it once the schedule is done.
  ASSERT_TRUE(result.steady_state_height.has_value());
  const double steady = HydrostaticColumn(in, expected).height();
  EXPECT_NEAR(*result.steady_state_height, steady, 1e-5 * steady);
  EXPECT_EQ(result.ending, RunEnding::SteadyState);
  EXPECT_GT(result.final_time, c.last_stage_begins);
  const double top = result.ZNODE[static_cast<std::size_t>(result.NNODE - 1)];
  EXPECT_NEAR(top, steady, 1e-5 * steady);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, FillingSchedule,
    ::testing::Values(
        // A new pond filled for 2000 at 1e-3, left for 2000, then capped
        // with a 1.0 layer.
        ScheduleCase{"PondFilledPausedAndCapped",
                     0.0,
                     {{0.0, 2000.0, 1.0e-3}, {2000.0, 4000.0, 0.0}, {4000.0, 4000.0, 1.0}},
                     4000.0},
        // Gaps between the stages: filling from 100 to 600, a layer at 1500,
        // filling again from 2000 to 3000.
        ScheduleCase{"StagesWithGaps",
                     0.5,
                     {{100.0, 600.0, 2.0e-3}, {1500.0, 1500.0, 0.5}, {2000.0, 3000.0, 1.0e-3}},
                     2000.0}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) {
      return std::string(info.param.name);
    });

// A pond filled from empty starts from a column of a twentieth of what its
// first step fills, counted as the start of the schedule's placing. At every
// output after the start the top lies at or below the height at E0 placed by
// then (the soil only compresses), and the final column holds the schedule's
// solids. Before, that column came on top of the schedule's and stayed to
// the end.
TEST(FillingSchedule, APondFilledFromEmptyHoldsOnlyWhatItsSchedulePlaces) {
  const double rate = 1.0e-3;
  RunInputs in = slurry_pond(0.0, {{0.0, 2000.0, rate}});
  in.MAXDT = 50.0;
  set_output_times(in, {10.0, 100.0, 500.0, 1000.0, 2000.0, 5000.0});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0) << result.message;
  ASSERT_GT(in.H0, 0.0) << "the run's starting column";

  const std::size_t columns = run.arrays.columns();
  ASSERT_EQ(columns, 7U);
  for (std::size_t k = 1; k < columns; ++k) {
    const double placed = rate * std::min(run.arrays.RTIME[k], 2000.0);
    EXPECT_LE(run.arrays.RHEIGHT[k], placed * (1.0 + 1e-12)) << "at " << run.arrays.RTIME[k];
  }
  const double expected = 2000.0 * rate / (1.0 + kE0);
  EXPECT_NEAR(column_solids(result), expected, 1e-9 * expected);
  EXPECT_NEAR(result.solids_height, expected, 1e-9 * expected);
}

// Nothing is placed in a gap, and a layer goes on at its time: before 1500
// the column holds the start and the filling of 100 to 600, after it the
// layer too (the listing reads the solids to about 1 %).
TEST(FillingScheduleTimes, ALayerAfterAGapGoesOnAtItsTime) {
  RunInputs in = slurry_pond(0.5, {{100.0, 600.0, 2.0e-3}, {1500.0, 1500.0, 0.5}});
  set_output_times(in, {90.0, 1400.0, 1600.0, 1.0e7});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_GE(run.arrays.columns(), 4U);
  const double start = new_column_solids(0.5, kE0);
  const double filled = start + 1.0 / (1.0 + kE0);
  const double layered = filled + 0.5 / (1.0 + kE0);
  EXPECT_NEAR(listed_solids(run.arrays, 2), start, 0.01 * start);
  EXPECT_NEAR(listed_solids(run.arrays, 3), filled, 0.01 * filled);
  EXPECT_NEAR(listed_solids(run.arrays, 4), layered, 0.01 * layered);
}

// A long pause before the last stage: the column is at rest long before 600,
// and the old rules ended the run by quiet steps at 360, before the layer of
// 600 was placed. Here the run waits for it and ends by the steady state of
// the column with the layer.
TEST(FillingScheduleTimes, ARunDoesNotEndBeforeItsLastStage) {
  RunInputs in = slurry_pond(0.1, {{0.0, 600.0, 0.0}, {600.0, 600.0, 1.0}});
  set_output_times(in, {300.0, 1.0e7});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::SteadyState);
  EXPECT_GT(result.final_time, 600.0);
  const double expected = (500.0 * kSpacing * 0.1 + 1.0) / (1.0 + kE0);
  EXPECT_NEAR(column_solids(result), expected, 1e-9 * expected);
}

}  // namespace
}  // namespace slurox::test
