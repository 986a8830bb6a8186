#include "cli/summary_json.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <variant>
#include <ostream>
#include <string>

#include "cli/number_text.h"
#include "slurox/sweep.hpp"
#include "slurox/units.hpp"

namespace slurox::cli {
namespace {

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

// A JSON value; JSON has no text for a number that is not finite, and none
// reaches here (the row holds none).
std::string json_value(const SummaryValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return json_string(*text);
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  if (const auto* x = std::get_if<double>(&value)) {
    return std::isfinite(*x) ? number_text(*x) : "null";
  }
  return "null";
}

}  // namespace

void write_summary_json(std::ostream& out, const Result& result, std::string_view message,
                        const Units& units) {
  // The fields as every summary names them (slurox/sweep.hpp), the numbers
  // in the text the CSV tables give too.
  const SweepRow row = summary_row(result, message);
  out << "{\n";
  const std::span<const SummaryField> fields = summary_fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out << "  \"" << fields[i].name << "\": " << json_value(fields[i].value(row)) << ",\n";
  }
  // The unit of each kind of figure: the lengths (heights, outflows as
  // heights of water), the times, and those a reader derives from them.
  out << "  \"units\": {\"length\": " << json_string(unit_of(units, Quantity::Length))
      << ", \"stress\": " << json_string(unit_of(units, Quantity::Stress))
      << ", \"time\": " << json_string(unit_of(units, Quantity::Time))
      << ", \"conductivity\": " << json_string(unit_of(units, Quantity::Velocity))
      << ", \"unit_weight\": " << json_string(unit_of(units, Quantity::UnitWeight));
  // A pond's masses have a unit only where the case declares one.
  if (!units.mass.empty()) {
    out << ", \"mass\": " << json_string(unit_of(units, Quantity::Mass))
        << ", \"density\": " << json_string(unit_of(units, Quantity::Density));
  }
  out << "}\n";
  out << "}\n";
}

bool write_summary_file(const std::filesystem::path& directory, const Result& result,
                        std::string_view message, const Units& units) {
  std::ofstream file(directory / "summary.json", std::ios::binary | std::ios::trunc);
  write_summary_json(file, result, message, units);
  file.close();
  return file.good();
}

}  // namespace slurox::cli
