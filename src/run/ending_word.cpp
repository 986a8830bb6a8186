#include <string_view>

#include "slurox/result.hpp"

namespace slurox::inline v1 {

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
  return "stopped";
}

std::string_view scheme_word(Scheme scheme) {
  return scheme == Scheme::Adaptive ? "adaptive" : "legacy";
}

}  // namespace slurox::inline v1
