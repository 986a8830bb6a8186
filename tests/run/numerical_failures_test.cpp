// Runs that cannot give a result stop as a numerical failure (status 3) with a
// console line saying why, instead of ending as if normally: a figure that is
// no longer finite, the bound on the steps of a run, a step halved a hundred
// times, a step too small to change the time, a run that is not advancing.
// The result then reports the last accepted state, every figure of it finite,
// and the files end with the last output written before the stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "column_solids.h"
#include "run_fixture.h"
#include "slurox/slurox.h"

namespace slurox::test {
namespace {

// A number written as not finite (NaN, Inf in any case, with a sign), or a
// field too narrow for its number.
bool shows_a_broken_number(const std::string& text) {
  static const std::regex broken(R"((^|[^A-Za-z])[-+]?(nan|inf)|\*\*\*)", std::regex::icase);
  return std::regex_search(text, broken);
}

// What every stop leaves: files whose records are complete and finite, a
// "ts.out" that ends with its last output row (no summary), an "input" with no
// stopping time, the two closing console lines, and a result whose column and
// figures are finite.
void expect_a_clean_stop(const CaseRun& run, const RunResult& result, const char* line) {
  EXPECT_EQ(result.status, SLUROX_STATUS_NUMERICAL_FAILURE);
  EXPECT_EQ(result.ending, RunEnding::Stopped);
  for (const char* name : kRunFiles) {
    const std::string text = run.file(name);
    EXPECT_FALSE(shows_a_broken_number(text)) << name;
    if (!text.empty()) {
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    }
  }
  const std::vector<std::string> ts = run.records("ts.out");
  ASSERT_GE(ts.size(), 4U);
  EXPECT_FALSE(starts_with(ts.back(), " THE TOTAL HEIGHT")) << ts.back();
  EXPECT_EQ(count_containing(run.records("input"), "STOPPING TIME"), 0U);

  const std::vector<std::string> console = run.console_records();
  ASSERT_GE(console.size(), 2U);
  EXPECT_TRUE(starts_with(console[console.size() - 2], line)) << console[console.size() - 2];
  EXPECT_EQ(console.back(), "  PROGRAM STOPS FOR A NUMERICAL FAILURE!");

  EXPECT_TRUE(std::isfinite(result.final_time));
  EXPECT_TRUE(std::isfinite(result.top_outflow) && std::isfinite(result.bottom_outflow));
  ASSERT_GT(result.NNODE, 0);
  for (std::int32_t i = 0; i < result.NNODE; ++i) {
    ASSERT_TRUE(std::isfinite(result.ZNODE[static_cast<std::size_t>(i)])) << i;
    ASSERT_TRUE(std::isfinite(result.ERATIO[static_cast<std::size_t>(i)])) << i;
  }
}

std::size_t halvings_in_a_row(const std::vector<std::string>& console) {
  std::size_t most = 0;
  std::size_t now = 0;
  for (const std::string& r : console) {
    if (r == "  INSTABILITY OCCURS!!!!!!!!") most = std::max(most, ++now);
    if (starts_with(r, " TIME = ")) now = 0;
  }
  return most;
}

// With B1 = -1e-6 the stress of a void ratio a little below E0 is
// (e/A1)^(-1e6): it overflows, and the first step's iterate is not a number
// at once. Before, every comparison with it was false: the run ended "by
// quiet steps" with NaN in the files. The first step fails, so the result is
// the starting state.
TEST(NumericalFailure, AVoidRatioThatIsNotANumberStopsTheRunAtTheLastAcceptedState) {
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.B1 = -1e-6;
  in.MAXDT = 5.0;
  set_output_times(in, {10.0, 100.0});
  const RunResult result = run.run(in);
  expect_a_clean_stop(run, result, "  THE VOID RATIO IS NOT A NUMBER AT NODE ");
  EXPECT_TRUE(starts_with(result.message, "the void ratio is not a number at node "))
      << result.message;
  EXPECT_EQ(result.steps, 0);
  EXPECT_EQ(result.final_time, 0.0);
  EXPECT_EQ(result.top_outflow, 0.0);
  // The steady state was worked out at set-up, before the loop.
  EXPECT_TRUE(result.steady_state_height.has_value());
  EXPECT_EQ(run.records("ts.out").size(), 4U);  // headings and the starting row
}

// Under the corrected rules an iterate that is not a number is an iteration
// that failed: it halves the step, which is taken again, and the run goes on.
// The legacy rules stop such a run (above). Each case ends normally with
// every figure finite and the solids it started with.
struct NotANumberCase {
  const char* name;
  void (*change)(RunInputs&);
  bool halves_first_step;  // the first step's iterate is not a number
};

TEST(CorrectedRules, AnIterateThatIsNotANumberHalvesTheStepAndTheRunGoesOn) {
  const NotANumberCase cases[] = {
      // The first step's iterate overflows at once (as above); a step halved
      // a dozen times does not, and the column comes to its steady state.
      {"a stress beyond the largest real",
       [](RunInputs& in) {
         in.B1 = -1e-6;
         in.C = 1.0002e-5;
         in.MAXDT = 5.0;
         set_output_times(in, {10.0, 100.0});
       },
       true},
      // Steps of 50 land on 1000 from a start within rounding of it: the step
      // cut back to the output time had no length (a step of zero, whose
      // coefficients are not numbers). Before, the run stopped at 1000.
      {"a step landing on an output time it almost reached",
       [](RunInputs& in) {
         in.C = 1.0002e-5;
         set_output_times(in, {10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 30000.0});
       },
       false},
  };
  for (const NotANumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunInputs legacy = slurry_inputs();
    c.change(legacy);
    CaseRun legacy_run;
    const RunResult stopped = legacy_run.run(legacy);
    EXPECT_EQ(stopped.status, SLUROX_STATUS_NUMERICAL_FAILURE);
    EXPECT_TRUE(starts_with(stopped.message, "the void ratio is not a number")) << stopped.message;

    RunInputs in = slurry_inputs();
    c.change(in);
    in.legacy_rules = false;
    CaseRun run;
    const RunResult result = run.run(in);
    ASSERT_EQ(result.status, 0) << result.message;
    EXPECT_NE(result.ending, RunEnding::Stopped);
    EXPECT_GT(result.final_time, stopped.final_time);
    if (c.halves_first_step) {
      // A rising error writes its iteration line, then the halving; a failed
      // iteration writes no line of its own: two halvings in a row.
      const std::vector<std::string> console = run.console_records();
      const std::string halving = "  INSTABILITY OCCURS!!!!!!!!";
      EXPECT_NE(std::adjacent_find(console.begin(), console.end(),
                                   [&](const std::string& a, const std::string& b) {
                                     return a == halving && b == halving;
                                   }),
                console.end());
    }
    for (const char* name : {"vd.out", "ts.out", "tc.out"}) {
      EXPECT_FALSE(shows_a_broken_number(run.file(name))) << name;
    }
    ASSERT_GT(result.NNODE, 0);
    for (std::int32_t i = 0; i < result.NNODE; ++i) {
      ASSERT_TRUE(std::isfinite(result.ZNODE[static_cast<std::size_t>(i)])) << i;
      ASSERT_TRUE(std::isfinite(result.ERATIO[static_cast<std::size_t>(i)])) << i;
    }
    const double E0 = in.A1 * std::pow(in.Z1, in.B1);
    const double solids = in.H0 / (1.0 + E0);
    EXPECT_NEAR(solids_of(result, E0), solids, 1e-6 * solids);
    EXPECT_NEAR(result.solids_height, solids, 1e-6 * solids);
  }
}

// Solids lighter than water give the base a negative effective stress: the
// steady state has no void ratio there, (negative)^B1. The set-up stops before
// anything is listed; the lowest node, which carries the most, fails first.
TEST(NumericalFailure, ASteadyStateThatIsNotANumberStopsTheSetUp) {
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.GS = 0.9;
  set_output_times(in, {10.0});
  const RunResult result = run.run(in);
  EXPECT_EQ(result.status, SLUROX_STATUS_NUMERICAL_FAILURE);
  EXPECT_EQ(result.message, "the steady-state void ratio is not a number at node 1 at time 0");
  EXPECT_FALSE(result.steady_state_height.has_value());
  EXPECT_TRUE(run.records("vd.out").empty());
  EXPECT_EQ(run.records("ts.out").size(), 3U);
  const std::vector<std::string> console = run.console_records();
  ASSERT_GE(console.size(), 2U);
  EXPECT_TRUE(starts_with(console[console.size() - 2],
                          "  THE STEADY-STATE VOID RATIO IS NOT A NUMBER AT NODE            1"));
}

// The final record of "tc.out" gives the rate of the crust's loss since the
// crack appeared, or since the start: a drying run with no output time ends at
// its start, and that rate divides by no time. Before, "tc.out" ended with a
// rate of NaN; now none of the closing records is written.
TEST(NumericalFailure, ACrackRecordThatIsNotANumberIsNotWritten) {
  CaseRun run;
  RunInputs in = quick_inputs();
  in.H0 = 1.0;
  in.bottom_code = 1;
  dry_at_top(in, 0.005);
  in.NO = 0;
  const RunResult result = run.run(in);
  expect_a_clean_stop(run, result, "  THE RATE OF THE CRACK RECORD IS NOT A NUMBER AT TIME ");
  EXPECT_EQ(result.message, "the rate of the crack record is not a number at time 0");
  EXPECT_EQ(run.records("tc.out").size(), 2U);  // its headings only
}

// The quick soil's first ten steps converge at once and grow by half from
// 0.02: they end at 0.02 (1.5^10 - 1) / 0.5 = 2.2666015625, short of the only
// output time. The bound of ten steps stops the run there.
TEST(StepBound, StopsTheRunAfterItsLastAllowedStep) {
  CaseRun run;
  RunInputs in = quick_inputs();
  set_output_times(in, {5.0});
  in.max_steps = 10;
  const RunResult result = run.run(in);
  expect_a_clean_stop(run, result,
                      "  THE BOUND OF           10 STEPS OF THE RUN IS REACHED AT TIME");
  EXPECT_EQ(result.steps, 10);
  EXPECT_NEAR(result.final_time, 2.2666015625, 1e-12);
  EXPECT_EQ(result.message, "the run reached its bound of 10 steps at time 2.2666");
  const std::vector<double> times = step_times(run.console_records());
  ASSERT_EQ(times.size(), 10U);
  EXPECT_TRUE(written_as(times.back(), 2.2666015625, 5));
}

// The bound counts the accepted steps of the whole run: a run that needs
// exactly max_steps of them ends as it would without the bound, one fewer
// stops it after the last it allows.
TEST(StepBound, CountsTheAcceptedStepsOfTheWholeRun) {
  RunInputs in = quick_inputs();
  set_output_times(in, {1.0, 3.0});
  CaseRun free_run;
  RunInputs free_inputs = in;
  const RunResult unbounded = free_run.run(free_inputs);
  ASSERT_EQ(unbounded.ending, RunEnding::LastOutputTime);
  ASSERT_GT(unbounded.steps, 5);

  CaseRun exact;
  RunInputs exact_inputs = in;
  exact_inputs.max_steps = unbounded.steps;
  const RunResult just_enough = exact.run(exact_inputs);
  EXPECT_EQ(just_enough.ending, RunEnding::LastOutputTime);
  for (const char* name : kRunFiles) EXPECT_EQ(exact.file(name), free_run.file(name)) << name;
  EXPECT_EQ(exact.console(), free_run.console());

  CaseRun short_run;
  RunInputs short_inputs = in;
  short_inputs.max_steps = unbounded.steps - 1;
  const RunResult stopped = short_run.run(short_inputs);
  expect_a_clean_stop(short_run, stopped, "  THE BOUND OF ");
  EXPECT_EQ(stopped.steps, unbounded.steps - 1);
  // The output at 1 was reached before the bound: it is the last row.
  const std::vector<std::string> ts = short_run.records("ts.out");
  ASSERT_EQ(ts.size(), 5U);
  EXPECT_EQ(ts.back().substr(0, 11), " 0.1000E+01");
}

TEST(StepBound, BelowOneIsRefusedBeforeAnythingIsWritten) {
  CaseRun run;
  RunInputs in = quick_inputs();
  set_output_times(in, {1.0});
  in.max_steps = 0;
  const RunResult result = run.run(in);
  EXPECT_EQ(result.status, SLUROX_STATUS_REFUSED_INPUT);
  EXPECT_EQ(result.message, "max_steps not positive");
  EXPECT_FALSE(run.exists("input"));
  EXPECT_EQ(run.console_records().back(),
            " INVALID BOUND ON THE STEPS OF THE RUN (MUST BE POSITIVE), MAX STEPS =           0");
}

// A conductivity C makes the normalised first step C/1e-5 times that of the
// slurry: every halving of a diverging first step halves it, until it is small
// enough to converge. C = 1e20 needs some 70 halvings in a row and ends
// normally; C = 1e40 would need about 65 more than that and is stopped at the
// hundredth.
struct HalvingCase {
  double C;
  std::int32_t status;
};

class Halvings : public ::testing::TestWithParam<HalvingCase> {};

TEST_P(Halvings, AreBoundedAtAHundredInARow) {
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.C = GetParam().C;
  in.bottom_code = 3;
  in.MAXDT = 5.0;
  set_output_times(in, {10.0, 1000.0});
  const RunResult result = run.run(in);
  const std::size_t halvings = halvings_in_a_row(run.console_records());
  if (GetParam().status == 0) {
    EXPECT_EQ(result.status, 0);
    EXPECT_GT(halvings, 60U);
    EXPECT_LT(halvings, 100U);
    return;
  }
  expect_a_clean_stop(run, result,
                      "  THE STEP WAS HALVED          100 TIMES WITHOUT BEING ACCEPTED AT TIME");
  EXPECT_EQ(halvings, 100U);
  EXPECT_EQ(result.steps, 0);
}

INSTANTIATE_TEST_SUITE_P(Conductivity, Halvings,
                         ::testing::Values(HalvingCase{1e20, 0},
                                           HalvingCase{1e40, SLUROX_STATUS_NUMERICAL_FAILURE}));

// At a time of 1e17 the doubles are 16 apart: a step of at most MAXDT = 5
// leaves the time where it is, and cannot grow past MAXDT to move it. At 1e15
// (doubles 0.125 apart) the first steps, of 0.005, do not move the time
// either, but they grow until they do: that run goes on to its output time.
TEST(StepTooSmall, StopsARunWhoseLargestStepCannotChangeTheTime) {
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.MAXDT = 5.0;
  in.starting_time = 1e17;
  set_output_times(in, {1e17 + 1024.0});
  const RunResult result = run.run(in);
  expect_a_clean_stop(run, result, "  THE STEP ");
  EXPECT_EQ(count_containing(run.console_records(), "IS TOO SMALL TO CHANGE THE TIME"), 1U);
  EXPECT_EQ(result.message, "the step 5 is too small to change the time 1e+17");
  EXPECT_EQ(result.steps, 0);
  EXPECT_DOUBLE_EQ(result.final_time, 1e17);
}

TEST(StepTooSmall, LetsAStepGrowUntilItChangesTheTime) {
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.MAXDT = 5.0;
  in.starting_time = 1e15;
  set_output_times(in, {1e15 + 100.0});
  const RunResult result = run.run(in);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);
  EXPECT_DOUBLE_EQ(result.final_time, 1e15 + 100.0);
}

// A soil whose step, near a base being refined, grows by half for a few
// steps and is then halved back again: from t = 99 on it creeps on by about
// 1.2e-4 a step against a largest step of 92.2. Before, it ran its million
// steps (150 s, 431 MB of console) to the step bound.
RunInputs held_down_inputs(bool legacy_rules, std::initializer_list<double> outputs) {
  RunInputs in = slurry_inputs();
  in.A1 = 0.875;
  in.B1 = -0.367;
  in.Z1 = 0.00386;
  in.C = 0.00166;
  in.D = -4.17;
  in.GS = 4.44;
  in.GW = 79.2;
  in.H0 = 0.523;
  in.ME = 0.1;
  in.MAXDT = 92.2;
  in.legacy_rules = legacy_rules;
  set_output_times(in, outputs);
  return in;
}

// The progress test looks at windows of 5000 steps; the first one holds the
// steps before the run stalled, the second stops it. The figures of the
// console line show the rule by themselves: a mean step below a thousandth
// of MAXDT, and a pace at which the steps left cannot reach the last output.
TEST(NoProgress, StopsARunWhoseStepIsHeldDownByItsHalvings) {
  for (const bool legacy_rules : {true, false}) {
    SCOPED_TRACE(legacy_rules ? "legacy rules" : "corrected rules");
    CaseRun run;
    RunInputs in = held_down_inputs(legacy_rules, {1.0, 10.0, 100.0, 1000.0});
    const RunResult result = run.run(in);
    EXPECT_EQ(result.status, SLUROX_STATUS_NUMERICAL_FAILURE);
    EXPECT_EQ(result.ending, RunEnding::Stopped);
    EXPECT_EQ(result.steps, 10000);
    EXPECT_EQ(result.message.rfind("the run is not advancing: its last 5000 steps", 0), 0U)
        << result.message;

    const std::vector<std::string> console = run.console_records();
    static const std::regex times(R"(FROM +(\S+) +TO +(\S+))");
    std::smatch m;
    ASSERT_GE(console.size(), 2U);
    EXPECT_EQ(console.back(), "  PROGRAM STOPS FOR A NUMERICAL FAILURE!");
    const std::string& line = console[console.size() - 2];
    EXPECT_TRUE(starts_with(line, "  THE RUN IS NOT ADVANCING: ITS LAST         5000 STEPS"));
    ASSERT_TRUE(std::regex_search(line, m, times)) << line;
    const double from = std::stod(m[1].str());
    const double to = std::stod(m[2].str());
    EXPECT_NEAR(to, result.final_time, 1e-12 * to);
    // The files end with the last output written (the time 100), finite;
    // "input" shows D = -4.17 as the asterisks of its G10.5 field.
    EXPECT_FALSE(shows_a_broken_number(run.file("vd.out")));
    EXPECT_FALSE(shows_a_broken_number(run.file("ts.out")));
    EXPECT_EQ(count_containing(run.records("input"), "STOPPING TIME"), 0U);
    EXPECT_LT((to - from) / 5000.0, in.MAXDT / 1000.0);
    EXPECT_LT((to - from) * (1000000.0 - 10000.0) / 5000.0, 1000.0 - to);
    // The run had stalled: the first window took it to some 99.
    EXPECT_GT(from, 99.0);
    EXPECT_LT(to, 101.0);
  }
}

// Slow steps are no stall when they reach the end: the same run with its
// last output at 100.3 creeps there in some 13000 steps and ends normally;
// steps held down by MAXDT itself are not slow either, and such a run goes
// on to the step bound.
TEST(NoProgress, LeavesSlowRunsThatReachTheirEndAndSmallLargestSteps) {
  CaseRun creeping_run;
  RunInputs slow = held_down_inputs(false, {1.0, 10.0, 100.3});
  const RunResult creeping = creeping_run.run(slow);
  EXPECT_EQ(creeping.status, 0) << creeping.message;
  EXPECT_EQ(creeping.ending, RunEnding::LastOutputTime);
  EXPECT_GT(creeping.steps, 10000);
  EXPECT_DOUBLE_EQ(creeping.final_time, 100.3);

  CaseRun tiny_run;
  RunInputs tiny = quick_inputs();
  tiny.MAXDT = 1e-6;
  tiny.max_steps = 11000;
  set_output_times(tiny, {1.0});
  const RunResult bounded = tiny_run.run(tiny);
  expect_a_clean_stop(tiny_run, bounded,
                      "  THE BOUND OF        11000 STEPS OF THE RUN IS REACHED AT TIME");
  EXPECT_EQ(bounded.steps, 11000);
}

}  // namespace
}  // namespace slurox::test
