// A base under a given velocity VB (bottom code 4, upward positive), with the
// run's corrected rules, under a top free of load and under a surcharge: the
// steady state against an independent integration of the steady seepage
// (steady_column.h), its top node at the void ratio of the surcharge, the run
// coming to rest at it, and the water through the base VB times the time.
// The drained base of the first step lets out more than VB either way, so the
// base takes its flux from the first step on.
//
// The soil is a 10 m slurry: e = 10 (sigma' + 0.5)^-0.2 (E0 = 11.487),
// k = 1e-7 e^4, GS = 2.7, GW = 9.81.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "steady_column.h"

namespace slurox::test {
namespace {

struct VelocityCase {
  const char* name;
  double VB;
  double LT;
};
void PrintTo(const VelocityCase& c, std::ostream* os) { *os << c.name; }

RunInputs slurry_on_velocity_base(const VelocityCase& c) {
  RunInputs in = corrected_slurry_inputs();
  in.MAXDT = 1000.0;
  in.bottom_code = 4;
  in.VB = c.VB;
  in.LT = c.LT;
  return in;
}

// The steady void ratio of the top node, from the first row of the initial
// listing of "vd.out" (its last field, E11.4).
double listed_steady_top_void_ratio(const CaseRun& run) {
  for (const std::string& row : run.records("vd.out")) {
    if (!starts_with(row, "  51 ")) continue;
    const std::vector<double> values = leading_numbers(row);
    if (values.size() == 7U) return values.back();
  }
  ADD_FAILURE() << "no initial listing with the steady state in vd.out";
  return 0.0;
}

class VelocityBase : public ::testing::TestWithParam<VelocityCase> {};

TEST_P(VelocityBase, SteadyStateMatchesSeepageAndTheBaseLetsThroughVBTimesTheTime) {
  const VelocityCase& c = GetParam();
  RunInputs in = slurry_on_velocity_base(c);
  set_output_times(in, {2.0e4, 1.0e7});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_TRUE(result.steady_state_height.has_value());

  const double solids = new_column_solids(in.H0, E0_of(in));
  // Water through the base, relative to the solids at rest: -VB downward.
  const SteadyProfile steady = SteadySeepage(in, c.LT, solids).profile(-c.VB);
  EXPECT_NEAR(*result.steady_state_height, steady.height, 1e-5 * steady.height);
  // The top node is in equilibrium with the surcharge (E11.4 in the listing).
  EXPECT_TRUE(written_as(listed_steady_top_void_ratio(run),
                         in.A1 * std::pow(in.Z1 + c.LT, in.B1), 4));

  EXPECT_EQ(result.ending, RunEnding::SteadyState);
  const double top = result.ZNODE[static_cast<std::size_t>(result.NNODE - 1)];
  EXPECT_NEAR(top, steady.height, 1e-5 * steady.height);
  EXPECT_NEAR(result.bottom_outflow, c.VB * result.final_time,
              1e-12 * std::fabs(c.VB * result.final_time));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, VelocityBase,
    ::testing::Values(VelocityCase{"DownwardFreeTop", -1.0e-6, 0.0},
                      VelocityCase{"DownwardUnderSurcharge", -1.0e-6, 5.0},
                      VelocityCase{"UpwardUnderSurcharge", 2.0e-7, 5.0},
                      // Water rising at 1e-4 carries most of the solids' weight
                      // (the old sweeps of the steady state came out NaN).
                      VelocityCase{"StrongUpwardFreeTop", 1.0e-4, 0.0}),
    [](const ::testing::TestParamInfo<VelocityCase>& info) {
      return std::string(info.param.name);
    });

// Water rising at 3e-4 pulls harder on the fresh top than its buoyant weight
// holds it down ((1 + E0) GW VB / K0 = 21 against (GS - 1) GW = 16.7): the
// column would be lifted, there is no steady state, and the run stops at its
// set-up with a numerical failure and says why.
TEST(VelocityBase, WaterRisingFastEnoughToLiftTheColumnStopsTheRun) {
  RunInputs in = slurry_on_velocity_base({"lifting", 3.0e-4, 0.0});
  set_output_times(in, {1.0e4});
  CaseRun run;
  const RunResult result = run.run(in);
  EXPECT_EQ(result.ending, RunEnding::Stopped);
  EXPECT_EQ(result.status, SLUROX_STATUS_NUMERICAL_FAILURE);
  EXPECT_EQ(result.steps, 0);
  EXPECT_EQ(count_containing(run.console_records(), "THE EFFECTIVE STRESS WOULD FALL BELOW ZERO"),
            1U);
}

}  // namespace
}  // namespace slurox::test
