// The observer of a run: told once per accepted step, in order, of the time,
// the top and the step count the run itself reports, and without any effect
// on what the run writes.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

struct Step {
  double time, height;
  std::int32_t steps;
};

class RecordingObserver final : public RunObserver {
 public:
  void on_step(double time, double height, std::int32_t steps) override {
    seen.push_back({time, height, steps});
  }
  std::vector<Step> seen;
};

// A session in a directory of its own, run with or without an observer.
struct ObservedRun {
  TemporaryDirectory dir;
  std::ostringstream console;
  std::istringstream console_input;
  HostArrays arrays;
  RunResult result;

  ObservedRun(RunInputs in, RunObserver* observer) {
    Session session(dir.path(), console, console_input);
    result = session.run(in, arrays.view(), observer);
    final_top = result.NNODE > 0 ? result.ZNODE[static_cast<std::size_t>(result.NNODE) - 1] : 0.0;
  }
  std::string file(const char* name) const { return read_bytes(dir.path() / name); }
  double final_top = 0.0;
};

TEST(RunObserver, IsToldOfEveryAcceptedStepAndChangesNothing) {
  struct Case {
    const char* what;
    RunInputs in;
    std::int32_t status;
  };
  RunInputs to_the_end = slurry_inputs();
  set_output_times(to_the_end, {10.0, 100.0});
  RunInputs to_the_minimum = slurry_inputs();
  to_the_minimum.ME = 7.9;  // just below E0 = 7.92: the base reaches it in a few steps
  set_output_times(to_the_minimum, {100.0});
  for (const Case& c : {Case{"last output time", to_the_end, 0},
                        Case{"minimum void ratio", to_the_minimum,
                             SLUROX_STATUS_MINIMUM_VOID_RATIO}}) {
    SCOPED_TRACE(c.what);
    RecordingObserver observer;
    const ObservedRun watched(c.in, &observer);
    const ObservedRun plain(c.in, nullptr);
    ASSERT_EQ(watched.result.status, c.status);
    ASSERT_GT(watched.result.steps, 0);

    // Once per accepted step, in order, the last one being the end of the run.
    const std::vector<Step>& seen = observer.seen;
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(watched.result.steps));
    for (std::size_t k = 0; k < seen.size(); ++k) {
      EXPECT_EQ(seen[k].steps, static_cast<std::int32_t>(k + 1));
      if (k > 0) {
        EXPECT_GE(seen[k].time, seen[k - 1].time) << k;
      }
    }
    EXPECT_EQ(seen.back().time, watched.result.final_time);
    EXPECT_EQ(seen.back().height, watched.final_top);
    EXPECT_GT(seen.front().time, c.in.starting_time);

    // The times are those of the console's time lines (a stopped run's last
    // step has none), and every output time is among them.
    const std::vector<double> lines = step_times(records_of(watched.console.str()));
    const std::size_t lined = c.status == 0 ? seen.size() : seen.size() - 1;
    ASSERT_EQ(lines.size(), lined);
    for (std::size_t k = 0; k < lined; ++k) {
      EXPECT_TRUE(written_as(lines[k], seen[k].time, 5)) << k;
    }
    if (c.status == 0) {
      for (std::int32_t n = 0; n < c.in.NO; ++n) {
        const double t = c.in.OPT[static_cast<std::size_t>(n)];
        std::size_t hits = 0;
        for (const Step& s : seen) hits += s.time == t ? 1 : 0;
        EXPECT_EQ(hits, 1u) << t;
      }
    }

    // Watching changes nothing the run writes or returns.
    for (const char* name : kRunFiles) EXPECT_TRUE(watched.file(name) == plain.file(name)) << name;
    EXPECT_TRUE(watched.console.str() == plain.console.str());
    EXPECT_EQ(watched.arrays.RVOID, plain.arrays.RVOID);
    EXPECT_EQ(watched.result.steps, plain.result.steps);
    EXPECT_EQ(watched.result.final_time, plain.result.final_time);
  }
}

}  // namespace
}  // namespace slurox::test
