#include "case_file/continuation.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "case_file/bounded_file.h"

namespace slurox::case_file {
namespace {

constexpr std::string_view kFinalHeight = "FINAL HEIGHT OF SOIL";
constexpr std::string_view kStoppingTime = "STOPPING TIME";
// The last record of a run's dialogue, "NUMBER OF NODE" for a new column or
// "NUMBER OF NODAL VOID RATIO-ELEVATION" for a continued one: the pairs of
// the run's final column follow it, with nothing else between.
constexpr std::string_view kLastDialogueRecord = "NUMBER OF NOD";

bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// The next blank-separated token of a record, advancing `rest`; empty at its end.
std::string_view next_token(std::string_view& rest) {
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  std::size_t length = 0;
  while (length < rest.size() && !is_blank(rest[length])) ++length;
  const std::string_view token = rest.substr(0, length);
  rest.remove_prefix(length);
  return token;
}

// A token as a number, or why it is none. Only what the record writer
// writes is read: no hexadecimal, no Fortran "D" exponent, nothing after the
// digits, nothing beyond the range of a double (which would come in as an
// infinity the file never held).
struct ReadNumber {
  double value = 0.0;
  std::string problem;  // empty when read
};

ReadNumber read_number(std::string_view token) {
  ReadNumber read;
  const char* const last = token.data() + token.size();
  const auto [end, error] = std::from_chars(token.data(), last, read.value);
  const std::string quoted = "\"" + std::string(token) + "\"";
  if (error == std::errc::result_out_of_range) {
    read.problem = quoted + " is beyond the range of a double";
  } else if (error != std::errc() || end != last) {
    read.problem = quoted + " is not a number";
  }
  return read;
}

// The place of a line in a message: "input:40".
std::string place(const std::string& file, std::size_t number) {
  return file + ":" + std::to_string(number);
}

// A record of the final column: a void ratio and an elevation, and nothing else.
std::pair<double, double> pair_record(std::string_view line, const std::string& where) {
  constexpr std::string_view kWanted =
      ": a record of the final column holds a void ratio and an elevation";
  double values[2] = {0.0, 0.0};
  for (double& value : values) {
    const std::string_view token = next_token(line);
    if (token.empty()) {
      throw std::runtime_error(where + ": " + (&value == values ? "an empty line" : "one number") +
                               std::string(kWanted));
    }
    const ReadNumber read = read_number(token);
    if (!read.problem.empty()) {
      throw std::runtime_error(where + ": " + read.problem + std::string(kWanted));
    }
    value = read.value;
  }
  const std::string_view extra = next_token(line);
  if (!extra.empty()) {
    throw std::runtime_error(where + ": \"" + std::string(extra) +
                             "\" follows the void ratio and the elevation" + std::string(kWanted));
  }
  return {values[0], values[1]};
}

// The number that opens a titled record such as " 4.9994    \t\tFINAL HEIGHT OF SOIL";
// none when the line is not that record.
std::optional<double> titled_number(std::string_view line, std::string_view title,
                                    std::string_view what, const std::string& where) {
  if (line.find(title) == std::string_view::npos) return std::nullopt;
  const std::string_view token = next_token(line);
  const ReadNumber read = read_number(token);
  if (!read.problem.empty()) {
    throw std::runtime_error(where + ": the " + std::string(what) + " " + read.problem);
  }
  return read.value;
}

struct Line {
  std::size_t number;
  std::string_view text;
};

}  // namespace

FinalColumn parse_final_column(std::string_view text, std::string_view name) {
  const std::string file(name);
  std::optional<FinalColumn> last;
  // The lines since the last record that may precede a final column (the
  // start of the text, the end of a run's dialogue, the end of an earlier
  // run): every one of them must be a pair when a final height follows.
  std::vector<Line> listing;
  std::optional<FinalColumn> pending;  // a final column awaiting its stopping time
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const std::string where = place(file, number);
    if (pending) {
      const auto time = titled_number(line, kStoppingTime, "stopping time", where);
      if (!time) {
        throw std::runtime_error(where + ": expected the stopping time after the final height");
      }
      pending->stopping_time = *time;
      last = std::move(pending);
      pending.reset();
      continue;
    }
    if (const auto height = titled_number(line, kFinalHeight, "final height", where)) {
      FinalColumn column;
      column.final_height = *height;
      // Listed from the top down: void ratio, then elevation; read in the
      // order of the file, so that the first line that is no pair is named.
      for (const Line& record : listing) {
        const auto [void_ratio, elevation] = pair_record(record.text, place(file, record.number));
        column.void_ratio.push_back(void_ratio);
        column.elevation.push_back(elevation);
      }
      std::reverse(column.void_ratio.begin(), column.void_ratio.end());
      std::reverse(column.elevation.begin(), column.elevation.end());
      pending = std::move(column);
      listing.clear();
      continue;
    }
    if (line.find(kLastDialogueRecord) != std::string_view::npos) {
      listing.clear();
      continue;
    }
    listing.push_back({number, line});
  }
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
    case FileRead::NotRegular:
      throw std::runtime_error(name +
                               " is not a regular file (a pipe, a device or a socket), not the "
                               "echo file of a run");
    case FileRead::TooLarge:
      throw std::runtime_error(name + " is larger than " + size_text(kMaxEchoFileBytes) +
                               ": not the echo file of a run");
    case FileRead::Failed: break;
  }
  throw std::runtime_error("cannot read " + name);
}

}  // namespace slurox::case_file
