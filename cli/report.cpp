/*
 * Words the outcome of a run and prints its closing summary. The ending is looked at first and the
 * status number second, so a stop with no ending of its own is still told apart by its status.
 * write_run_summary() puts that text first, then adds console lines for a nonzero status and
 * heights and water volumes when the result has nodes, and finishes with the steps and the folder.
 */
#include "cli/report.h"

#include <ios>
#include <ostream>

namespace slurox::cli {

std::string ending_text(const RunResult& result) {
  switch (result.ending) {
    case RunEnding::NoOutputTime: return "no output time was given: the starting state only";
    case RunEnding::LastOutputTime: return "the last output time was reached";
    case RunEnding::IntervalsExhausted:
      return "the last output interval ran out of steps before its time";
    case RunEnding::QuietSteps: return "the column stopped changing (quiet steps)";
    case RunEnding::Runaway: return "the calculation became unstable and was ended";
    case RunEnding::SteadyState: return "the top came down to the steady-state height";
    case RunEnding::MinimumVoidRatio:
      return "stopped: a node reached the minimum void ratio ME (status " +
             std::to_string(result.status) + ")";
    case RunEnding::Cancelled: return "cancelled before its end";
    // Stopped leaves the switch rather than returning, so the status below picks the text.
    case RunEnding::Stopped: break;
  }
  switch (result.status) {
    case SLUROX_STATUS_REFUSED_INPUT:
      return "stopped: the run refused its input (status " + std::to_string(result.status) + ")";
    case SLUROX_STATUS_NUMERICAL_FAILURE:
      return "stopped: numerical failure (status " + std::to_string(result.status) + ")";
    default: break;
  }
  return "stopped (status " + std::to_string(result.status) + ")";
}

void write_run_summary(std::ostream& out, const RunResult& result,
                       const std::filesystem::path& directory,
                       std::span<const std::string> last_console_lines) {
  // The stream belongs to the caller: its precision is kept here and put back at the end, so later
  // output is not cut to 6 digits.
  const std::streamsize precision = out.precision(6);
  out << "slurox: " << ending_text(result) << "\n";
  if (result.status != 0 && !last_console_lines.empty()) {
    out << "  the run's last console lines:\n";
    for (const std::string& line : last_console_lines) out << "    " << line << "\n";
  }
  // Without this test NNODE = 0 would index ZNODE with the largest size_t; with NNODE = 5 the
  // final height is ZNODE[4].
  if (result.NNODE > 0) {
    out << "  final time                       " << result.final_time << "\n";
    out << "  final height                     "
        << result.ZNODE[static_cast<std::size_t>(result.NNODE) - 1] << "\n";
    if (result.steady_state_height) {
      out << "  steady-state height              " << *result.steady_state_height << "\n";
    }
    out << "  height of the solids             " << result.solids_height << "\n";
    out << "  water expelled through the top   " << result.top_outflow << "\n";
    // 0.0 - x rather than -x: no water through the base reads 0, not -0.
    out << "  water expelled through the base  " << 0.0 - result.bottom_outflow << "\n";
    out << "    (volumes per unit area, in the unit of H0; negative for water taken in)\n";
  }
  out << "  steps                            " << result.steps << "\n";
  out << "  results in                       " << directory.string() << "\n";
  out.precision(precision);
}

}  // namespace slurox::cli
