#pragma once
// The folder of a run of the library with files (RunOptions::directory),
// held for the length of the run: its lock, unless the caller holds it
// (RunOptions::lock), and the system's files of an earlier run cleared when
// the options say to replace them. Whatever keeps the folder from taking the
// run refuses the run before anything is written there.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "slurox/folder_lock.hpp"
#include "slurox/result.hpp"
#include "slurox/run_options.hpp"

namespace slurox::run_control {

// The system's files, which a run of the library writes into its folder
// (column.csv: a deposit's cells, case_file/deposit_column.h).
inline constexpr std::array<std::string_view, 7> kSystemFiles{
    "input", "vd.out", "heights.out", "voids.out", "ts.out", "tc.out", "column.csv"};

// The Result of a run refused for its folder: status 2 with the problem.
Result folder_refusal(std::string problem);

class HeldRunFolder {
 public:
  // Nothing to hold when the options give no folder.
  explicit HeldRunFolder(const RunOptions& options);

  // Why the run cannot go into its folder; empty when it can.
  const std::string& problem() const { return problem_; }

  Result refused() const { return folder_refusal(problem_); }

 private:
  std::optional<FolderLock> own_lock_;
  std::string problem_;
};

}  // namespace slurox::run_control
