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

// The tolerances it accepts. Below a relative tolerance of 1e-12 (some 4500
// times the rounding of a double) the error test asks for digits the
// arithmetic does not carry: the steps shrink until rounding meets the test
// (at 1e-13 the slurry of the examples takes 37 times the steps it takes at
// 1e-12, at 1e-14 it never ends). Above 1e-2 a step may move a void ratio by
// a hundredth of itself unseen, and the heights are no answer. The absolute
// tolerance is measured against E0, the void ratio of the soil as placed,
// which the void ratios of the column share: above a hundredth of it the
// same holds; below 1e-20 of it, ten thousand times below the rounding of E0
// itself, it asks of the components near zero (the outflows at the start, a
// stage's cells as they join) what no void ratio of the column is known to.
inline constexpr double kLeastRelativeTolerance = 1e-12;
inline constexpr double kGreatestRelativeTolerance = 1e-2;
inline constexpr double kLeastAbsoluteToleranceOfE0 = 1e-20;
inline constexpr double kGreatestAbsoluteToleranceOfE0 = 1e-2;

// Why the scheme would refuse the tolerances of n for a soil whose void ratio
// at zero effective stress is E0; nothing when it accepts them.
std::optional<std::string> tolerance_refusal(const Numerics& n, double E0);

}  // namespace slurox::adaptive
