// A base under a pressure head HB, with the run's corrected rules: the water
// stands at the column's drained top, in the transient as in its steady state,
// so the base drains against HB under the head of the column's own height.
// The steady state is checked against an independent integration of steady
// seepage (steady_column.h), the run against the steady state it reports.
//
// The soil is a 10 m slurry: e = 10 (sigma' + 0.5)^-0.2 (E0 = 11.487),
// k = 1e-7 e^4, GS = 2.7, GW = 9.81, on a base under HB = 4.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "steady_column.h"

namespace slurox::test {
namespace {

RunInputs slurry_under_head(double HB) {
  RunInputs in = corrected_slurry_inputs();
  in.MAXDT = 1000.0;
  in.bottom_code = 2;
  in.HB = HB;
  return in;
}

double solids_of_new_column(const RunInputs& in) { return new_column_solids(in.H0, E0_of(in)); }

// The velocity of the steady state, as "vd.out" records it: G14.6.
double recorded_velocity(const CaseRun& run) {
  const std::string prefix = "STEADY STATE VELOCITY = ";
  const std::vector<std::string> lines = records_starting(run.records("vd.out"), prefix);
  if (lines.size() != 1U) {
    ADD_FAILURE() << "no single velocity record in vd.out";
    return 0.0;
  }
  return std::stod(lines[0].substr(prefix.size()));
}

// The pore pressure of the node with the given label (51 the top, 1 the
// base) in the last listing of "vd.out": the fifth field of its row.
double last_listed_pore_pressure(const CaseRun& run, const std::string& label) {
  double pressure = -1.0;
  for (const std::string& row : run.records("vd.out")) {
    if (!starts_with(row, label)) continue;
    const std::vector<double> values = leading_numbers(row);
    if (values.size() >= 5U) pressure = values[4];
  }
  return pressure;
}

// The old rules stopped the steady state after a few sweeps, 1.2e-3 below the
// integration, and let the transient feel the water at the highest top
// reached, so that the run ended "by steady state" near 10000 while still
// settling towards a lower rest. Here the steady state meets its own head
// balance, agrees with the integration to 1e-5, and the run comes to rest at
// it: it ends by the steady state with the final column's height and base
// void ratio those of the integrated steady profile, and its last listing
// shows the water at the top (no pore pressure there) and the head HB at the
// base (E11.4).
TEST(PressureHeadBase, SteadyStateMatchesSeepageAndTheRunComesToRestAtIt) {
  RunInputs in = slurry_under_head(4.0);
  set_output_times(in, {1.0e4, 1.0e5, 1.0e7});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_TRUE(result.steady_state_height.has_value());

  const SteadySeepage seepage(in, 0.0, solids_of_new_column(in));
  const double w = seepage.head_balanced_velocity(in.HB);
  const SteadyProfile steady = seepage.profile(w);
  ASSERT_GT(w, 0.0) << "the base drains: water flows down";
  EXPECT_NEAR(*result.steady_state_height, steady.height, 1e-5 * steady.height);
  EXPECT_NEAR(recorded_velocity(run), w, 1e-4 * w);
  // The head lost through the column is the head between the top and HB.
  EXPECT_NEAR(steady.head_loss, steady.height - in.HB, 1e-9 * steady.height);

  EXPECT_EQ(result.ending, RunEnding::SteadyState);
  EXPECT_GT(result.final_time, 1.0e4);
  const double top = result.ZNODE[static_cast<std::size_t>(result.NNODE - 1)];
  EXPECT_NEAR(top, steady.height, 1e-5 * steady.height);
  EXPECT_NEAR(E0_of(in) * result.ERATIO[0], steady.base_void_ratio,
              1e-4 * steady.base_void_ratio);
  EXPECT_EQ(last_listed_pore_pressure(run, "  51 "), 0.0);
  EXPECT_TRUE(written_as(last_listed_pore_pressure(run, "   1 "), in.HB * in.GW, 4));
}

// With the water at the top, a base whose head is the height of the steady
// column lets no water through: its steady state is that of a pervious base.
TEST(PressureHeadBase, AHeadOfNoFlowGivesThePerviousSteadyState) {
  RunInputs pervious = slurry_under_head(0.0);
  pervious.bottom_code = 3;
  CaseRun pervious_run;
  const RunResult drained = pervious_run.run(pervious);
  ASSERT_EQ(drained.status, 0);
  ASSERT_TRUE(drained.steady_state_height.has_value());
  const double height = *drained.steady_state_height;

  RunInputs in = slurry_under_head(height);
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_TRUE(result.steady_state_height.has_value());
  EXPECT_NEAR(*result.steady_state_height, height, 1e-12 * height);
  EXPECT_EQ(recorded_velocity(run), 0.0);
}

// A head the column cannot hold down: under LT = 50 the initial column (at
// E0, 10 m) still keeps a positive stress at its base under HB = 15, but the
// water rising through the settled column would take every stress at its base
// before the heads balance (the integration shows it). The run stops at its
// set-up with a numerical failure and says why, instead of marching towards a
// steady state that does not exist.
TEST(PressureHeadBase, AHeadThatWouldLiftTheColumnStopsTheRun) {
  RunInputs in = slurry_under_head(15.0);
  in.LT = 50.0;
  set_output_times(in, {1.0e4});

  const SteadySeepage seepage(in, in.LT, solids_of_new_column(in));
  EXPECT_THROW(seepage.head_balanced_velocity(in.HB), std::runtime_error);

  CaseRun run;
  const RunResult result = run.run(in);
  EXPECT_EQ(result.ending, RunEnding::Stopped);
  EXPECT_EQ(result.status, SLUROX_STATUS_NUMERICAL_FAILURE);
  EXPECT_EQ(result.steps, 0);
  EXPECT_EQ(count_containing(run.console_records(),
                             "THE PRESSURE HEAD AT BOTTOM WOULD LIFT THE COLUMN: NO STEADY STATE"),
            1U);
}

}  // namespace
}  // namespace slurox::test
