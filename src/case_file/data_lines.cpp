/*
 * Splits a text into its data lines, each with its place for messages, and turns single fields
 * into finite numbers or throws naming that place. The lines are views into the caller's text,
 * which must outlive them.
 */
#include "case_file/data_lines.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace slurox::case_file {

std::vector<DataLine> data_lines(std::string_view text, std::string_view name) {
  std::vector<DataLine> lines;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before any line is skipped, so "# m\n\n1 2" gives one line, placed at 3.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') continue;
    lines.push_back({line, std::string(name) + ":" + std::to_string(number)});
  }
  return lines;
}

double finite_field(std::string_view field, std::string_view what, const std::string& where) {
  double value = 0.0;
  const char* const last = field.data() + field.size();
  const auto [end, error] = std::from_chars(field.data(), last, value);
  // from_chars accepts "nan" and "inf", hence the isfinite test; the end test refuses "1.5x".
  if (error != std::errc() || end != last || !std::isfinite(value)) {
    throw std::runtime_error(where + ": the " + std::string(what) + " \"" + std::string(field) +
                             "\" is not a finite number");
  }
  return value;
}

}  // namespace slurox::case_file
