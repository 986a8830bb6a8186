// The outputs of a run as the case asks for them: any number of output times
// on the adaptive scheme and those of [time] every, each reported exactly as
// asked on either scheme, profiles at every face of the adaptive grid, and
// the base's excess pore pressure of every step against the closed forms of
// its two ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "slurox/slurox.hpp"

namespace slurox::test {
namespace {

// The example's slurry, e = 5 (sigma' + 0.1)^-0.2, k = 1e-5 e^4, on an
// impervious base under a drained top, H0 high.
Case slurry(double H0, Scheme scheme) {
  Case c;
  c.material = {5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, 9.81};
  c.layer = {H0, 0.5};
  c.times.max_step = 5.0;
  c.numerics.scheme = scheme;
  c.numerics.elements = 50;
  return c;
}

double E0() { return 5.0 * std::pow(0.1, -0.2); }

// The buoyant weight of the solids of a uniform slurry of height H0 at E0:
// what its base carries before it has drained at all, in excess of the
// hydrostatic pressure.
double buoyant_weight(double H0) { return (2.65 - 1.0) * 9.81 * H0 / (1.0 + E0()); }

// Whether the history has a row at exactly each of the times.
::testing::AssertionResult steps_land_on(const Result& r, const std::vector<double>& times) {
  for (double t : times) {
    const bool found = std::any_of(r.history.begin(), r.history.end(),
                                   [t](const HistoryRow& row) { return row.time == t; });
    if (!found) return ::testing::AssertionFailure() << "no step ends at t = " << t;
  }
  return ::testing::AssertionSuccess();
}

// Every output at its time as asked, after the start, each a profile of
// `rows` rows from the top down to the base.
void expect_outputs_at(const Result& r, const std::vector<double>& asked, double start,
                       std::size_t rows) {
  ASSERT_EQ(r.summary.status, 0) << r.message;
  ASSERT_EQ(r.outputs.size(), asked.size() + 1);
  EXPECT_EQ(r.outputs[0].time, start);
  for (std::size_t k = 0; k < asked.size(); ++k) {
    EXPECT_EQ(r.outputs[k + 1].time, asked[k]) << "output " << k + 1;
  }
  for (const Profile& p : r.outputs) {
    ASSERT_EQ(p.node.size(), rows) << "t = " << p.time;
    EXPECT_EQ(p.node.back(), 1);
    EXPECT_EQ(p.elevation.back(), 0.0);
  }
  EXPECT_EQ(r.rewritten.output_times_reached, asked);
  EXPECT_EQ(r.summary.final_time, asked.back());
  EXPECT_TRUE(steps_land_on(r, asked));
}

TEST(OutputTimes, FourHundredOnTheAdaptiveScheme) {
  Case c = slurry(10.0, Scheme::Adaptive);
  // A quarter-day apart up to 100: many of them, such as 22.5, come back as
  // 22.500000000000004 from a time scaled to the column and back.
  for (int k = 1; k <= 400; ++k) c.times.output.push_back(0.25 * k);
  const Result r = run(c);
  // Every face of the 50 cells.
  expect_outputs_at(r, c.times.output, 0.0, 51);
  EXPECT_EQ(r.summary.ending, RunEnding::LastOutputTime);

  // The legacy scheme holds 50: the case is refused, with the reason.
  c.numerics.scheme = Scheme::Legacy;
  try {
    run(c);
    ADD_FAILURE() << "the legacy scheme ran 400 output times";
  } catch (const CaseError& error) {
    ASSERT_EQ(error.problems().size(), 1u);
    EXPECT_EQ(error.problems()[0].key, "time.output");
    EXPECT_NE(error.problems()[0].text.find("the legacy scheme holds at most 50"),
              std::string::npos)
        << error.problems()[0].text;
  }
}

TEST(OutputTimes, EveryOnBothSchemes) {
  struct Row {
    Scheme scheme;
    std::size_t rows;  // of a profile
    double every, until;
    std::vector<double> listed;
    std::size_t count;
  };
  const Row rows[] = {
      // The legacy scheme's listing: every tenth of its 501 nodes.
      {Scheme::Legacy, 51, 2.5, 100.0, {1.0}, 41},
      {Scheme::Adaptive, 51, 2.5, 300.0, {1.0, 7.5, 301.0}, 122},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scheme == Scheme::Legacy ? "legacy" : "adaptive");
    Case c = slurry(10.0, row.scheme);
    c.times.output = row.listed;
    c.times.every = row.every;
    c.times.until = row.until;
    std::vector<double> asked = row.listed;
    for (int k = 1; 2.5 * k <= row.until; ++k) asked.push_back(2.5 * k);
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    ASSERT_EQ(asked.size(), row.count);
    ASSERT_EQ(output_times(c.times), asked);
    expect_outputs_at(run(c), asked, 0.0, row.rows);
  }
}

// The base of a new uniform slurry carries the buoyant weight of its solids
// in its pore water: (GS - 1) GW times the solids height H0 / (1 + E0). It
// drains away step by step, and at the steady state the skeleton carries it
// all: the excess is 0.
TEST(BaseExcessPorePressure, FallsFromTheBuoyantWeightToNothing) {
  const double H0 = 0.5;
  const double weight = buoyant_weight(H0);
  for (Scheme scheme : {Scheme::Legacy, Scheme::Adaptive}) {
    SCOPED_TRACE(scheme == Scheme::Legacy ? "legacy" : "adaptive");
    Case c = slurry(H0, scheme);
    c.times.output = {1e7};
    const Result r = run(c);
    ASSERT_EQ(r.summary.status, 0) << r.message;
    ASSERT_EQ(r.summary.ending, RunEnding::SteadyState);
    ASSERT_GE(r.history.size(), 10u);
    // The starting profile's base; the first step has drained little of it.
    EXPECT_NEAR(r.outputs[0].excess_pore_pressure.back(), weight, 1e-6 * weight);
    ASSERT_TRUE(r.history.front().base_excess_pore_pressure);
    EXPECT_GT(*r.history.front().base_excess_pore_pressure, 0.9 * weight);
    double before = weight * (1.0 + 1e-6);
    for (const HistoryRow& row : r.history) {
      ASSERT_TRUE(row.base_excess_pore_pressure);
      EXPECT_LE(*row.base_excess_pore_pressure, before * (1.0 + 1e-9)) << "t = " << row.time;
      before = *row.base_excess_pore_pressure;
    }
    EXPECT_NEAR(before, 0.0, 1e-4 * weight);
  }
}

}  // namespace
}  // namespace slurox::test
