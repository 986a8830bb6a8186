/*
 * Puts a run's outcome into words at two levels of detail. The ending alone gives a fixed word,
 * while the whole summary gives a sentence for a reader. The sentence is chosen by the ending
 * first, and the status decides only when the ending does not explain itself. Nothing here keeps
 * state or changes the summary.
 */
#include <string>
#include <string_view>

#include "slurox/slurox.h"

#include "slurox/result.hpp"

namespace slurox::inline v1 {

// The views point at string literals, so they stay valid for the whole program and the caller need
// not copy them.
std::string_view ending_word(RunEnding ending) {
  switch (ending) {
    case RunEnding::NoOutputTime: return "no_output_time";
    case RunEnding::LastOutputTime: return "last_output_time";
    case RunEnding::IntervalsExhausted: return "intervals_exhausted";
    case RunEnding::QuietSteps: return "quiet_steps";
    case RunEnding::Runaway: return "runaway";
    case RunEnding::SteadyState: return "steady_state";
    case RunEnding::MinimumVoidRatio: return "minimum_void_ratio";
    case RunEnding::Stopped: return "stopped";
    case RunEnding::Cancelled: return "cancelled";
  }
  // Reached only by a value outside the listed enumerators, which then reads the same as Stopped.
  return "stopped";
}

std::string ending_text(const Summary& summary) {
  switch (summary.ending) {
    case RunEnding::NoOutputTime: return "no output time was given: the starting state only";
    case RunEnding::LastOutputTime: return "the last output time was reached";
    case RunEnding::IntervalsExhausted:
      return "the last output interval ran out of steps before its time";
    case RunEnding::QuietSteps: return "the column stopped changing (quiet steps)";
    case RunEnding::Runaway: return "the calculation became unstable and was ended";
    case RunEnding::SteadyState: return "the top came down to the steady-state height";
    case RunEnding::MinimumVoidRatio:
      return "stopped: a node reached the minimum void ratio ME (status " +
             std::to_string(summary.status) + ")";
    case RunEnding::Cancelled: return "cancelled before its end";
    // Stopped does not say why, so it leaves this switch and the status below picks the sentence.
    case RunEnding::Stopped: break;
  }
  switch (summary.status) {
    case SLUROX_STATUS_REFUSED_INPUT:
      return "stopped: the run refused its input (status " + std::to_string(summary.status) + ")";
    case SLUROX_STATUS_NUMERICAL_FAILURE:
      return "stopped: numerical failure (status " + std::to_string(summary.status) + ")";
    default: break;
  }
  return "stopped (status " + std::to_string(summary.status) + ")";
}

// Any value other than Adaptive reads as "legacy".
std::string_view scheme_word(Scheme scheme) {
  return scheme == Scheme::Adaptive ? "adaptive" : "legacy";
}

}  // namespace slurox::inline v1
