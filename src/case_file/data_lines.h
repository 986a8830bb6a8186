#pragma once
// The lines of a small table a case reads beside it (a climate series, the
// cells of an earlier run): what every such reader does alike, so that each
// keeps only its own fields and says its problems with the file and line.

#include <string>
#include <string_view>
#include <vector>

namespace slurox::case_file {

// A line that holds data, and where it stands ("name:line") for messages.
struct DataLine {
  std::string_view text;
  std::string where;
};

// The lines of `text` that are neither blank nor a "#" comment (the units
// line among them), without their line ends.
std::vector<DataLine> data_lines(std::string_view text, std::string_view name);

// A field as a finite number; a field that is not one is refused with the
// line and what the field is.
double finite_field(std::string_view field, std::string_view what, const std::string& where);

}  // namespace slurox::case_file
