#pragma once
// The column an earlier run ended with, read back from the end of its echo
// file "input": the void ratio and elevation of every tenth node from the top
// down, then the final height and the stopping time. A file holding several
// runs gives the last.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace slurox::case_file {

struct FinalColumn {
  // From the bottom up, as the file gives them: the check of a case judges
  // the values (an echo file may hold any number, "nan" too).
  std::vector<double> elevation;
  std::vector<double> void_ratio;
  double final_height = 0.0;
  // As the file shows it: five significant digits.
  double stopping_time = 0.0;
};

// The largest echo file read: far more than any run writes (a run adds some
// thousand records), so that a file that is not an echo file is not read
// into memory whole.
inline constexpr std::uintmax_t kMaxEchoFileBytes = 16u * 1024u * 1024u;

// Reads the final column from the text of an echo file; `name` opens every
// message. Throws std::runtime_error when the text holds no final column, and
// naming the line and its token when a record of the column is not a void
// ratio and an elevation (a column read in part would be a shorter one).
FinalColumn parse_final_column(std::string_view text, std::string_view name);

// Reads the file and parses it; throws std::runtime_error naming the file
// when it cannot be read (missing, a folder, larger than kMaxEchoFileBytes).
FinalColumn read_final_column(const std::filesystem::path& input_file);

}  // namespace slurox::case_file
