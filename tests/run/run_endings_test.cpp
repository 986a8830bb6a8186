// Every way a run ends that a caller can reach, with what each leaves in the
// files, on the console and in the result arrays: no output time, the last
// output time, quiet steps, the minimum void ratio, and the stops of the
// set-up. (The end by the steady state is in physics_test.cpp. The runaway end
// cannot be reached while every void ratio is held within (0, E0]: its test,
// a marching difference above the node count, needs squared changes of the
// normalised void ratio above 501 on average.)

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

const char* const kResultFiles[] = {"vd.out", "heights.out", "voids.out", "ts.out", "tc.out"};

// The pairs conpro appends to "input": free-form records of two reals, void
// ratio then elevation, from the top node down every tenth node.
struct Pair {
  double e, z;
};
std::vector<Pair> final_pairs(const std::vector<std::string>& input) {
  std::vector<Pair> pairs;
  for (const std::string& r : input) {
    std::istringstream fields(r);
    Pair p{};
    std::string rest;
    if (r.find_first_not_of(" 0123456789.E+-") == std::string::npos && (fields >> p.e >> p.z) &&
        !(fields >> rest)) {
      pairs.push_back(p);
    }
  }
  return pairs;
}

// NO = 0: the first step is -1.0 or less, no step is taken, and the starting
// profile is written twice, at the start and at the end of the run.
TEST(RunEnds, WithoutOutputTimesAfterTheStartingProfileTwice) {
  CaseRun run;
  RunInputs in = quick_inputs();
  in.starting_time = 2.5;
  in.NO = 0;
  for (double& t : in.OPT) t = 9.0;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::NoOutputTime);
  EXPECT_EQ(result.steps, 0);
  for (double t : in.OPT) EXPECT_EQ(t, -1.0);

  const std::vector<std::string> vd = run.records("vd.out");
  EXPECT_EQ(records_starting(vd, "TIME = ").size(), 2U);
  EXPECT_EQ(count_containing(vd, "INITIAL STATE"), 2U);
  EXPECT_EQ(count_containing(vd, "ALPHA"), 0U);
  const std::vector<std::string> ts = run.records("ts.out");
  ASSERT_EQ(ts.size(), 3U + 2U + 1U);
  EXPECT_EQ(ts[3], ts[4]);
  EXPECT_TRUE(starts_with(ts[5], " THE TOTAL HEIGHT OF SOIL SOLID IS "));
  EXPECT_TRUE(step_times(run.console_records()).empty());

  // Both listings are at the starting time: column 1 is written twice.
  EXPECT_DOUBLE_EQ(run.arrays.RTIME[0], 2.5);
  EXPECT_EQ(run.arrays.columns(), 1U);

  // The final column in "input": 51 pairs from the top, then the height of the
  // top node and the stopping time, the starting time.
  const std::vector<std::string> input = run.records("input");
  const std::vector<Pair> pairs = final_pairs(input);
  ASSERT_EQ(pairs.size(), 51U);
  EXPECT_TRUE(written_as(pairs.front().z, 10.000000474974513, 15));
  EXPECT_EQ(pairs.back().z, 0.0);
  for (const Pair& p : pairs) EXPECT_EQ(p.e, 5.0);
  ASSERT_GE(input.size(), 2U);
  EXPECT_EQ(input[input.size() - 2], " 10.000    \t\tFINAL HEIGHT OF SOIL");
  EXPECT_EQ(input[input.size() - 1], " 2.5000    \t\tSTOPPING TIME");
}

// The last output time ends the run: its results are written once, by the
// end of run, after the time line of the step that reached it.
TEST(RunEnds, AtTheLastOutputTimeWithItsResultsOnce) {
  CaseRun run;
  RunInputs in = quick_inputs();
  set_output_times(in, {0.06, 0.3});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);

  EXPECT_EQ(run.arrays.columns(), 3U);
  EXPECT_DOUBLE_EQ(run.arrays.RTIME[1], 0.06);
  EXPECT_DOUBLE_EQ(run.arrays.RTIME[2], 0.3);
  EXPECT_DOUBLE_EQ(result.final_time, 0.3);
  EXPECT_EQ(records_starting(run.records("vd.out"), "TIME = ").size(), 3U);
  EXPECT_EQ(run.records("ts.out").size(), 3U + 3U + 1U);
  const std::vector<double> times = step_times(run.console_records());
  ASSERT_FALSE(times.empty());
  EXPECT_TRUE(written_as(times.back(), 0.3, 5));
  EXPECT_EQ(count_containing(run.records("input"), "\t\tSTOPPING TIME"), 1U);
}

// A desiccation code above 2 reads ERROR, ERROR1 and the code to go on with
// from the console. With ERROR = 1000 no node moves faster than ERROR (a
// squared change of at most 1 over a step of at least 0.02), so every step is
// quiet and the fourth ends the run, with no time line of its own. The steps
// are 0.02 growing by half: the run ends at 0.02 (1 + 1.5 + 2.25 + 3.375).
TEST(RunEnds, AfterFourQuietStepsWhenTheConsoleSetsALargeError) {
  CaseRun run("1000.0\n1e-20\n2\n");
  RunInputs in = quick_inputs();
  in.desiccation_code = 5;
  set_output_times(in, {5.0});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::QuietSteps);
  EXPECT_EQ(in.desiccation_code, 2);
  EXPECT_EQ(count_containing(run.records("input"), " 5\t\t3-D DESSICATION STATUS"), 1U);

  const std::vector<std::string> console = run.console_records();
  ASSERT_EQ(count_containing(console, "INSTABILITY"), 0U) << "a halving would change the steps";
  EXPECT_EQ(result.steps, 4);
  EXPECT_EQ(step_times(console).size(), 3U);
  EXPECT_EQ(
      records_starting(console, " REACHED THE MINIMUM MARCHING DIFFERENCE = 1000.0    ").size(),
      1U);
  const double end_time = 0.02 * (1.0 + 1.5 + 2.25 + 3.375);
  EXPECT_NEAR(result.final_time, end_time, 1e-12);
  EXPECT_EQ(run.arrays.columns(), 2U);
  EXPECT_NEAR(run.arrays.RTIME[1], end_time, 1e-12);
}

// The minimum void ratio: a pervious base takes at once the void ratio the
// whole buoyant weight gives it, 5 (16.19 Hs + 0.1)^-0.2 = 2.80 with
// Hs = 1.12, below ME = 3, so node 1 stops the run in its first step. The
// results and the summary are written first; the stop comes back with status
// 4, and the listing shows the bottom at ME.
TEST(RunEnds, AtTheMinimumVoidRatioWithTheResultsWritten) {
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.bottom_code = 3;
  in.ME = 3.0;
  set_output_times(in, {10.0});
  const RunResult result = run.run(in);
  EXPECT_EQ(result.status, SLUROX_STATUS_MINIMUM_VOID_RATIO);
  EXPECT_EQ(result.ending, RunEnding::MinimumVoidRatio);

  const std::vector<std::string> console = run.console_records();
  ASSERT_GE(console.size(), 2U);
  // Free-form records of texts that begin with a blank of their own.
  EXPECT_EQ(console[console.size() - 2], "  REACH THE MINIMUM VOID RATIO AT NODE            1");
  EXPECT_EQ(console[console.size() - 1], "  PROGRAM STOPS FOR REACHING MINIMUM VOID RATIO!");
  EXPECT_TRUE(step_times(console).empty());

  EXPECT_EQ(run.arrays.columns(), 2U);
  EXPECT_EQ(run.arrays.RVOID[HostArrays::at(2, 51)], 3.0);
  const std::vector<std::string> vd = run.records("vd.out");
  ASSERT_FALSE(vd.empty());
  EXPECT_EQ(vd.back().substr(0, 4), "   1");
  EXPECT_EQ(vd.back().substr(16, 12), "  0.3000E+01");
  // Its solid content shows the void ratio the base took, under the whole
  // buoyant weight of the solids, not ME.
  const double Hs = 10.0 * (500.0 * kSpacing) / (1.0 + 5.0 * std::pow(0.1, -0.2));
  const double base_void_ratio = 5.0 * std::pow((2.65 - 1.0) * 9.81 * Hs + 0.1, -0.2);
  EXPECT_TRUE(written_as(field(vd.back(), 28, 12), 2.65 / (2.65 + base_void_ratio), 4));
  const std::vector<std::string> input = run.records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_EQ(final_pairs(input).size(), 51U);
  EXPECT_NE(input.back().find("\t\tSTOPPING TIME"), std::string::npos);
  const std::vector<std::string> ts = run.records("ts.out");
  ASSERT_EQ(ts.size(), 3U + 2U + 1U);
  EXPECT_TRUE(starts_with(ts.back(), " THE TOTAL HEIGHT OF SOIL SOLID IS "));
}

// Stops before the time loop: each refuses the run with status 2 after its
// console line, and leaves the files as far as the run got.
struct SetUpStop {
  const char* name;
  std::int32_t staged_filling_code;
  std::int32_t top_code;
  std::string last_console_line;
  bool result_files;  // the result files were opened before the stop
};
// Names the case in the test listing.
void PrintTo(const SetUpStop& c, std::ostream* os) { *os << c.name; }

class SetUpStops : public ::testing::TestWithParam<SetUpStop> {};

TEST_P(SetUpStops, RefuseTheRunWithTheirMessage) {
  const SetUpStop& c = GetParam();
  CaseRun run;
  RunInputs in = quick_inputs();
  in.staged_filling_code = c.staged_filling_code;
  in.top_code = c.top_code;
  set_output_times(in, {1.0});
  const RunResult result = run.run(in);
  EXPECT_EQ(result.status, SLUROX_STATUS_REFUSED_INPUT);
  EXPECT_EQ(result.ending, RunEnding::Stopped);
  EXPECT_EQ(result.NNODE, 0);
  const std::vector<std::string> console = run.console_records();
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), c.last_console_line);
  EXPECT_TRUE(step_times(console).empty());
  for (const char* name : kResultFiles) EXPECT_EQ(run.exists(name), c.result_files) << name;
  if (c.result_files) {
    EXPECT_EQ(run.records("ts.out").size(), 3U);
    EXPECT_EQ(run.records("tc.out").size(), 2U);
    EXPECT_EQ(run.file("vd.out"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    RunEnds, SetUpStops,
    ::testing::Values(
        // Staged filling with an evaporating top: the dialogue stops after the
        // top code's record; no result file is opened.
        SetUpStop{"StagedFillingWithEvaporatingTop", 1, 1,
                  " EVAPORATION ON TOP BOUNDARY IS NOT ACCEPTABLE IN       STAGE FILLING "
                  "PROCESS!!",
                  false},
        // Staged filling of a new column with no stage: its first stage
        // begins when it ends (both -1.0), an instantaneous filling.
        SetUpStop{"NewColumnWithInstantaneousFirstStage", 1, 2,
                  " PLEASE SPECIFY INITIAL HEIGHT INSTEAD OF INSTANEOUS FILLING!", true}),
    [](const ::testing::TestParamInfo<SetUpStop>& info) { return std::string(info.param.name); });

TEST(RunEnds, EvaporatingTopInStagedFillingStopsAfterTheTopCodeRecord) {
  CaseRun run;
  RunInputs in = quick_inputs();
  in.staged_filling_code = 1;
  in.top_code = 1;
  set_output_times(in, {1.0});
  run.run(in);
  const std::vector<std::string> input = run.records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_EQ(input.back(), " 1\t\tTOP BOUNDARY CONDITION");
}

// The desiccation path needs the crust constants, which a host cannot give
// (they are 0.0): such a run is refused at set-up, after the whole dialogue,
// rather than run on constants that make every figure not a number.
TEST(RunEnds, DesiccationWithoutCrustConstantsIsRefusedAtSetUp) {
  CaseRun run;
  RunInputs in = quick_inputs();
  in.desiccation_code = 1;
  set_output_times(in, {0.1});
  const RunResult result = run.run(in);
  EXPECT_EQ(result.status, SLUROX_STATUS_REFUSED_INPUT);
  EXPECT_EQ(result.ending, RunEnding::Stopped);
  EXPECT_EQ(result.steps, 0);
  const std::vector<std::string> console = run.console_records();
  ASSERT_FALSE(console.empty());
  EXPECT_NE(console.back().find("DESSICATION"), std::string::npos) << console.back();
  EXPECT_TRUE(step_times(console).empty());
  const std::vector<std::string> input = run.records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_EQ(input.back(), "  51            NUMBER OF NODE");
}

}  // namespace
}  // namespace slurox::test
