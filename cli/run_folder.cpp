#include "cli/run_folder.h"

#include <array>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/folder_files.h"

namespace slurox::cli {

namespace {

namespace fs = std::filesystem;

// With the figures a run draws, and the crust figure that only `slurox plot`
// draws: left in place, they would show results the new files no longer hold
// (and so would the schedule of an earlier staged run).
constexpr std::array<std::string_view, 24> kRunFiles{
    "input",          "vd.out",       "heights.out",         "voids.out",
    "ts.out",         "tc.out",       "console.log",         "profiles.csv",
    "steady_state.csv", "history.csv", "timeseries.csv", "schedule.csv", "summary.json",
    "profiles.svg",   "profiles.png", "height.svg",          "height.png",
    "excess-pressure.svg", "excess-pressure.png", "crust.svg", "crust.png",
    kCaseFileName,    kReportFileName, "column.csv"};

constexpr platform::FolderWriter kProgramRun{
    "the run", "an earlier run",
    "run again with --force to replace it, or choose another folder with -o"};

}  // namespace

std::span<const std::string_view> run_file_names() { return kRunFiles; }

bool write_case_file(const fs::path& folder, const Case& run_case) {
  std::ofstream file(folder / std::string(kCaseFileName), std::ios::binary | std::ios::trunc);
  file << case_toml(run_case);
  file.close();
  return file.good();
}

std::vector<std::string> run_files_in(const fs::path& folder) {
  return platform::earlier_files(folder, kRunFiles);
}

std::string run_folder_problem(const fs::path& folder, bool replace) {
  return platform::folder_problem(folder, kRunFiles, replace, kProgramRun);
}

std::string prepare_run_folder(const fs::path& folder, bool replace,
                               std::optional<FolderLock>& lock) {
  lock.reset();
  if (std::string problem = run_folder_problem(folder, replace); !problem.empty()) return problem;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    return "cannot create the folder " + folder.string() + ": " +
           (error ? error.message() : "a file of that name is in the way");
  }
  lock.emplace(folder, replace);
  if (!lock->held()) {
    std::string problem = lock->problem();
    lock.reset();
    return problem;
  }
  // Again under the lock: what the folder holds now is what the run replaces.
  std::string problem = platform::clear_folder(folder, kRunFiles, replace, kProgramRun);
  if (!problem.empty()) lock.reset();
  return problem;
}

}  // namespace slurox::cli
