/*
 * Recovers the final column of an earlier run from the text of its echo file. The file is read
 * under a size limit and its text walked line by line: records of two numbers pile up in a block,
 * a final-height record turns the block into a column, and the next line must give the stopping
 * time that completes it. A later complete column replaces an earlier one, so the last counts.
 * Failures are thrown as std::runtime_error with the name of the file.
 */
#include "case/continuation.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "case/bounded_file.h"

namespace slurox::case_file {
namespace {

constexpr std::string_view kFinalHeight = "FINAL HEIGHT OF SOIL";
constexpr std::string_view kStoppingTime = "STOPPING TIME";

// The carriage return counts as blank, so lines that end in CR LF read the same.
bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// Parses the next blank-separated number of a record, advancing `rest`.
std::optional<double> next_number(std::string_view& rest) {
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  double x = 0.0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), x);
  // The number must run up to a blank or the end of the record: "1.5x" is refused, not read as
  // 1.5.
  if (error != std::errc() || (end != rest.data() + rest.size() && !is_blank(*end))) {
    return std::nullopt;
  }
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return x;
}

// A free-form record of two numbers and nothing else.
std::optional<std::pair<double, double>> pair_record(std::string_view line) {
  // `line` is a copy of the view, so advancing it leaves the caller's record whole for the next
  // test.
  const auto first = next_number(line);
  if (!first) return std::nullopt;
  const auto second = next_number(line);
  if (!second) return std::nullopt;
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  // A third item, as in "1 2 3", makes the record something other than a pair.
  if (!line.empty()) return std::nullopt;
  return std::pair{*first, *second};
}

// The number that opens a titled record such as " 4.9994    \t\tFINAL HEIGHT OF SOIL".
std::optional<double> titled_number(std::string_view line, std::string_view title) {
  // The title may stand anywhere in the line, but the number must come first.
  if (line.find(title) == std::string_view::npos) return std::nullopt;
  return next_number(line);
}

}  // namespace

FinalColumn parse_final_column(std::string_view text, std::string_view name) {
  const std::string file(name);
  std::optional<FinalColumn> last;
  std::vector<std::pair<double, double>> block;  // the pair records since the last other record
  std::optional<FinalColumn> pending;            // a final column awaiting its stopping time
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (pending) {
      // No line may come between the height and the time, not even a blank one.
      const auto time = titled_number(line, kStoppingTime);
      if (!time) {
        throw std::runtime_error(file + ":" + std::to_string(number) +
                                 ": expected the stopping time after the final height");
      }
      pending->stopping_time = *time;
      last = std::move(pending);
      // A moved-from optional still holds a value; without the reset the next line would be taken
      // for another stopping time.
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
        // The block is walked backwards to run from the bottom up: records (2.0, 5) and (1.5, 0)
        // give elevations 0, 5 and void ratios 1.5, 2.0.
        column.void_ratio.push_back(it->first);
        column.elevation.push_back(it->second);
      }
      pending = std::move(column);
    }
    // Any record that is not a pair ends the block, so only the pairs directly above a final
    // height enter its column.
    block.clear();
  }
  // Thrown even when an earlier column was complete.
  if (pending) throw std::runtime_error(file + ": the stopping time is missing at its end");
  if (!last) {
    throw std::runtime_error(file + " holds no final column (the run did not reach its end)");
  }
  return *last;
}

FinalColumn read_final_column(const std::filesystem::path& input_file) {
  const std::string name = input_file.string();
  BoundedText read = read_bounded_file(input_file, kMaxEchoFileBytes);
  switch (read.status) {
    case FileRead::Read: return parse_final_column(read.text, name);
    case FileRead::CannotOpen: throw std::runtime_error("cannot open " + name);
    case FileRead::Folder:
      throw std::runtime_error(name + " is a folder, not the echo file of a run");
    case FileRead::TooLarge:
      throw std::runtime_error(name + " is larger than " + size_text(kMaxEchoFileBytes) +
                               ": not the echo file of a run");
    // Leaves the switch for the throw below it.
    case FileRead::Failed: break;
  }
  throw std::runtime_error("cannot read " + name);
}

}  // namespace slurox::case_file
