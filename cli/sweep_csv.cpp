#include "cli/sweep_csv.h"

#include <optional>

#include "cli/number_text.h"
#include "cli/sweep_file.h"

namespace slurox::cli {

namespace {

constexpr const char* kFigures =
    "ending,status,message,scheme,final_time,final_height,steady_state_height,solids_height,"
    "top_outflow,bottom_outflow,water_balance_error,steps,solves";

std::string number_field(const std::optional<double>& x) { return x ? number_text(*x) : ""; }

std::string count_field(const std::optional<std::int32_t>& n) {
  return n ? std::to_string(*n) : "";
}

}  // namespace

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
  out << ',' << kFigures << '\n';
}

void write_sweep_row(std::ostream& out, std::size_t index, const std::vector<CaseValue>& values,
                     const SweepRow& row) {
  out << index;
  for (const CaseValue& value : values) out << ',' << csv_field(value_text(value));
  out << ',' << csv_field(row.ending) << ',' << row.status << ',' << csv_field(row.message) << ','
      << csv_field(row.scheme) << ','
      << number_field(row.final_time) << ',' << number_field(row.final_height) << ','
      << number_field(row.steady_state_height) << ',' << number_field(row.solids_height) << ','
      << number_field(row.top_outflow) << ',' << number_field(row.bottom_outflow) << ','
      << number_field(row.water_balance_error) << ','
      << count_field(row.steps) << ',' << count_field(row.solves) << '\n';
}

}  // namespace slurox::cli
