#include "cli/report.h"

#include <algorithm>
#include <ios>
#include <ostream>
#include <string>
#include <variant>

#include "slurox/sweep.hpp"
#include "slurox/units.hpp"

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

void write_run_summary(std::ostream& out, const Result& result,
                       const std::filesystem::path& directory,
                       std::span<const std::string> last_console_lines,
                       const Units& units) {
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
  const auto print = [&out, &row, &units](const SummaryField& field) {
    const SummaryValue value = field.value(row);
    if (std::holds_alternative<std::monostate>(value)) return;
    std::string label(field.label);
    label.resize(std::max<std::size_t>(label.size() + 1, kLabelWidth), ' ');
    out << "  " << label;
    std::visit(Printed{out}, value);
    if (field.quantity != Quantity::Dimensionless) out << " " << unit_of(units, field.quantity);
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
  out << "  units                            " << units_text(units) << "\n";
  for (const SummaryField& field : summary_fields()) {
    if (!field.of_column && !field.label.empty()) print(field);
  }
  out << "  results in                       " << directory.string() << "\n";
  out.precision(precision);
}

}  // namespace slurox::cli
