#include "cli/summary_json.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/number_text.h"

namespace slurox::cli {
namespace {

// A JSON number: the text that reads back as the same double, the one the CSV
// tables give too. JSON has no text for a value that is not finite.
std::string json_number(std::optional<double> x) {
  if (!x || !std::isfinite(*x)) return "null";
  return number_text(*x);
}

// A JSON string: quotes, backslashes and control characters escaped; other
// bytes as they are (the texts are ASCII or UTF-8).
std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

}  // namespace

void write_summary_json(std::ostream& out, const Result& result, std::string_view message) {
  // The figures of the column, as the summary gives them; none when the run
  // stopped before its column was built.
  const Summary& s = result.summary;
  const bool built = !result.final_column.elevation.empty();
  const auto column = [built](double x) { return built ? std::optional<double>(x) : std::nullopt; };
  out << "{\n"
      << "  \"ending\": " << json_string(slurox::ending_word(s.ending)) << ",\n"
      << "  \"status\": " << s.status << ",\n"
      // A balance that is off is said in the message, the status staying the
      // run's: a script reading only the message learns it too.
      << "  \"message\": "
      << json_string(built ? with_water_balance_note(message, s) : std::string(message)) << ",\n"
      << "  \"scheme\": " << json_string(scheme_word(s.scheme)) << ",\n"
      << "  \"final_time\": " << json_number(column(s.final_time)) << ",\n"
      << "  \"final_height\": " << json_number(column(s.final_height)) << ",\n"
      << "  \"steady_state_height\": "
      << json_number(built ? s.steady_state_height : std::nullopt) << ",\n"
      << "  \"solids_height\": " << json_number(column(s.solids_height)) << ",\n"
      << "  \"top_outflow\": " << json_number(column(s.top_outflow)) << ",\n"
      << "  \"bottom_outflow\": " << json_number(column(s.bottom_outflow)) << ",\n"
      << "  \"water_balance_error\": " << json_number(column(s.water_balance_error)) << ",\n"
      << "  \"steps\": " << s.steps << ",\n"
      << "  \"solves\": " << s.solves << "\n"
      << "}\n";
}

bool write_summary_file(const std::filesystem::path& directory, const Result& result,
                        std::string_view message) {
  std::ofstream file(directory / "summary.json", std::ios::binary | std::ios::trunc);
  write_summary_json(file, result, message);
  file.close();
  return file.good();
}

}  // namespace slurox::cli
