/*
 * Formats the header and rows of sweep.csv, taking the figure columns of both from
 * summary_fields() with the same filter, so that a row's fields stay under their names.
 */
#include "cli/sweep_csv.h"

#include <variant>

#include "cli/number_text.h"
#include "slurox/sweep.hpp"
#include "sweep/sweep_file.h"

namespace slurox::cli {

namespace {

// A value that is neither text, integer nor double gives an empty field, which keeps the columns
// after it in place.
std::string field_text(const SummaryValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return csv_field(*text);
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  if (const auto* x = std::get_if<double>(&value)) return number_text(*x);
  return {};
}

}  // namespace

// Text without a special character is returned as it is; a "b", c becomes "a ""b"", c".
std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void write_sweep_header(std::ostream& out, const std::vector<std::string>& keys) {
  out << "case";
  for (const std::string& key : keys) out << ',' << csv_field(key);
  for (const SummaryField& field : summary_fields()) {
    if (field.in_sweep_table) out << ',' << field.name;
  }
  out << '\n';
}

// The values must come in the order of the keys given to write_sweep_header.
void write_sweep_row(std::ostream& out, std::size_t index, const std::vector<CaseValue>& values,
                     const SweepRow& row) {
  out << index;
  for (const CaseValue& value : values) out << ',' << csv_field(sweeping::value_text(value));
  for (const SummaryField& field : summary_fields()) {
    if (field.in_sweep_table) out << ',' << field_text(field.value(row));
  }
  out << '\n';
}

}  // namespace slurox::cli
