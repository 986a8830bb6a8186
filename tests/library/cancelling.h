#pragma once
// An observer that ends a run at a given step or output, the cancels the
// tests of the library make, and what every cancelled run must show.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run/run_fixture.h"
#include "slurox/slurox.hpp"

namespace slurox::test {

class CancellingObserver final : public Observer {
 public:
  CancellingObserver(std::int32_t at_step, std::size_t at_output)
      : at_step_(at_step), at_output_(at_output) {}
  Decision on_step(const HistoryRow& row) override {
    ++steps;
    return row.step == at_step_ ? Decision::Cancel : Decision::Continue;
  }
  Decision on_output(const Profile& p) override {
    ++outputs;
    with_error += p.height_error ? 1 : 0;
    return outputs == at_output_ ? Decision::Cancel : Decision::Continue;
  }
  std::int32_t steps = 0;
  std::size_t outputs = 0;
  std::size_t with_error = 0;  // outputs that came with an estimate of their error

 private:
  std::int32_t at_step_;
  std::size_t at_output_;
};

struct Cancel {
  const char* what;
  std::int32_t at_step;
  std::size_t at_output;
  std::int32_t steps;    // the steps taken
  std::size_t outputs;   // the outputs listed
};

// The step of a run that ends at time t; -1 when none does.
inline std::int32_t step_ending_at(const Result& r, double t) {
  for (const HistoryRow& row : r.history) {
    if (row.time == t) return row.step;
  }
  return -1;
}

// Cancels at the fifth step, at the starting state and at the first output
// time (the second output, after the start), that step being step_of_first.
inline std::vector<Cancel> cancels(std::int32_t step_of_first) {
  return {Cancel{"at the fifth step", 5, 0, 5, 2}, Cancel{"at the starting state", -1, 1, 0, 1},
          Cancel{"at the first output time", -1, 2, step_of_first, 2}};
}

// What a run cancelled as k asks shows, against the whole run from `start`:
// no step after the cancel, the steps of the whole run up to it, the time
// reached as the final time, and "ts.out" in folder `dir` with one row per
// output and then the solids height, as any run's.
inline void expect_cancelled(const Result& r, const CancellingObserver& observer, const Cancel& k,
                             const Result& whole, double start,
                             const std::filesystem::path& dir) {
  EXPECT_EQ(r.summary.ending, RunEnding::Cancelled);
  EXPECT_EQ(r.summary.status, 0);
  EXPECT_EQ(r.summary.steps, k.steps);
  EXPECT_EQ(observer.steps, k.steps) << "no step after the cancel";
  ASSERT_EQ(r.history.size(), static_cast<std::size_t>(k.steps));
  ASSERT_EQ(r.outputs.size(), k.outputs);
  EXPECT_EQ(observer.outputs, k.outputs);
  for (std::size_t s = 0; s < r.history.size(); ++s) {
    EXPECT_EQ(r.history[s].time, whole.history[s].time);
  }
  const double end = r.history.empty() ? start : r.history.back().time;
  EXPECT_EQ(r.summary.final_time, end);
  const std::vector<std::string> ts = records_of(read_bytes(dir / "ts.out"));
  EXPECT_EQ(ts.size(), 3 + k.outputs + 1);
  EXPECT_NE(ts.back().find("THE TOTAL HEIGHT OF SOIL SOLID IS"), std::string::npos);
}

// Makes each of the cancels of a run whose first output time is 10, the
// whole run being `whole` from `start`: run(options) runs the case with an
// observer that cancels and a folder of its own; what the cancelled run shows
// is checked by expect_cancelled, then by more(r, observer, end), end being
// the time the run reached.
template <class Run, class More>
void expect_every_cancel(const Result& whole, double start, Run run, More more) {
  const std::int32_t step_of_10 = step_ending_at(whole, 10.0);
  ASSERT_GT(step_of_10, 1);
  for (const Cancel& k : cancels(step_of_10)) {
    SCOPED_TRACE(k.what);
    TemporaryDirectory dir;
    CancellingObserver observer(k.at_step, k.at_output);
    RunOptions options;
    options.directory = dir.path();
    options.observer = &observer;
    const Result r = run(options);
    ASSERT_NO_FATAL_FAILURE(expect_cancelled(r, observer, k, whole, start, dir.path()));
    more(r, observer, r.history.empty() ? start : r.history.back().time);
  }
}

}  // namespace slurox::test
