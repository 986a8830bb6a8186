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

void write_summary_json(std::ostream& out, const RunResult& result, std::string_view message) {
  // The figures of the column, as the summary gives them; none when the run
  // stopped before its column was built.
  const bool built = result.NNODE > 0;
  const auto column = [built](double x) { return built ? std::optional<double>(x) : std::nullopt; };
  const double final_height =
      built ? result.ZNODE[static_cast<std::size_t>(result.NNODE) - 1] : 0.0;
  out << "{\n"
      << "  \"ending\": " << json_string(slurox::ending_word(result.ending)) << ",\n"
      << "  \"status\": " << result.status << ",\n"
      << "  \"message\": " << json_string(message) << ",\n"
      << "  \"final_time\": " << json_number(column(result.final_time)) << ",\n"
      << "  \"final_height\": " << json_number(column(final_height)) << ",\n"
      << "  \"steady_state_height\": "
      << json_number(built ? result.steady_state_height : std::nullopt) << ",\n"
      << "  \"solids_height\": " << json_number(column(result.solids_height)) << ",\n"
      << "  \"top_outflow\": " << json_number(column(result.top_outflow)) << ",\n"
      // 0.0 - x rather than -x: no water through the base reads 0, not -0.
      << "  \"bottom_outflow\": " << json_number(column(0.0 - result.bottom_outflow)) << ",\n"
      << "  \"steps\": " << result.steps << ",\n"
      << "  \"solves\": " << result.solves << "\n"
      << "}\n";
}

bool write_summary_file(const std::filesystem::path& directory, const RunResult& result,
                        std::string_view message) {
  std::ofstream file(directory / "summary.json", std::ios::binary | std::ios::trunc);
  write_summary_json(file, result, message);
  file.close();
  return file.good();
}

}  // namespace slurox::cli
