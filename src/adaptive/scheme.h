#pragma once
// The adaptive scheme: large-strain consolidation of the case's column on
// conservative finite volumes in the solids coordinate, integrated in time by
// an error-controlled BDF method (docs/adaptive-scheme.md).
//
//   slurox::adaptive::Solution s = slurox::adaptive::solve(the_case);
//   if (!s.succeeded()) std::puts(s.message.c_str());
//   for (const auto& p : s.outputs) std::printf("%g %g +- %g\n", p.time, p.height, p.height_error);
//
// The case is read, never changed. A case the scheme cannot run (desiccation,
// a resolution out of range, values no column can have) comes back refused
// with the reason, before anything is computed.

#include <optional>
#include <string>

#include "adaptive/solution.h"
#include "slurox/case.hpp"

namespace slurox::adaptive {

// Told of the run as it goes, from the thread running it: every accepted step
// (its history row) and every output (the starting state, each output time,
// the end), in order. An output's height_error holds the temporal part only:
// the error estimate's second run comes after the run. Answering false ends
// the run right after the step or the output answered (Ending::Cancelled,
// status 0), the state reached listed as its last output; a run that ends
// there anyway (its last output time, its steady state) ends for its own
// reason. The second run of the estimate is not watched, and a cancelled run
// has none.
class Watcher {
 public:
  virtual bool on_step(const HistoryRow& row) = 0;
  virtual bool on_output(const Profile& output) = 0;

 protected:
  ~Watcher() = default;
};

struct Options {
  // Estimate the error of the heights: a second run on half the cells gives
  // the spatial part by Richardson's rule, the integrator's local errors the
  // temporal part. The second run costs about half the first.
  bool estimate_error = true;
  // End at the steady state when the column has come to it (see
  // docs/adaptive-scheme.md); otherwise run to the last output time.
  bool steady_state_end = true;
  Watcher* watcher = nullptr;
};

Solution solve(const Case& c, const Options& options = {});

// Why solve would refuse the case, found without running it (the values, the
// column it builds, its starting state); nothing when it can run it.
std::optional<std::string> refusal(const Case& c);

// The resolutions the scheme accepts.
inline constexpr std::int32_t kMinimumElements = 10;
inline constexpr std::int32_t kMaximumElements = 20000;

}  // namespace slurox::adaptive
