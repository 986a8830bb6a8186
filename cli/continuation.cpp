/*
 * Recovers the last final column from a run's echo text by scanning it line by line. Records of
 * two numbers collect in a block; a final-height record turns the block into a pending column, and
 * the next line must supply its stopping time before the column counts as finished. Other records
 * empty the block. The path overload loads the whole file and hands its text to the scanning
 * overload.
 */
#include "cli/continuation.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace slurox::cli {
namespace {

constexpr std::string_view kFinalHeight = "FINAL HEIGHT OF SOIL";
constexpr std::string_view kStoppingTime = "STOPPING TIME";

bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// Parses the next blank-separated number of a record, advancing `rest`.
std::optional<double> next_number(std::string_view& rest) {
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  double x = 0.0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), x);
  // The number must end at a blank or at the end of the record: "12abc" gives nothing, though
  // from_chars alone would read 12.
  if (error != std::errc() || (end != rest.data() + rest.size() && !is_blank(*end))) {
    return std::nullopt;
  }
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return x;
}

// A free-form record of two numbers and nothing else.
std::optional<std::pair<double, double>> pair_record(std::string_view line) {
  const auto first = next_number(line);
  if (!first) return std::nullopt;
  const auto second = next_number(line);
  if (!second) return std::nullopt;
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  if (!line.empty()) return std::nullopt;
  return std::pair{*first, *second};
}

// The number that opens a titled record such as " 4.9994    \t\tFINAL HEIGHT OF SOIL".
std::optional<double> titled_number(std::string_view line, std::string_view title) {
  // The title may stand anywhere in the line, but the number has to come first.
  if (line.find(title) == std::string_view::npos) return std::nullopt;
  return next_number(line);
}

}  // namespace

FinalColumn read_final_column(const std::filesystem::path& input_file) {
  std::ifstream file(input_file, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + input_file.string());
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw std::runtime_error("cannot read " + input_file.string());
  return read_final_column(text.view(), input_file.string());
}

FinalColumn read_final_column(std::string_view text, std::string_view source_name) {
  const std::string name(source_name);
  std::istringstream lines{std::string(text)};
  std::optional<FinalColumn> last;
  std::vector<std::pair<double, double>> block;  // the pair records since the last other record
  std::optional<FinalColumn> pending;            // a final column awaiting its stopping time
  std::size_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (pending) {
      const auto time = titled_number(line, kStoppingTime);
      if (!time) {
        throw std::runtime_error(name + ":" + std::to_string(number) +
                                 ": expected the stopping time after the final height");
      }
      pending->stopping_time = *time;
      last = std::move(pending);
      // A moved-from optional still counts as holding a value; without the reset the next line
      // would be taken for another stopping time.
      pending.reset();
      continue;
    }
    if (const auto pair = pair_record(line)) {
      block.push_back(*pair);
      continue;
    }
    if (const auto height = titled_number(line, kFinalHeight)) {
      FinalColumn column;
      column.final_height = *height;
      // Listed from the top down: void ratio, then elevation.
      for (auto it = block.rbegin(); it != block.rend(); ++it) {
        // Pairs (2.0, 5.0) then (1.5, 0.0) become void ratios 1.5, 2.0 and elevations 0.0, 5.0.
        column.void_ratio.push_back(it->first);
        column.elevation.push_back(it->second);
      }
      pending = std::move(column);
    }
    // Only pairs directly above the height belong to the column; those followed by another record,
    // even a blank line, are forgotten.
    block.clear();
  }
  // A text cut off after the height is refused even when an earlier run in it was complete.
  if (pending) {
    throw std::runtime_error(name + ": the stopping time is missing at its end");
  }
  if (!last) {
    throw std::runtime_error(name + " holds no final column (the run did not reach its end)");
  }
  return *last;
}

}  // namespace slurox::cli
