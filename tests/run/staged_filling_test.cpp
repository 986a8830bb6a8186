// Staged filling through whole runs: a column that grows at its top while it
// consolidates. What a run with a stage table must show: the steps kept within
// a twentieth of a stage and landing on every stage end, the solids placed
// (worked from the rule that each step places the mean of its own length and
// the previous one's, and the stage's last step its own length), the summary's
// solids height from the nominal stage heights, the highest top reached felt
// by a base under a pressure head, no end by the steady state before the last
// stage has begun, a column started from nothing, a rejected step that had
// ended a stage taking the stage up again, and a staged run with no stage to
// place marching as one without staged filling.
//
// The quick soil (E0 = 5, K0 = 1e-5 x 5^4) keeps the figures short; the 10 m
// slurry soil is used where its steps are rejected or its base refined.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "column_solids.h"
#include "run_fixture.h"

namespace slurox::test {
namespace {

constexpr double kQuickE0 = 5.0;  // 5 x 1^-0.5
const double kSlurryE0 = 5.0 * std::pow(0.1, -0.2);

// The accepted steps as the console shows them: each one's time line, and
// how many times the step was halved before it was accepted.
struct AcceptedStep {
  double time;
  int halvings;
};
std::vector<AcceptedStep> accepted_steps(const std::vector<std::string>& console) {
  std::vector<AcceptedStep> steps;
  int halvings = 0;
  for (const std::string& r : console) {
    if (r == "  INSTABILITY OCCURS!!!!!!!!") {
      ++halvings;
    } else if (starts_with(r, " TIME = ")) {
      steps.push_back({field(r, 8, 11), halvings});
      halvings = 0;
    }
  }
  return steps;
}

// Half a unit of the fifth significant digit of a time line's value.
double reading(double t) { return 0.5 * std::pow(10.0, std::floor(std::log10(t)) - 4.0) + 1e-12; }

// Index of the accepted step that ends at time t (within the reading of its
// line), or the step count when there is none.
std::size_t step_ending_at(const std::vector<AcceptedStep>& steps, double t) {
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (std::fabs(steps[k].time - t) <= reading(t)) return k;
  }
  return steps.size();
}

RunInputs staged_quick_column(double H0) {
  RunInputs in = quick_inputs();
  in.H0 = H0;
  in.MAXDT = 5.0;
  in.staged_filling_code = 1;
  return in;
}

// A 1 m layer filled at 0.025 m per unit of time for 40 units (1 m at E0),
// then left alone for 40: it grows while it is filled and settles afterwards.
// No output time lies on a stage end, so the steps land there by the stages.
TEST(StagedFilling, FillingAtARateThenAPauseGrowsKeepsItsSolidsAndConsolidates) {
  const double H0 = 1.0, T = 40.0, FRH = 0.025;
  CaseRun run;
  RunInputs in = staged_quick_column(H0);
  set_stage(in, 0, 0.0, T, FRH);
  set_stage(in, 1, T, 2.0 * T, 0.0);
  set_output_times(in, {20.0, 60.0, 120.0});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);
  EXPECT_DOUBLE_EQ(result.final_time, 120.0);

  // Every step of a stage is at most a twentieth of it (MAXDT = 5 is
  // larger), and a step ends on each stage end; none passes over one.
  const std::vector<AcceptedStep> steps = accepted_steps(run.console_records());
  ASSERT_GE(steps.size(), 40U);
  double before = 0.0;
  for (const AcceptedStep& s : steps) {
    if (s.time <= 2.0 * T + reading(2.0 * T)) {
      EXPECT_LE(s.time - before, T / 20.0 + 2.0 * reading(s.time)) << "step ending at " << s.time;
    }
    for (double end : {T, 2.0 * T}) {
      EXPECT_FALSE(before < end - reading(end) && s.time > end + reading(end))
          << "the step from " << before << " to " << s.time << " passes the stage end " << end;
    }
    before = s.time;
  }
  const std::size_t closing = step_ending_at(steps, T);
  ASSERT_LT(closing, steps.size()) << "no step ends where the filling ends";
  ASSERT_GE(closing, 2U);
  EXPECT_LT(step_ending_at(steps, 2.0 * T), steps.size()) << "no step ends where the pause ends";

  // What was placed: each step of the stage places FRH times the mean of its
  // own length and the previous step's (0 before the first step of the run),
  // and the step that closes the stage its own length. Summed, that is
  // FRH (T - DT/2), DT the step before the closing one.
  const double DT_before_closing = steps[closing - 1].time - steps[closing - 2].time;
  EXPECT_NEAR(DT_before_closing, T / 20.0, 2.0 * reading(T));
  const double placed = FRH * (T - DT_before_closing / 2.0);
  const double solids = solids_of(result, kQuickE0);
  EXPECT_NEAR(solids, new_column_solids(H0, kQuickE0) + placed / (1.0 + kQuickE0),
              FRH * reading(T) / (1.0 + kQuickE0) + 1e-12);
  // The summary states the solids of the nominal heights, H0 + FRH T, which
  // is more than the column holds by that half step (and by what the
  // single-precision spacing of the new column leaves out).
  EXPECT_TRUE(written_as(summary_solids(run.records("ts.out")), (H0 + T * FRH) / (1.0 + kQuickE0),
                         15));

  // The top rises while the column is filled and comes down in the pause and
  // after it; at no output does the column stand higher than its solids
  // would at E0.
  ASSERT_EQ(run.arrays.columns(), 4U);
  const std::vector<double> top(run.arrays.RHEIGHT.begin(), run.arrays.RHEIGHT.begin() + 4);
  EXPECT_GT(top[1], top[0] + 0.25);  // at 20, about half of the metre placed
  EXPECT_GT(top[2], top[1] + 0.25);  // at 60, all of it, a little settled
  EXPECT_LT(top[3], top[2]);         // at 120, settled further
  EXPECT_LT(top[3], (1.0 + kQuickE0) * solids);
  EXPECT_EQ(top[3], result.ZNODE[static_cast<std::size_t>(result.NNODE - 1)]);
  for (std::int32_t i = 0; i < result.NNODE; ++i) {
    EXPECT_LE(result.ERATIO[static_cast<std::size_t>(i)], 1.0);
  }
  // The base has consolidated: below E0, while the fresh top is still at it.
  EXPECT_LT(result.ERATIO[0], 0.9);
}

// A base under a pressure head HB takes the effective stress of the water
// standing to the highest top the column has reached, HMAX - HB, on top of
// the buoyant weight of its solids: e(1) = A1 ((HMAX - HB) GW + (GS - 1) GW
// Hs + Z1)^B1. Read back from the final base void ratio, HMAX lies between
// the highest top listed and the height of the solids at E0; it is the grown
// column's top, not the starting H0.
TEST(StagedFilling, APressureHeadAtTheBaseFollowsTheHighestTopReached) {
  const double H0 = 1.0, HB = 1.0;
  CaseRun run;
  RunInputs in = staged_quick_column(H0);
  in.bottom_code = 2;
  in.HB = HB;
  set_stage(in, 0, 0.0, 20.0, 0.05);
  set_output_times(in, {10.0, 20.0, 40.0});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.ending, RunEnding::LastOutputTime);

  ASSERT_EQ(run.arrays.columns(), 4U);
  const double Hs = solids_of(result, kQuickE0);
  const double sigma = std::pow(kQuickE0 * result.ERATIO[0] / in.A1, 1.0 / in.B1);
  const double HMAX = (sigma - in.Z1 - (in.GS - 1.0) * in.GW * Hs) / in.GW + HB;
  const double highest_listed =
      *std::max_element(run.arrays.RHEIGHT.begin(), run.arrays.RHEIGHT.begin() + 4);
  EXPECT_GE(HMAX, highest_listed * (1.0 - 1e-9));
  EXPECT_LE(HMAX, (1.0 + kQuickE0) * Hs);
  EXPECT_GT(highest_listed, H0 + 0.5);
}

// A pause long after the column has reached its steady height holds the end
// back: with the last stage beginning at 3000 the run goes on past 3000,
// while the same column without staged filling ends by the steady state
// between 1000 and 3000, and one whose last stage begins at 1000 ends by it
// too.
TEST(StagedFilling, TheSteadyStateEndsTheRunOnlyOnceTheLastStageHasBegun) {
  const auto column = [](std::int32_t staged, double last_begins) {
    RunInputs in = quick_inputs();
    in.H0 = 1.0;
    in.MAXDT = 100.0;
    in.staged_filling_code = staged;
    if (staged == 1) {
      set_stage(in, 0, 0.0, last_begins, 0.0);
      set_stage(in, 1, last_begins, last_begins + 100.0, 0.0);
    }
    set_output_times(in, {4000.0});
    return in;
  };
  RunInputs plain = column(2, 0.0);
  CaseRun plain_run;
  const RunResult unstaged = plain_run.run(plain);
  ASSERT_EQ(unstaged.ending, RunEnding::SteadyState);
  ASSERT_GT(unstaged.final_time, 1000.0);
  ASSERT_LT(unstaged.final_time, 3000.0);

  RunInputs late = column(1, 3000.0);
  CaseRun late_run;
  const RunResult waited = late_run.run(late);
  ASSERT_EQ(waited.status, 0);
  EXPECT_NE(waited.ending, RunEnding::SteadyState);
  EXPECT_GT(waited.final_time, 3000.0);

  RunInputs early = column(1, 1000.0);
  CaseRun early_run;
  const RunResult begun = early_run.run(early);
  ASSERT_EQ(begun.status, 0);
  EXPECT_EQ(begun.ending, RunEnding::SteadyState);
  EXPECT_GT(begun.final_time, 1000.0);
  EXPECT_LT(begun.final_time, 3000.0);
}

// A column given with H0 = 0 starts from a twentieth of what its first stage
// places in the first step: the host's H0 becomes first step x 0.05 (single
// precision) x FRH(1), the column is built with it, and the reference height
// (and with it the summary) stays that of the stages alone.
TEST(StagedFilling, AColumnGivenWithNoHeightStartsFromAFractionOfTheFirstFilling) {
  const double T = 40.0, FRH = 0.05;
  CaseRun run;
  RunInputs in = staged_quick_column(0.0);
  set_stage(in, 0, 0.0, T, FRH);
  set_output_times(in, {20.0, 60.0});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);

  // First step: the smallest of the stress-based candidate ((Z1 / GW) /
  // HREF) / -B1 with HREF = 2, MAXDT, OPT(1) and the stage's duration.
  const double HREF = T * FRH;
  const double first = std::min({-((in.Z1 / in.GW) / HREF) / in.B1, in.MAXDT, 20.0, T});
  ASSERT_EQ(first, 0.1);
  const double H0 = first * 0.05000000074505806 * FRH;
  EXPECT_EQ(in.H0, H0);
  EXPECT_NEAR(run.arrays.RHEIGHT[0], 500.0 * kSpacing * H0, 1e-12 * H0);
  EXPECT_TRUE(written_as(summary_solids(run.records("ts.out")), HREF / (1.0 + kQuickE0), 15));

  // The column holds the starting solids and what the stage placed.
  const std::vector<AcceptedStep> steps = accepted_steps(run.console_records());
  const std::size_t closing = step_ending_at(steps, T);
  ASSERT_LT(closing, steps.size());
  ASSERT_GE(closing, 2U);
  const double DT_before_closing = steps[closing - 1].time - steps[closing - 2].time;
  EXPECT_NEAR(solids_of(result, kQuickE0),
              new_column_solids(H0, kQuickE0) +
                  FRH * (T - DT_before_closing / 2.0) / (1.0 + kQuickE0),
              FRH * reading(T) / (1.0 + kQuickE0) + 1e-12);
  EXPECT_GT(run.arrays.RHEIGHT[1], 100.0 * H0);
}

// A step that ends a stage and is then rejected must take the stage up again:
// the halved step ends before the stage end, so the stage is not over yet.
// Here a 1 m layer of the slurry soil gets a 10 m layer at 10, then a pause
// ends at 115, after which another 1 m layer follows at once. The pause is
// counted from long before, so that it puts no limit on the steps, and the
// large step that reaches 115 is rejected, again and again, while the column
// below the fresh 10 m settles. Each rejected step comes back ending half-way
// to 115, and the last layer is placed only after 115: the listing at 115
// holds the solids of the first two layers, the final column those of all
// three, each placed once.
TEST(StagedFilling, ARejectedStepThatEndedAStageTakesTheStageUpAgain) {
  const double T3 = 115.0;
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.H0 = 1.0;
  in.MAXDT = 500.0;
  in.staged_filling_code = 1;
  set_stage(in, 0, 0.0, 10.0, 0.0);
  set_stage(in, 1, 10.0, 10.0, 10.0);
  set_stage(in, 2, -10000.0, T3, 0.0);
  set_stage(in, 3, T3, T3, 1.0);
  set_output_times(in, {T3, T3 + 100.0});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.ending, RunEnding::LastOutputTime);

  // The case must show what it is for: a rejected step that came back ending
  // half-way between the step before it and the stage end.
  const std::vector<AcceptedStep> steps = accepted_steps(run.console_records());
  std::size_t rejected_stage_ends = 0;
  for (std::size_t k = 1; k < steps.size(); ++k) {
    const double halfway = (steps[k - 1].time + T3) / 2.0;
    if (steps[k].halvings == 1 && steps[k - 1].time < T3 - reading(T3) &&
        std::fabs(steps[k].time - halfway) <= 2.0 * reading(T3)) {
      ++rejected_stage_ends;
    }
  }
  ASSERT_GT(rejected_stage_ends, 0U)
      << "no step that reached the stage end was rejected: the case no longer shows the point";

  const double start = new_column_solids(1.0, kSlurryE0);
  const double before_last = start + 10.0 / (1.0 + kSlurryE0);
  const double all = before_last + 1.0 / (1.0 + kSlurryE0);
  ASSERT_EQ(run.arrays.columns(), 3U);
  EXPECT_NEAR(listed_solids(run.arrays, 2), before_last, 0.01 * before_last);
  EXPECT_NEAR(solids_of(result, kSlurryE0), all, 1e-9 * all);
  EXPECT_TRUE(
      written_as(summary_solids(run.records("ts.out")), 12.0 / (1.0 + kSlurryE0), 15));
}

// A staged column of the slurry soil 20 m deep gets its base refined at once
// (its first element is thick against the gradient an impervious base
// imposes), so each later step redistributes it onto the base grid. Its
// element thicknesses are measured against HREF, the starting height plus
// the stages, and so must the redistributed ones be: the column keeps the
// solids it had plus what was placed, and its top stays below the height of
// all of it at E0.
TEST(StagedFilling, ARedistributedColumnKeepsItsSolids) {
  const double H0 = 20.0, FRH = 0.2, elapsed = 5.0;
  CaseRun run;
  RunInputs in = slurry_inputs();
  in.H0 = H0;
  in.MAXDT = 1.0;
  in.staged_filling_code = 1;
  set_stage(in, 0, 0.0, 10.0, FRH);
  set_output_times(in, {elapsed});
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.ending, RunEnding::LastOutputTime);
  const std::vector<std::string> console = run.console_records();
  const std::vector<std::string> bottom =
      records_starting(console, " ADDITIONAL NODES ADDED AT BOTTOM =");
  ASSERT_FALSE(bottom.empty());
  ASSERT_NE(bottom.front(), " ADDITIONAL NODES ADDED AT BOTTOM =            0")
      << "the base is not refined: the case no longer shows the point";

  // At most FRH x the time elapsed was placed; redistribution moves the
  // solids only by its interpolation (a few parts in 1e5 here).
  const double start = new_column_solids(H0, kSlurryE0);
  const double solids = solids_of(result, kSlurryE0);
  EXPECT_GT(solids, start * (1.0 - 1e-3));
  EXPECT_LT(solids, (start + FRH * elapsed / (1.0 + kSlurryE0)) * (1.0 + 1e-3));
  EXPECT_LT(run.arrays.RHEIGHT[1], 500.0 * kSpacing * H0 + FRH * elapsed);
}

// With staged filling and a continued column there is no stage (the system
// gives none): the run has its first step from the other candidates, places
// nothing, and marches exactly as the same column without staged filling.
TEST(StagedFilling, AContinuedColumnWithNoStageMarchesAsWithoutStagedFilling) {
  static const double z[] = {0.0, 0.4, 1.0};
  static const double e[] = {4.0, 4.5, 5.0};
  const auto continued = [](std::int32_t staged) {
    RunInputs in = quick_inputs();
    in.continue_code = 1;
    in.ND = 3;
    in.given_ZNODE = z;
    in.given_ERATIO = e;
    in.staged_filling_code = staged;
    set_output_times(in, {2.0, 5.0});
    return in;
  };
  RunInputs plain = continued(2);
  RunInputs staged = continued(1);
  CaseRun plain_run, staged_run;
  const RunResult without = plain_run.run(plain);
  const RunResult with = staged_run.run(staged);
  ASSERT_EQ(without.status, 0);
  ASSERT_EQ(with.status, 0);
  EXPECT_EQ(with.ending, RunEnding::LastOutputTime);
  EXPECT_EQ(with.steps, without.steps);
  EXPECT_GT(with.steps, 2);
  EXPECT_EQ(step_times(staged_run.console_records()), step_times(plain_run.console_records()));
  ASSERT_EQ(with.NNODE, without.NNODE);
  for (std::size_t i = 0; i < static_cast<std::size_t>(with.NNODE); ++i) {
    EXPECT_EQ(with.ZNODE[i], without.ZNODE[i]) << "node " << i + 1;
    EXPECT_EQ(with.ERATIO[i], without.ERATIO[i]) << "node " << i + 1;
  }
  EXPECT_EQ(staged_run.file("ts.out"), plain_run.file("ts.out"));
}

}  // namespace
}  // namespace slurox::test
