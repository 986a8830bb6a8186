#include "cli/report.h"

#include <algorithm>
#include <ios>
#include <ostream>
#include <string>
#include <variant>

#include "slurox/sweep.hpp"

#include "slurox/slurox.h"

namespace slurox::cli {

namespace {

// The labels of the figures, padded so that the values line up.
constexpr std::size_t kLabelWidth = 33;

struct Printed {
  std::ostream& out;
  void operator()(std::monostate) const {}
  void operator()(const std::string& text) const { out << text; }
  void operator()(std::int64_t n) const { out << n; }
  void operator()(double x) const { out << x; }
};

}  // namespace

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

void write_run_summary(std::ostream& out, const Result& result,
                       const std::filesystem::path& directory,
                       std::span<const std::string> last_console_lines) {
  const Summary& s = result.summary;
  const std::streamsize precision = out.precision(6);
  out << "slurox: " << ending_text(s) << "\n";
  if (s.status != 0 && !last_console_lines.empty()) {
    out << "  the run's last console lines:\n";
    for (const std::string& line : last_console_lines) out << "    " << line << "\n";
  }
  // The figures as every summary names them (slurox/sweep.hpp): those of
  // the column first, none when the run stopped before it was built (the
  // row then holds none), then the others the summary prints.
  const SweepRow row = summary_row(result);
  const auto print = [&out, &row](const SummaryField& field) {
    const SummaryValue value = field.value(row);
    if (std::holds_alternative<std::monostate>(value)) return;
    std::string label(field.label);
    label.resize(std::max<std::size_t>(label.size() + 1, kLabelWidth), ' ');
    out << "  " << label;
    std::visit(Printed{out}, value);
    out << "\n";
    if (!field.note.empty()) out << "    " << field.note << "\n";
  };
  for (const SummaryField& field : summary_fields()) {
    if (field.of_column && !field.label.empty()) print(field);
  }
  if (!result.final_column.elevation.empty()) {
    if (const std::string note = water_balance_note(s); !note.empty()) {
      out << "  " << note << "\n";
    }
  }
  for (const SummaryField& field : summary_fields()) {
    if (!field.of_column && !field.label.empty()) print(field);
  }
  out << "  results in                       " << directory.string() << "\n";
  out.precision(precision);
}

}  // namespace slurox::cli
