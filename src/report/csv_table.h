#pragma once
// A CSV table of the program, read back: its comment lines (the units), a
// header naming the columns, rows of fields (an empty field for a value the
// run does not give). Anything else is a std::runtime_error naming the file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace slurox::report {

// The whole text of a file; throws naming it when it cannot be read.
std::string file_text(const std::filesystem::path& file);

class Table {
 public:
  explicit Table(const std::filesystem::path& file);

  std::size_t rows() const { return rows_.size(); }
  bool has(const std::string& column) const { return index(column).has_value(); }
  const std::vector<std::string>& header() const { return header_; }
  // The lines above the header, each without its '#'.
  const std::vector<std::string>& comments() const { return comments_; }

  // The number of a field; NaN for an empty one.
  double number(std::size_t row, const std::string& column) const;
  // The text of a field, without the quotes of a quoted one.
  std::string text(std::size_t row, const std::string& column) const;

 private:
  std::optional<std::size_t> index(const std::string& column) const;
  const std::string& field(std::size_t row, const std::string& column) const;

  std::string file_;
  std::vector<std::string> comments_;
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace slurox::report
