// The in-memory run as a host of the C++ library uses it: the Result holds the
// figures the files show, bit for bit whether files are written or not; the
// inputs stay as they were given; an observer can end a run; the history
// follows every step to the end; the pore pressures carry what the soil does
// not.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/cancelling.h"
#include "library/files_and_memory.h"
#include "library/same_result.h"
#include "run/run_fixture.h"
#include "slurox/legacy.hpp"
#include "slurox/slurox.hpp"

namespace slurox::test {
namespace {

// A profile of constant void ratio e from the base to `top`, in `points` points.
struct GivenProfile {
  std::vector<double> z, e;
  GivenProfile(double top, double void_ratio, int points) {
    for (int i = 0; i < points; ++i) {
      z.push_back(top * i / (points - 1));
      e.push_back(void_ratio);
    }
  }
  void into(RunInputs& in) const {
    in.continue_code = 1;
    in.ND = static_cast<std::int32_t>(z.size());
    in.given_ZNODE = z;
    in.given_ERATIO = e;
  }
};

struct NamedCase {
  const char* what;
  RunEnding ending;
  RunInputs in;
  std::optional<ConsoleAnswers> answers;
};

// Cases over every way a run ends and every path of the listing.
std::vector<NamedCase> cases(const GivenProfile& given) {
  std::vector<NamedCase> out;
  RunInputs steady = slurry_inputs();
  steady.MAXDT = 500.0;
  set_output_times(steady, {10.0, 100.0, 1000.0, 100000.0});
  out.push_back({"to the steady state", RunEnding::SteadyState, steady, {}});
  RunInputs pervious = slurry_inputs();
  pervious.bottom_code = 3;
  set_output_times(pervious, {10.0, 100.0});
  out.push_back({"a pervious base", RunEnding::LastOutputTime, pervious, {}});
  RunInputs minimum = slurry_inputs();
  minimum.ME = 5.0;  // the base reaches it after a refinement there
  set_output_times(minimum, {10.0, 100.0});
  out.push_back({"a refined base reaching the minimum void ratio", RunEnding::MinimumVoidRatio,
                 minimum, {}});
  RunInputs quiet = quick_inputs();
  quiet.desiccation_code = 5;
  set_output_times(quiet, {5.0});
  out.push_back({"quiet steps after the console's answers", RunEnding::QuietSteps, quiet,
                 ConsoleAnswers{1000.0, 1e-20, Desiccation::No}});
  RunInputs continued = slurry_inputs();
  given.into(continued);
  continued.bottom_code = 4;
  continued.VB = -1e-4;
  set_output_times(continued, {10.0, 50.0});
  out.push_back({"a continued run over a velocity base", RunEnding::LastOutputTime, continued, {}});
  RunInputs refused = slurry_inputs();
  refused.GW = -1.0;
  set_output_times(refused, {10.0});
  out.push_back({"refused input", RunEnding::Stopped, refused, {}});
  return out;
}

TEST(InMemoryRun, GivesTheNumbersOfARunWithFilesBitForBitAndTouchesNoFile) {
  const GivenProfile given(4.0, 6.0, 41);
  for (const NamedCase& c : cases(given)) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.answers = c.answers;
    const FilesAndMemory both(options, [&](const RunOptions& o) { return run_inputs(c.in, o); });
    const Result& written = both.written;
    EXPECT_EQ(written.summary.ending, c.ending);
    both.expect_the_same();
    EXPECT_TRUE(std::filesystem::exists(both.files() / "input"));
    if (written.summary.status == SLUROX_STATUS_REFUSED_INPUT) {
      EXPECT_EQ(written.message, "GW not positive");
      EXPECT_TRUE(written.outputs.empty());
      continue;
    }
    for (const char* name : kRunFiles) {
      EXPECT_TRUE(std::filesystem::exists(both.files() / name)) << name;
    }
    EXPECT_GE(written.outputs.size(), 2U);
  }
}

// A run without a console forms none of its records; its Result, the
// message of a stop included, is that of the same run with a console.
TEST(InMemoryRun, WithoutAConsoleGivesTheResultOfARunWithOne) {
  const GivenProfile given(4.0, 6.0, 41);
  for (const NamedCase& c : cases(given)) {
    SCOPED_TRACE(c.what);
    std::ostringstream console;
    RunOptions with_console;
    with_console.answers = c.answers;
    with_console.console = &console;
    RunOptions without = with_console;
    without.console = nullptr;
    const Result shown = run_inputs(c.in, with_console);
    const Result unseen = run_inputs(c.in, without);
    EXPECT_EQ(shown.summary.ending, c.ending);
    expect_same_result(shown, unseen);
    EXPECT_FALSE(console.str().empty());
  }
}

// The listed columns are those a session stores into a host's result arrays
// (RNODE, RELEV, RVOID, RTIME, RHEIGHT), the final column that of the
// session's run, and the summary the session's figures, to the last bit.
TEST(InMemoryRun, ListsWhatASessionGivesItsHost) {
  const GivenProfile given(4.0, 6.0, 41);
  for (const NamedCase& c : cases(given)) {
    SCOPED_TRACE(c.what);
    std::string answers;
    if (c.answers) {
      answers = "1000.0\n1e-20\n2\n";
      ASSERT_EQ(c.answers->rate_tolerance, 1000.0);
    }
    CaseRun run(answers);
    RunInputs in = c.in;
    const RunResult session = run.run(in);
    RunOptions options;
    options.answers = c.answers;
    const Result r = run_inputs(c.in, options);

    ASSERT_EQ(r.outputs.size(), run.arrays.columns());
    for (std::size_t n = 0; n < r.outputs.size(); ++n) {
      const Profile& p = r.outputs[n];
      EXPECT_TRUE(same_bits(std::vector<double>{p.time}, std::vector<double>{run.arrays.RTIME[n]}));
      ASSERT_EQ(p.node.size(), 51U);
      std::vector<double> labels, elevations, voids;
      for (std::size_t row = 1; row <= 51; ++row) {
        labels.push_back(run.arrays.RNODE[HostArrays::at(n + 1, row)]);
        elevations.push_back(run.arrays.RELEV[HostArrays::at(n + 1, row)]);
        voids.push_back(run.arrays.RVOID[HostArrays::at(n + 1, row)]);
      }
      EXPECT_TRUE(same_bits(std::vector<double>(p.node.begin(), p.node.end()), labels));
      EXPECT_TRUE(same_bits(p.elevation, elevations));
      EXPECT_TRUE(same_bits(p.void_ratio, voids));
    }
    EXPECT_EQ(r.summary.status, session.status);
    EXPECT_EQ(r.summary.ending, session.ending);
    EXPECT_EQ(r.summary.steps, session.steps);
    EXPECT_EQ(r.summary.final_time, session.final_time);
    EXPECT_EQ(r.summary.top_outflow, session.top_outflow);
    EXPECT_EQ(r.summary.bottom_outflow, 0.0 - session.bottom_outflow);
    EXPECT_EQ(r.summary.steady_state_height, session.steady_state_height);
    ASSERT_EQ(r.final_column.elevation.size(), static_cast<std::size_t>(session.NNODE));
    if (session.NNODE > 0) {
      EXPECT_TRUE(same_bits(r.final_column.elevation, session.ZNODE.first(r.final_column.elevation.size())));
      EXPECT_EQ(r.summary.final_height, r.outputs.back().elevation.front()) << "the top is listed first";
      EXPECT_EQ(r.summary.final_height, run.arrays.RHEIGHT[r.outputs.size() - 1]);
    }
    EXPECT_EQ(r.rewritten.top_code, in.top_code);
    EXPECT_EQ(r.rewritten.bottom_code, in.bottom_code);
    EXPECT_EQ(r.rewritten.desiccation_code, in.desiccation_code);
  }
}

bool same_inputs(const RunInputs& a, const RunInputs& b) {
  return a.top_code == b.top_code && a.bottom_code == b.bottom_code &&
         a.desiccation_code == b.desiccation_code && a.H0 == b.H0 && a.OPT == b.OPT &&
         a.NO == b.NO && a.given_ZNODE.data() == b.given_ZNODE.data();
}

// A run rewrites the codes, H0 and OPT of its own copy and reports them; the
// caller's inputs run again give the same run. A continued column of constant
// void ratio e and height Z has the height Z (1 + E0) / (1 + e) at E0.
TEST(InMemoryRun, LeavesItsInputsAsGivenAndReportsWhatItRewrote) {
  const double E0 = 5.0 * std::pow(0.1, -0.2);
  const GivenProfile given(4.0, 6.0, 41);
  RunInputs in = slurry_inputs();
  in.top_code = 2;
  given.into(in);
  in.bottom_code = 4;
  in.VB = -1e-4;
  in.H0 = 123.0;  // not read on a continued run
  set_output_times(in, {10.0, 50.0, 1e9});
  in.MAXDT = 5.0;
  in.OPT[10] = 7.0;  // past NO: the run sets its own copy to -1
  const RunInputs before = in;

  RunOptions options;
  options.observer = nullptr;
  const Result first = run_inputs(in, options);
  EXPECT_TRUE(same_inputs(in, before));
  const Result second = run_inputs(in, options);
  EXPECT_TRUE(same_inputs(in, before));
  expect_same_result(first, second);

  EXPECT_EQ(first.summary.status, 0) << first.message;
  EXPECT_EQ(first.rewritten.top_code, 3);
  EXPECT_EQ(first.rewritten.bottom_code, 1);
  EXPECT_EQ(first.rewritten.desiccation_code, 2);
  EXPECT_NEAR(first.rewritten.H0, 4.0 * (1.0 + E0) / (1.0 + 6.0), 1e-12);
  // The run ends long before its last output time: two of the three reached.
  EXPECT_EQ(first.rewritten.output_times_reached, (std::vector<double>{10.0, 50.0}));

  // The answers of a desiccation code above 2 replace it, in the report only.
  RunInputs asks = quick_inputs();
  asks.desiccation_code = 5;
  set_output_times(asks, {5.0});
  RunOptions answered;
  answered.answers = ConsoleAnswers{1000.0, 1e-20, Desiccation::No};
  const Result quiet = run_inputs(asks, answered);
  EXPECT_EQ(asks.desiccation_code, 5);
  EXPECT_EQ(quiet.rewritten.desiccation_code, 2);
  EXPECT_EQ(quiet.summary.ending, RunEnding::QuietSteps);
  // Without them the run cannot ask anyone: refused.
  const Result unanswered = run_inputs(asks);
  EXPECT_EQ(unanswered.summary.status, SLUROX_STATUS_REFUSED_INPUT);
  EXPECT_EQ(unanswered.summary.ending, RunEnding::Stopped);
  EXPECT_FALSE(unanswered.message.empty());
}

// A cancel ends the run right after the step or the output it answers: no
// step is taken after it, the state it answered is the last output (listed
// once), and the files end as any run's do.
TEST(InMemoryRun, EndsPromptlyWhenItsObserverCancels) {
  RunInputs in = slurry_inputs();
  set_output_times(in, {10.0, 100.0, 1000.0});
  const Result whole = run_inputs(in);
  ASSERT_EQ(whole.summary.ending, RunEnding::LastOutputTime);
  ASSERT_GT(whole.summary.steps, 20);
  ASSERT_NO_FATAL_FAILURE(expect_every_cancel(
      whole, in.starting_time, [&](const RunOptions& o) { return run_inputs(in, o); },
      [](const Result& r, const CancellingObserver&, double end) {
        EXPECT_EQ(ending_word(r.summary.ending), "cancelled");
        EXPECT_NEAR(r.outputs.back().time, end, 1e-12 * (1.0 + end));
      }));

  // A cancel at the step that ends the run anyway leaves it its own ending.
  CancellingObserver at_last(whole.summary.steps, 0);
  RunOptions options;
  options.observer = &at_last;
  EXPECT_EQ(run_inputs(in, options).summary.ending, RunEnding::LastOutputTime);
}

// The history has a row for every accepted step, in order, the last one at the
// final time and height; each output time is a step's end. The water that
// left through the top of an impervious column is the settlement (small steps
// keep the outflow within a percent of it).
TEST(InMemoryRun, HistoryFollowsEveryStepToTheFinalTimeAndHeight) {
  RunInputs in = slurry_inputs();
  in.MAXDT = 5.0;
  set_output_times(in, {10.0, 100.0, 1000.0, 100000.0});
  const Result r = run_inputs(in);
  ASSERT_EQ(r.summary.ending, RunEnding::SteadyState);
  ASSERT_EQ(r.history.size(), static_cast<std::size_t>(r.summary.steps));
  for (std::size_t k = 0; k < r.history.size(); ++k) {
    const HistoryRow& row = r.history[k];
    EXPECT_EQ(row.step, static_cast<std::int32_t>(k + 1));
    EXPECT_GT(row.iterations, 0);
    EXPECT_GT(row.time_step, 0.0);
    EXPECT_LE(row.time_step, in.MAXDT * (1.0 + 1e-12));
    const double before = k == 0 ? in.starting_time : r.history[k - 1].time;
    EXPECT_NEAR(row.time - before, row.time_step, 1e-9 * (1.0 + row.time)) << k;
  }
  EXPECT_EQ(r.history.back().time, r.summary.final_time);
  EXPECT_EQ(r.history.back().height, r.summary.final_height);
  EXPECT_EQ(r.history.back().top_outflow, r.summary.top_outflow);
  EXPECT_EQ(r.history.back().bottom_outflow, r.summary.bottom_outflow);
  for (double t : {10.0, 100.0, 1000.0}) {
    std::size_t hits = 0;
    for (const HistoryRow& row : r.history) hits += row.time == t ? 1 : 0;
    EXPECT_EQ(hits, 1U) << t;
  }
  EXPECT_EQ(r.rewritten.output_times_reached, (std::vector<double>{10.0, 100.0, 1000.0}));

  const double settlement = r.outputs.front().elevation.front() - r.summary.final_height;
  ASSERT_GT(settlement, 1.0);
  EXPECT_NEAR(r.summary.top_outflow, settlement, 0.01 * settlement);
  EXPECT_EQ(r.summary.bottom_outflow, 0.0) << "an impervious base lets nothing out";
  ASSERT_TRUE(r.summary.steady_state_height);
  EXPECT_EQ(r.summary.final_height, r.history.back().height);
}

// A new slurry at E0 carries no effective stress: its whole buoyant weight
// rests on the water, (GS - 1) GW Hs in excess at the base, Hs = H0 / (1 + E0)
// being the height of its solids; under a free top there is none at the top.
TEST(InMemoryRun, PorePressuresOfANewSlurryCarryItsBuoyantWeight) {
  RunInputs in = slurry_inputs();
  set_output_times(in, {10.0});
  const Result r = run_inputs(in);
  ASSERT_EQ(r.summary.status, 0);
  const Profile& start = r.outputs.front();
  ASSERT_EQ(start.node.front(), 51);
  ASSERT_EQ(start.node.back(), 1);
  const double E0 = 5.0 * std::pow(0.1, -0.2);
  const double Hs = in.H0 / (1.0 + E0);
  const double buoyant = (in.GS - 1.0) * in.GW * Hs;
  EXPECT_NEAR(r.summary.solids_height, Hs, 1e-12 * Hs);
  EXPECT_NEAR(start.excess_pore_pressure.back(), buoyant, 1e-6 * buoyant);
  EXPECT_EQ(start.excess_pore_pressure.front(), 0.0);
  EXPECT_EQ(start.pore_pressure.front(), 0.0);
  // The base: the head of the column's water over it and the excess.
  const double top = start.elevation.front();
  EXPECT_NEAR(start.pore_pressure.back(), top * in.GW + buoyant, 1e-6 * buoyant);
  for (std::size_t k = 0; k < start.node.size(); ++k) {
    EXPECT_NEAR(start.effective_stress[k], 0.0, 1e-12) << k;
    EXPECT_EQ(start.void_ratio[k], E0 * 1.0);
    EXPECT_NEAR(start.solid_content[k], in.GS / (in.GS + E0), 1e-15);
  }
  // Ten days on the base has taken some of that weight on the soil.
  const Profile& later = r.outputs.back();
  EXPECT_LT(later.excess_pore_pressure.back(), buoyant);
  EXPECT_GT(later.effective_stress.back(), 0.0);
}

// Runs in several threads give the Results of the same runs one after the other.
TEST(InMemoryRun, RunsInSeveralThreadsAtOnce) {
  std::vector<RunInputs> inputs;
  for (std::int32_t base : {1, 2, 3}) {
    RunInputs in = slurry_inputs();
    in.bottom_code = base;
    in.HB = 1.0;
    set_output_times(in, {10.0, 100.0});
    inputs.push_back(in);
  }
  std::vector<Result> in_turn;
  for (const RunInputs& in : inputs) in_turn.push_back(run_inputs(in));
  std::vector<Result> at_once(inputs.size());
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    threads.emplace_back([&, k] { at_once[k] = run_inputs(inputs[k]); });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < inputs.size(); ++k) expect_same_result(at_once[k], in_turn[k]);
  EXPECT_NE(in_turn[0].summary.final_height, in_turn[2].summary.final_height);
}

}  // namespace
}  // namespace slurox::test
