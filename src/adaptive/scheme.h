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

#include "adaptive/solution.h"
#include "slurox/case.hpp"

namespace slurox::adaptive {

struct Options {
  // Estimate the error of the heights: a second run on half the cells gives
  // the spatial part by Richardson's rule, the integrator's local errors the
  // temporal part. The second run costs about half the first.
  bool estimate_error = true;
  // End at the steady state when the column has come to it (see
  // docs/adaptive-scheme.md); otherwise run to the last output time.
  bool steady_state_end = true;
};

Solution solve(const Case& c, const Options& options = {});

// The resolutions the scheme accepts.
inline constexpr std::int32_t kMinimumElements = 10;
inline constexpr std::int32_t kMaximumElements = 20000;

}  // namespace slurox::adaptive
