#include "cli/report.h"

#include <ios>
#include <ostream>

namespace slurox::cli {

void write_run_summary(std::ostream& out, const Result& result,
                       const std::filesystem::path& directory,
                       std::span<const std::string> last_console_lines,
                       const Units& units) {
  const Summary& s = result.summary;
  const std::streamsize precision = out.precision(6);
  const std::string time = " " + unit_of(units, Quantity::Time);
  const std::string length = " " + unit_of(units, Quantity::Length);
  out << "slurox: " << ending_text(s) << "\n";
  if (s.status != 0 && !last_console_lines.empty()) {
    out << "  the run's last console lines:\n";
    for (const std::string& line : last_console_lines) out << "    " << line << "\n";
  }
  // The figures of the column; none when the run stopped before it was built.
  if (!result.final_column.elevation.empty()) {
    out << "  final time                       " << s.final_time << time << "\n";
    out << "  final height                     " << s.final_height << length << "\n";
    if (s.steady_state_height) {
      out << "  steady-state height              " << *s.steady_state_height << length << "\n";
    }
    out << "  height of the solids             " << s.solids_height << length << "\n";
    out << "  water expelled through the top   " << s.top_outflow << length << "\n";
    out << "  water expelled through the base  " << s.bottom_outflow << length << "\n";
    out << "    (volumes per unit area, as heights of water; negative for water taken in)\n";
    out << "  water balance error              " << s.water_balance_error << "\n";
    out << "    ((settlement - water expelled) / settlement)\n";
    if (const std::string note = water_balance_note(s); !note.empty()) {
      out << "  " << note << "\n";
    }
  }
  out << "  units                            " << units_text(units) << "\n";
  out << "  scheme                           " << scheme_word(s.scheme) << "\n";
  out << "  steps                            " << s.steps << "\n";
  out << "  results in                       " << directory.string() << "\n";
  out.precision(precision);
}

}  // namespace slurox::cli
