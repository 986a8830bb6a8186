// The self-weight switches: a flux boundary with a non-zero velocity starts
// drained and goes back to its flux once the drained boundary lets out less
// water than the flux would (top) or no more than it (bottom). The legacy
// entry fixes the velocities at 0, so only the core reaches these branches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

constexpr const char* kTopDominates = " SELF-WEIGHT CONSOLIDATION DOMINATES  AT TOP!";
constexpr const char* kTopSwitchTime = "  THE DESSICATION PROCESS START AT : ";
constexpr const char* kBottomSwitchTime =
    "  TIME WHEN THE SELF-WEIGHT CONSOLIDATION ENDS AT BOTTOM : ";

TEST(SelfWeightSwitch, TopStaysDrainedWhileItOutflowsTheEvaporationThenTakesTheFlux) {
  RunInputs in = slurry_inputs();
  in.top_code = 1;
  in.VT = 3.0e-3;  // the drained top lets out more than this early on, less later
  set_output_times(in, {10.0, 100.0, 1000.0});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);

  EXPECT_EQ(in.top_code, 1) << "the switch gives the top back to its flux condition";
  const auto console = run.console_records();
  const std::size_t dominated = count_containing(console, "SELF-WEIGHT CONSOLIDATION DOMINATES");
  EXPECT_GT(dominated, 0U);
  EXPECT_EQ(count_containing(console, kTopDominates), dominated) << "the two texts, joined";

  // The switch takes the step again, with the flux, over the same interval:
  // the switch time is the start of that step, the end of the last step the
  // top stayed drained in, and the run never steps back in time.
  const auto ts = run.records("ts.out");
  const auto switch_lines = records_starting(ts, kTopSwitchTime);
  ASSERT_EQ(switch_lines.size(), 1U);
  const double switched_at = std::stod(switch_lines[0].substr(std::string(kTopSwitchTime).size()));
  EXPECT_GT(switched_at, 10.0);
  EXPECT_LT(switched_at, 1000.0);

  std::vector<std::size_t> time_line_at;  // console index of each step's time line
  std::size_t last_dominated = 0;
  for (std::size_t i = 0; i < console.size(); ++i) {
    if (starts_with(console[i], " TIME = ")) time_line_at.push_back(i);
    if (console[i] == kTopDominates) last_dominated = i;
  }
  const std::vector<double> times = step_times(console);
  for (std::size_t k = 1; k < times.size(); ++k) EXPECT_GT(times[k], times[k - 1]) << k;
  std::size_t drained_last = times.size();
  for (std::size_t k = 0; k < times.size(); ++k) {
    if (written_as(times[k], switched_at, 5)) drained_last = k;
  }
  ASSERT_LT(drained_last, times.size()) << "no step ends at the switch time";
  EXPECT_LT(last_dominated, time_line_at[drained_last]);
  if (drained_last > 0) {
    EXPECT_GT(last_dominated, time_line_at[drained_last - 1]);
  }
}

TEST(SelfWeightSwitch, BottomGoesBackAtOnceWhenTheDrainedBaseLetsOutMoreThanItsFlux) {
  RunInputs in = slurry_inputs();
  in.bottom_code = 4;  // a velocity; the dialogue makes it the flux code 1
  in.VB = -1.0e-4;     // downward: the drained base lets out more from the first step on
  in.starting_time = 5.0;
  set_output_times(in, {10.0, 50.0});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);

  EXPECT_EQ(in.bottom_code, 1);
  EXPECT_EQ(count_containing(run.console_records(), "AT BOTTOM!"), 0U);
  // The first step is taken again from its start, the starting time.
  const auto lines = records_starting(run.records("ts.out"), kBottomSwitchTime);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(written_as(std::stod(lines[0].substr(std::string(kBottomSwitchTime).size())), 5.0,
                         14));
  EXPECT_TRUE(records_starting(run.records("ts.out"), kTopSwitchTime).empty());
}

// A run that starts at time 0 and switches in its first step switches at
// time 0: with the corrected rules that is reported like any other switch
// time (the legacy rules read a switch time of 0 as no switch), once.
TEST(SelfWeightSwitch, ASwitchInTheFirstStepOfARunFromTimeZeroIsReported) {
  RunInputs in = slurry_inputs();
  in.bottom_code = 4;
  in.VB = -1.0e-4;
  in.starting_time = 0.0;
  in.legacy_rules = false;
  set_output_times(in, {10.0, 50.0});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(in.bottom_code, 1);
  const auto lines = records_starting(run.records("ts.out"), kBottomSwitchTime);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(std::stod(lines[0].substr(std::string(kBottomSwitchTime).size())), 0.0);
  EXPECT_TRUE(records_starting(run.records("ts.out"), kTopSwitchTime).empty());
}

}  // namespace
}  // namespace slurox::test
