/*
 * Reads the file whole, then sorts its lines: the leading ones with '#' are comments, the next is
 * the header, and later non-empty ones are rows of the header's width. Fields are split at every
 * comma and stored as raw text; number and text interpret them only when asked, after a lookup by
 * column name.
 */
#include "report/csv_table.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace slurox::report {
namespace {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1) {
    comma = line.find(',', start);
    // For the last field the count is npos less the start, which substr cuts at the end of the
    // line. Empty fields are kept: "a,,b" gives three and "a," gives two.
    fields.push_back(line.substr(start, comma - start));
  }
  return fields;
}

}  // namespace

std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Table::Table(const std::filesystem::path& file) : file_(file.filename().string()) {
  std::istringstream in(file_text(file));
  std::string line;
  while (std::getline(in, line) && line.rfind('#', 0) == 0) comments_.push_back(line.substr(1));
  // The loop above stops with the first line without '#' already read, and that line is the
  // header.
  header_ = split(line);
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields = split(line);
    if (fields.size() != header_.size()) {
      throw std::runtime_error(file_ + ": a row of " + std::to_string(fields.size()) +
                               " fields for the " + std::to_string(header_.size()) + " columns");
    }
    rows_.push_back(std::move(fields));
  }
}

const std::string& Table::field(std::size_t row, const std::string& column) const {
  const auto at = index(column);
  if (!at) throw std::runtime_error(file_ + " has no column " + column);
  // Only the column is checked; the caller keeps the row below rows().
  return rows_[row][*at];
}

double Table::number(std::size_t row, const std::string& column) const {
  const std::string& text = field(row, column);
  if (text.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stod stops at the first character it cannot use, so "12 kPa" uses 2 of 6 and is refused.
  // Failed and out-of-range conversions arrive with 0 and get the same message.
  if (used == 0 || used != text.size()) {
    throw std::runtime_error(file_ + ": \"" + text + "\" in the column " + column +
                             " is not a number");
  }
  return value;
}

std::string Table::text(std::size_t row, const std::string& column) const {
  const std::string& text = field(row, column);
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::optional<std::size_t> Table::index(const std::string& column) const {
  for (std::size_t k = 0; k < header_.size(); ++k) {
    if (header_[k] == column) return k;
  }
  return std::nullopt;
}

}  // namespace slurox::report
