#pragma once
// The column an earlier run ended with, read back from the end of its echo
// file "input": the void ratio and elevation of every tenth node from the top
// down, then the final height and the stopping time. A file holding several
// runs gives the last.

#include <filesystem>
#include <string_view>
#include <vector>

namespace slurox::cli {

struct FinalColumn {
  // From the bottom up.
  std::vector<double> elevation;
  std::vector<double> void_ratio;
  double final_height = 0.0;
  // As the file shows it: five significant digits.
  double stopping_time = 0.0;
};

// Throws std::runtime_error naming the file (and line) when it cannot be read
// or holds no final column.
FinalColumn read_final_column(const std::filesystem::path& input_file);
// The same from the text of such a file; source_name stands for the file in
// the messages.
FinalColumn read_final_column(std::string_view text, std::string_view source_name);

}  // namespace slurox::cli
