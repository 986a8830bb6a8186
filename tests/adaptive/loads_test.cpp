// A surcharge that changes in time: a cap placed at a time against the run
// continued from the column of that time, a ramp against the step to the same
// surcharge, the steady state under the last load against its closed form,
// and loads laid on a column that is still being filled.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "adaptive/scheme.h"
#include "adaptive/surcharge_schedule.h"
#include "cases.h"

namespace slurox::adaptive {
namespace {

Options plain() {
  Options options;
  options.estimate_error = false;
  return options;
}

double top_stress(const slurox::adaptive::Profile& p) { return p.faces.effective_stress.back(); }

// The schedule worked by hand: 5 at the start; a step to 20 at 10, from which
// a ramp rises to 40 at 30; a step down to 0 at that end; a ramp to 10 over
// [50, 70]. A step at the time of a change acts from that time on.
TEST(AdaptiveLoads, ScheduleGivesTheSurchargeOfEveryTime) {
  const std::vector<Load> loads = {{Load::Kind::Step, 10.0, 10.0, 20.0},
                                   {Load::Kind::Ramp, 10.0, 30.0, 40.0},
                                   {Load::Kind::Step, 30.0, 30.0, 0.0},
                                   {Load::Kind::Ramp, 50.0, 70.0, 10.0}};
  const SurchargeSchedule schedule(0.0, 5.0, loads);
  EXPECT_EQ(schedule.changes(), (std::vector<double>{10.0, 30.0, 50.0, 70.0}));
  EXPECT_EQ(schedule.final_load(), 10.0);
  struct Value {
    double time, surcharge;
  };
  for (const Value v : {Value{0.0, 5.0}, Value{9.5, 5.0}, Value{10.0, 20.0}, Value{20.0, 30.0},
                        Value{29.0, 39.0}, Value{30.0, 0.0}, Value{45.0, 0.0}, Value{55.0, 2.5},
                        Value{70.0, 10.0}, Value{1e9, 10.0}}) {
    EXPECT_DOUBLE_EQ(schedule.at(v.time), v.surcharge) << "t = " << v.time;
  }
  const SurchargePiece ramp = schedule.piece_at(10.0);
  EXPECT_EQ(ramp.begin, 10.0);
  EXPECT_EQ(ramp.load, 20.0);
  EXPECT_EQ(ramp.end, 30.0);
  EXPECT_EQ(ramp.end_load, 40.0);
  const SurchargePiece last = schedule.piece_at(70.0);
  EXPECT_TRUE(last.constant());
  EXPECT_EQ(last.end, std::numeric_limits<double>::infinity());
}

// The soft slurry capped with 20 at day 200, between two output times, runs
// as the slurry left alone to day 200 and then continued from its column with
// the cap on from the start: the same physics, once as one run with an event,
// once as two.
TEST(AdaptiveLoads, CapAtATimeRunsAsAContinuationFromTheColumnOfThatTime) {
  const double cap_time = 200.0, cap = 20.0;
  Case capped = testing::soft_slurry(200);
  capped.times.output = {100.0, 400.0, 1000.0, 3000.0};
  capped.loads = {{Load::Kind::Step, cap_time, cap_time, cap}};
  const Solution with_cap = solve(capped, plain());
  ASSERT_TRUE(with_cap.succeeded()) << with_cap.message;
  ASSERT_EQ(with_cap.outputs.size(), 5u);

  Case before = testing::soft_slurry(200);
  before.times.output = {100.0, cap_time};
  const Solution first = solve(before, plain());
  ASSERT_TRUE(first.succeeded()) << first.message;
  ASSERT_EQ(first.outputs.size(), 3u);
  // Nothing of the cap acts before its time: the steps up to it are the same.
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(with_cap.outputs[k].height, first.outputs[k].height) << "output " << k;
  }
  // A step of the integration ends at the cap's time: none crosses it.
  const auto at_cap = std::find_if(with_cap.history.begin(), with_cap.history.end(),
                                   [&](const HistoryRow& row) { return row.time >= cap_time; });
  ASSERT_NE(at_cap, with_cap.history.end());
  EXPECT_EQ(at_cap->time, cap_time);
  EXPECT_EQ(at_cap->height, first.outputs.back().height);
  EXPECT_EQ(top_stress(with_cap.outputs[0]), 0.0);
  EXPECT_EQ(top_stress(with_cap.outputs[2]), cap);

  Case continued = testing::soft_slurry(200);
  const Faces& column = first.outputs.back().faces;
  for (std::size_t f = 0; f < column.elevation.size(); ++f) {
    continued.profile.push_back({column.elevation[f], column.void_ratio[f]});
  }
  continued.times.start = cap_time;
  continued.times.output = {400.0, 1000.0, 3000.0};
  continued.boundaries.surcharge = cap;
  const Solution second = solve(continued, plain());
  ASSERT_TRUE(second.succeeded()) << second.message;
  ASSERT_EQ(second.outputs.size(), 4u);
  // The continuation rebuilds its cells from the faces of the column, which
  // moves its void ratios by the interpolation between the cell centres:
  // a change of the order of (cell / column)^2 of the settlement to come.
  const double settlement_to_come =
      first.outputs.back().height - *second.summary.steady_state_height;
  ASSERT_GT(settlement_to_come, 1.0);
  const double tolerance = settlement_to_come / (200.0 * 200.0);
  for (std::size_t k = 1; k < 4; ++k) {
    EXPECT_NEAR(with_cap.outputs[k + 1].height, second.outputs[k].height, tolerance)
        << "t = " << second.outputs[k].time;
  }
  EXPECT_NEAR(*with_cap.summary.steady_state_height, *second.summary.steady_state_height,
              tolerance);
}

// A load at the start acts at once: it is the run under that surcharge.
TEST(AdaptiveLoads, LoadAtTheStartIsTheSurchargeOfTheStart) {
  Case loaded = testing::soft_slurry(100);
  loaded.loads = {{Load::Kind::Step, 0.0, 0.0, 15.0}};
  Case surcharged = testing::soft_slurry(100);
  surcharged.boundaries.surcharge = 15.0;
  const Solution a = solve(loaded, plain());
  const Solution b = solve(surcharged, plain());
  ASSERT_TRUE(a.succeeded()) << a.message;
  ASSERT_TRUE(b.succeeded()) << b.message;
  ASSERT_EQ(a.outputs.size(), b.outputs.size());
  for (std::size_t k = 0; k < a.outputs.size(); ++k) {
    EXPECT_DOUBLE_EQ(a.outputs[k].height, b.outputs[k].height) << "output " << k;
    EXPECT_EQ(top_stress(a.outputs[k]), 15.0);
  }
}

// The same surcharge raised over 200 days or placed at once: the ramp's top
// carries the linear surcharge of its time, its column settles less while
// the step's carries more, and both come to the one steady state.
TEST(AdaptiveLoads, RampComesToTheSettlementOfTheStep) {
  const double load = 35.0, begin = 200.0, end = 400.0;
  Case step = testing::soft_slurry(100);
  step.times.output = {300.0, end, 1e6};
  step.loads = {{Load::Kind::Step, begin, begin, load}};
  Case ramp = step;
  ramp.loads = {{Load::Kind::Ramp, begin, end, load}};
  const Solution s = solve(step, plain());
  const Solution r = solve(ramp, plain());
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_TRUE(r.succeeded()) << r.message;
  ASSERT_GE(r.outputs.size(), 4u);
  ASSERT_GE(s.outputs.size(), 4u);

  // A step of the integration ends where the ramp begins, none crosses it.
  EXPECT_TRUE(std::any_of(r.history.begin(), r.history.end(),
                          [&](const HistoryRow& row) { return row.time == begin; }));
  EXPECT_NEAR(top_stress(r.outputs[1]), load * (300.0 - begin) / (end - begin), 1e-12 * load);
  EXPECT_EQ(top_stress(r.outputs[2]), load);
  EXPECT_EQ(top_stress(s.outputs[1]), load);
  EXPECT_GT(r.outputs[1].height, s.outputs[1].height);
  EXPECT_GT(r.outputs[2].height, s.outputs[2].height);

  ASSERT_TRUE(s.summary.steady_state_height && r.summary.steady_state_height);
  EXPECT_EQ(*r.summary.steady_state_height, *s.summary.steady_state_height);
  const double steady = *s.summary.steady_state_height;
  const double tolerance = 10.0 * (step.numerics.rtol * steady + step.numerics.atol);
  for (const Solution* run : {&s, &r}) {
    EXPECT_EQ(run->summary.ending, Ending::SteadyState);
    EXPECT_GT(run->summary.final_time, end);
    EXPECT_NEAR(run->summary.final_height, steady, tolerance);
  }
}

// At rest under the surcharge L the effective stress grows with the solids
// below the top, s' = L + (GS - 1) GW z, and the height is the integral of
// (1 + e) dz over the solids Z: Z + A1/((B1 + 1) w) ((L + Z1 + w Z)^(B1+1) -
// (L + Z1)^(B1+1)), w = (GS - 1) GW. The steady state is that of the last
// load, whatever the loads before it.
TEST(AdaptiveLoads, SteadyStateIsThatOfTheLastLoad) {
  Case c = testing::soft_slurry(20000);
  c.boundaries.surcharge = 5.0;
  c.times.output = {1e-6};
  c.loads = {{Load::Kind::Step, 1e-7, 1e-7, 60.0}, {Load::Kind::Ramp, 2e-7, 3e-7, 35.0}};
  const Solution s = solve(c, plain());
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_TRUE(s.steady_state);

  const Material& m = c.material;
  const double solids = c.layer.H0 / (1.0 + testing::E0_of(m));
  const double w = (m.GS - 1.0) * m.GW;
  const double top = 35.0 + m.Z1, base = top + w * solids;
  const double expected =
      solids + m.A1 / ((m.B1 + 1.0) * w) * (std::pow(base, m.B1 + 1.0) - std::pow(top, m.B1 + 1.0));
  EXPECT_NEAR(s.steady_state->height / expected, 1.0, 1e-6);
  EXPECT_EQ(top_stress(*s.steady_state), 35.0);
}

// A cap laid on a pond while it is filled acts on the surface the fill has
// reached, from its time on; the water the column gives up is still the water
// that leaves it.
TEST(AdaptiveLoads, LoadActsOnTheSurfaceOfAColumnBeingFilled) {
  Case c = testing::soft_slurry(100);
  c.layer.H0 = 0.0;
  c.filling = {{FillingStage::Kind::Rate, 0.0, 365.0, 0.01, 0.0}};
  c.loads = {{Load::Kind::Step, 100.0, 100.0, 10.0}};
  c.times.output = {100.0, 200.0, 365.0, 1000.0};
  const Solution s = solve(c, plain());
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_EQ(s.outputs.size(), 5u);
  // The output at the load's time shows the column before it.
  EXPECT_EQ(top_stress(s.outputs[1]), 0.0);
  for (std::size_t k = 2; k < 5; ++k) EXPECT_EQ(top_stress(s.outputs[k]), 10.0) << "output " << k;

  const double placed = 365.0 * 0.01;  // a rate is a height at E0 per unit time
  EXPECT_NEAR(s.summary.placed_height, placed, 1e-12 * placed);
  const double expelled = s.summary.top_outflow + s.summary.bottom_outflow;
  EXPECT_NEAR(s.summary.placed_height - s.summary.final_height, expelled, 1e-9 * placed);
  EXPECT_GT(expelled, 0.0);
}

}  // namespace
}  // namespace slurox::adaptive
