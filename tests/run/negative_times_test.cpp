// Times are labels: a run that starts at -100 with outputs at -50 and 10 is
// the run that starts at 0 with outputs at 50 and 110, its times moved by
// -100. The figures of the two agree to the rounding of the times (a time
// near 0 and one near 100 are rounded differently); the output times are
// those given, in the files and in the result arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

struct ShiftedCase {
  const char* name;
  double start;
  double first, last;  // the two output times
};

class NegativeTimes : public ::testing::TestWithParam<ShiftedCase> {};

TEST_P(NegativeTimes, RunAsTheSameRunStartingAtZero) {
  const ShiftedCase& c = GetParam();
  RunInputs shifted = slurry_inputs();
  shifted.MAXDT = 5.0;
  RunInputs from_zero = shifted;
  shifted.starting_time = c.start;
  set_output_times(shifted, {c.first, c.last});
  set_output_times(from_zero, {c.first - c.start, c.last - c.start});

  CaseRun run;
  const RunResult result = run.run(shifted);
  CaseRun reference;
  const RunResult expected = reference.run(from_zero);
  ASSERT_EQ(expected.ending, RunEnding::LastOutputTime);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);
  EXPECT_NEAR(result.steps, expected.steps, 1);
  ASSERT_EQ(run.arrays.columns(), 3U);
  const double times[] = {c.start, c.first, c.last};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(run.arrays.RTIME[k], times[k], 1e-9 * std::fabs(times[k]) + 1e-12) << k;
    EXPECT_NEAR(run.arrays.RHEIGHT[k], reference.arrays.RHEIGHT[k], 1e-9) << k;
  }
  EXPECT_NEAR(result.top_outflow, expected.top_outflow, 1e-9);
  EXPECT_NEAR(result.final_time, c.last, 1e-9);

  // "ts.out" lists the outputs at the times given.
  const std::vector<std::string> ts = run.records("ts.out");
  ASSERT_EQ(ts.size(), 3U + 3U + 1U);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(written_as(field(ts[3 + k], 0, 11), times[k], 4)) << ts[3 + k];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, NegativeTimes,
    ::testing::Values(ShiftedCase{"BothOutputsOnEitherSideOfZero", -100.0, -50.0, 10.0},
                      ShiftedCase{"AnOutputAtZero", -50.0, 0.0, 60.0},
                      ShiftedCase{"EveryTimeNegative", -300.0, -250.0, -190.0}),
    [](const ::testing::TestParamInfo<ShiftedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace slurox::test
