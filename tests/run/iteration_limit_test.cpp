// The iteration limit: a step whose iterates never agree is damped once after
// its 601st non-converged iteration and accepted. A convergence tolerance of
// 0, read from the console (a desiccation code above 2 asks for both
// tolerances), makes every step reach the limit.

#include <gtest/gtest.h>

#include <string>

#include "run_fixture.h"

namespace slurox::test {
namespace {

TEST(IterationLimit, EveryStepThatNeverConvergesIsDampedAndAcceptedAfter602Solves) {
  RunInputs in = quick_inputs();
  in.desiccation_code = 5;
  set_output_times(in, {0.05});
  CaseRun run("1e-20\n0\n2\n");  // ERROR, ERROR1 = 0, then desiccation code 2
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);

  const auto console = run.console_records();
  const auto time_lines = records_starting(console, " TIME = ");
  ASSERT_GT(time_lines.size(), 0U);
  EXPECT_EQ(count_containing(console, "CONVERGENCE PROBLEM OCCURS!!!!!!"), time_lines.size());
  for (const std::string& line : time_lines) {
    // 601 counted iterations, then the damped one: ITERATION NO = 602.
    EXPECT_EQ(line.substr(line.size() - 3), "602") << line;
  }
  EXPECT_EQ(result.solves, 602 * result.steps);
  EXPECT_TRUE(written_as(step_times(console).back(), 0.05, 5));
}

}  // namespace
}  // namespace slurox::test
