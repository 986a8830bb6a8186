// The column a run starts from, its first steps, and the results at the
// starting time, each checked against figures worked by hand from the set-up's
// rules: a new column of 501 nodes at E0 spaced by 1/500 formed in single
// precision, the first step the smallest of the stress-based candidate
// -((Z1 / GW) / HREF) / B1, MAXDT and OPT(1), growing by half up to MAXDT and
// shortened to land on an output time; a continued column built from the
// given pairs with no steady state computed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

// Elevations of a new column of height 10 at E0 as the set-up lays them out:
// ZNODE(i + 1) = ZNODE(i) + HREF x DXI(i), DXI(i) = (f x H0) / HREF.
std::vector<double> new_column_elevations() {
  std::vector<double> z(kNodes + 1, 0.0);  // z[i] is node i, z[0] unused
  const double HREF = 10.0;
  const double DXI = (kSpacing * 10.0) / HREF;
  z[1] = 0.0;
  for (int i = 1; i < kNodes; ++i)
    z[static_cast<std::size_t>(i + 1)] = z[static_cast<std::size_t>(i)] + HREF * DXI;
  return z;
}

TEST(SetUp, NewColumnIsUniformAtE0WithTheSinglePrecisionSpacing) {
  CaseRun run;
  RunInputs in = quick_inputs();
  in.NO = 0;  // no step: the column stays as the set-up built it
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.NNODE, kNodes);

  EXPECT_EQ(result.ZNODE[0], 0.0);
  EXPECT_EQ(result.ZNODE[1], 0.020000000949949026);
  EXPECT_EQ(result.ZNODE[500], 10.000000474974513);
  const std::vector<double> z = new_column_elevations();
  for (int i = 1; i <= kNodes; ++i) {
    EXPECT_EQ(result.ZNODE[static_cast<std::size_t>(i - 1)], z[static_cast<std::size_t>(i)])
        << "node " << i;
    EXPECT_EQ(result.ERATIO[static_cast<std::size_t>(i - 1)], 1.0) << "node " << i;
  }
}

// A continued run from 1000 pairs: the column of 501 nodes takes its height at
// E0 from the pairs, starts at the first given elevation, has no steady state
// (ZSS keeps the single-precision 1e-20, ESS keeps E0) and keeps nothing of the
// pairs beyond its own nodes.
TEST(SetUp, ContinuedColumnComesFromThePairsWithoutSteadyState) {
  constexpr std::size_t kPairs = 1000;
  std::vector<double> z(kPairs), e(kPairs);
  for (std::size_t j = 0; j < kPairs; ++j) {
    z[j] = 1.0 + 5.0 * static_cast<double>(j) / static_cast<double>(kPairs - 1);
    e[j] = 2.5;
  }
  CaseRun run;
  RunInputs in = quick_inputs();
  in.continue_code = 1;
  in.ND = static_cast<std::int32_t>(kPairs);
  in.given_ZNODE = z;
  in.given_ERATIO = e;
  set_output_times(in, {0.05});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.NNODE, kNodes);

  // Height at E0 of 5 of column at e = 2.5: 5 x (1 + E0) / (1 + e).
  EXPECT_NEAR(in.H0, 5.0 * 6.0 / 3.5, 1e-12);
  for (std::size_t k = kNodes; k < result.ZNODE.size(); ++k) {
    ASSERT_EQ(result.ZNODE[k], 0.0) << "entry " << k + 1;
    ASSERT_EQ(result.ERATIO[k], 0.0) << "entry " << k + 1;
  }

  const std::vector<std::string> vd = run.records("vd.out");
  ASSERT_GE(vd.size(), 4U + 51U);
  for (std::size_t r = 1; r <= 51; ++r) {
    const std::string& row = vd[3 + r];
    ASSERT_EQ(row.size(), 4U + 6U * 12U) << row;
    EXPECT_EQ(row.substr(4 + 4 * 12, 12), "  0.1000E-19") << "ZSS of row " << r;
    EXPECT_EQ(row.substr(4 + 5 * 12, 12), "  0.5000E+01") << "ESS of row " << r;
    EXPECT_TRUE(written_as(field(row, 4 + 12, 12), 2.5, 4)) << "void ratio of row " << r;
  }
  EXPECT_EQ(field(vd[4], 4, 12), 6.0);
  EXPECT_EQ(field(vd[54], 4, 12), 1.0);
  EXPECT_EQ(run.arrays.RELEV[HostArrays::at(1, 1)], 6.0);
  EXPECT_EQ(run.arrays.RELEV[HostArrays::at(1, 51)], 1.0);
  EXPECT_EQ(run.arrays.RHEIGHT[0], 6.0);

  const std::vector<std::string> console = run.console_records();
  EXPECT_EQ(count_containing(console, "STEADY STATE HEIGHT"), 0U);
  EXPECT_EQ(count_containing(console, "THE DIFFERENCE OF FINAL SAMPLE HEIGHT"), 0U);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);
}

// The step sizes as the time lines show them. With Z1 = 1, GW = 10, H0 = 10 and
// B1 = -0.5 the stress-based candidate is 0.02.
struct StepCase {
  const char* name;
  double MAXDT;
  std::vector<double> OPT;
  std::vector<double> times;  // real time at the end of every step
};
// Names the case in the test listing.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class FirstSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FirstSteps, FollowTheCandidatesGrowthAndLanding) {
  const StepCase& c = GetParam();
  CaseRun run;
  RunInputs in = quick_inputs();
  in.MAXDT = c.MAXDT;
  in.NO = static_cast<std::int32_t>(c.OPT.size());
  for (std::size_t i = 0; i < c.OPT.size(); ++i) in.OPT[i] = c.OPT[i];
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  const std::vector<std::string> console = run.console_records();
  ASSERT_EQ(count_containing(console, "INSTABILITY"), 0U) << "a halving would change the steps";

  const std::vector<double> times = step_times(console);
  ASSERT_EQ(times.size(), c.times.size());
  for (std::size_t k = 0; k < times.size(); ++k) {
    EXPECT_TRUE(written_as(times[k], c.times[k], 5)) << "step " << k + 1;
  }
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);
}

INSTANTIATE_TEST_SUITE_P(SetUp, FirstSteps,
                         ::testing::Values(
                             // MAXDT below the candidate: every step is MAXDT.
                             StepCase{"MaxdtSmallest", 0.01, {0.04}, {0.01, 0.02, 0.03, 0.04}},
                             // The candidate 0.02, then x1.5; the step that would pass 0.06 ends on
                             // it, and the next interval goes on with the last grown step, 0.045.
                             StepCase{"CandidateGrowsAndLands",
                                      1.0,
                                      {0.06, 0.5},
                                      {0.02, 0.05, 0.06, 0.105, 0.1725, 0.27375, 0.425625, 0.5}},
                             // The first output time below the candidate: one step ends there.
                             StepCase{"FirstOutputTimeSmallest", 1.0, {0.015}, {0.015}}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           return std::string(info.param.name);
                         });

// A rising error level halves the step and moves its end back by the new
// step, and the next step grows from the halved one. The console tells how
// often each step was halved (its " INSTABILITY OCCURS" lines before its time
// line); the end of every step follows: the grown step of the step before,
// shortened to land on the output time, over 2 to the power of the halvings.
// The slurry's steps are halved early in its run.
TEST(Steps, HalveOnARisingErrorLevelAndGrowFromTheHalvedStep) {
  CaseRun run;
  RunInputs in = slurry_inputs();
  set_output_times(in, {0.5});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);

  const double output_time = 0.5;
  double t = 0.0;
  double dt = ((0.1 / 9.81) / 10.0) / 0.2;  // the stress-based candidate
  int halvings = 0, halved_steps = 0;
  std::size_t steps = 0;
  for (const std::string& record : run.console_records()) {
    if (record == "  INSTABILITY OCCURS!!!!!!!!") ++halvings;
    if (!starts_with(record, " TIME = ")) continue;
    double step = t + dt > output_time ? output_time - t : dt;
    step /= std::pow(2.0, halvings);
    t += step;
    ++steps;
    EXPECT_TRUE(written_as(field(record, 8, 11), t, 5)) << "step " << steps;
    halved_steps += halvings > 0 ? 1 : 0;
    halvings = 0;
    dt = 1.5 * step;
  }
  EXPECT_GT(halved_steps, 0) << "no step was halved: the case tests nothing";
  EXPECT_EQ(steps, static_cast<std::size_t>(result.steps));
  EXPECT_TRUE(written_as(t, output_time, 12));
}

// The listing at the starting time of a new column at E0 = 5 (quick soil,
// GS = 2.65, GW = 10): every node holds the whole weight above it in its pore
// water, (Ztop - z) GW (GS + E0) / (1 + E0), the solid content is GS / (GS + E0)
// and the steady state beside it is the column without flow in closed form.
TEST(SetUp, InitialListingAndFirstRowHoldTheHandFigures) {
  CaseRun run;
  RunInputs in = quick_inputs();
  in.starting_time = 2.0;
  set_output_times(in, {2.04});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);

  const double E0 = 5.0, GS = 2.65, GW = 10.0;
  const std::vector<double> z = new_column_elevations();
  const double top = z[kNodes];
  const HydrostaticColumn steady(in, 10.0 * (500.0 * kSpacing) / (1.0 + E0));

  const std::vector<std::string> vd = run.records("vd.out");
  ASSERT_GE(vd.size(), 55U);
  ASSERT_TRUE(starts_with(vd[0], "TIME = "));
  EXPECT_TRUE(written_as(field(vd[0], 7, 15), 2.0, 4));
  EXPECT_EQ(
      vd[1],
      " " + std::string("                 INITIAL STATE                         STEADY STATE"));
  EXPECT_EQ(vd[2],
            " " + std::string(
                      "                     VOID       SOLID      WATER                    VOID"));
  EXPECT_EQ(vd[3], " " + std::string("-NODE--ELEVATION-   -RATIO-   -CONTENT-  -PRESSURE-") +
                       "  -ELEVATION-   -RATIO-");
  for (std::size_t r = 1; r <= 51; ++r) {
    const int node = kNodes - 10 * static_cast<int>(r - 1);
    const double zi = z[static_cast<std::size_t>(node)];
    const double depth = steady.Hs * (kNodes - node) / (kNodes - 1.0);
    const std::string& row = vd[3 + r];
    ASSERT_EQ(row.size(), 76U) << row;
    EXPECT_EQ(std::stoi(row.substr(0, 4)), 52 - static_cast<int>(r));
    EXPECT_TRUE(written_as(field(row, 4, 12), zi, 4)) << "elevation, row " << r;
    EXPECT_TRUE(written_as(field(row, 16, 12), E0, 4)) << "void ratio, row " << r;
    EXPECT_TRUE(written_as(field(row, 28, 12), GS / (GS + E0), 4)) << "solid content, row " << r;
    EXPECT_TRUE(written_as(field(row, 40, 12), (top - zi) * GW * (GS + E0) / (1.0 + E0), 4))
        << "water pressure, row " << r;
    EXPECT_TRUE(written_as(field(row, 52, 12), steady.elevation(depth), 4))
        << "steady elevation, row " << r;
    EXPECT_TRUE(written_as(field(row, 64, 12), steady.void_ratio(depth), 4))
        << "steady void ratio, row " << r;

    EXPECT_EQ(run.arrays.RNODE[HostArrays::at(1, r)], 52.0 - static_cast<double>(r));
    EXPECT_EQ(run.arrays.RELEV[HostArrays::at(1, r)], zi);
    EXPECT_EQ(run.arrays.RVOID[HostArrays::at(1, r)], E0);
  }

  // The first row of "ts.out": time, height, average dry density
  // GS GW / (1 + E0) of a uniform column, and no outflow yet.
  const std::vector<std::string> ts = run.records("ts.out");
  ASSERT_GE(ts.size(), 4U);
  ASSERT_EQ(ts[3].size(), 66U) << ts[3];
  const double expected[] = {2.0, top, GS * GW / (1.0 + E0), 0.0, 0.0, 0.0};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_TRUE(written_as(field(ts[3], 11 * k, 11), expected[k], 4)) << "field " << k + 1;
  }

  // The host's arrays: column 1 at the starting time, column 2 at the output
  // time with the final column, and nothing beyond.
  EXPECT_DOUBLE_EQ(run.arrays.RTIME[0], 2.0);
  EXPECT_EQ(run.arrays.RHEIGHT[0], top);
  EXPECT_DOUBLE_EQ(run.arrays.RTIME[1], 2.04);
  EXPECT_EQ(run.arrays.RHEIGHT[1], result.ZNODE[kNodes - 1]);
  EXPECT_LT(run.arrays.RHEIGHT[1], top);
  ASSERT_EQ(result.NNODE, kNodes);
  for (std::size_t r = 1; r <= 51; ++r) {
    const std::size_t node = kNodes - 10 * (r - 1);
    EXPECT_EQ(run.arrays.RNODE[HostArrays::at(2, r)], 52.0 - static_cast<double>(r));
    EXPECT_EQ(run.arrays.RELEV[HostArrays::at(2, r)], result.ZNODE[node - 1]);
    EXPECT_EQ(run.arrays.RVOID[HostArrays::at(2, r)], E0 * result.ERATIO[node - 1]);
  }
  EXPECT_EQ(run.arrays.columns(), 2U);
  EXPECT_EQ(run.arrays.RNODE[HostArrays::at(3, 1)], kUnwritten);
}

}  // namespace
}  // namespace slurox::test
