#include "cli/run_folder.h"

#include <array>
#include <system_error>

namespace slurox::cli {

namespace {

namespace fs = std::filesystem;

// With the figures a run draws, and the crust figure that only `slurox plot`
// draws: left in place, they would show results the new files no longer hold
// (and so would the schedule of an earlier staged run).
constexpr std::array<std::string_view, 21> kRunFiles{
    "input",          "vd.out",       "heights.out",         "voids.out",
    "ts.out",         "tc.out",       "console.log",         "profiles.csv",
    "steady_state.csv", "history.csv", "timeseries.csv", "schedule.csv", "summary.json",
    "profiles.svg",   "profiles.png", "height.svg",          "height.png",
    "excess-pressure.svg", "excess-pressure.png", "crust.svg", "crust.png"};
// The first of them are those the run itself writes.
constexpr std::size_t kWrittenByRun = 19;

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

std::span<const std::string_view> run_file_names() { return kRunFiles; }

std::vector<std::string> run_files_in(const fs::path& folder) {
  std::vector<std::string> found;
  for (std::string_view name : kRunFiles) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder / name, error);
    if (fs::exists(status) && !fs::is_directory(status)) found.emplace_back(name);
  }
  return found;
}

std::string prepare_run_folder(const fs::path& folder, bool replace) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (fs::exists(status) && !fs::is_directory(status)) {
    return "cannot use " + folder.string() + " as the run's folder: it is a file";
  }
  std::vector<std::string> folders_in_the_way;
  for (std::string_view name : std::span(kRunFiles).first(kWrittenByRun)) {
    if (fs::is_directory(fs::symlink_status(folder / name, error))) {
      folders_in_the_way.emplace_back(name);
    }
  }
  if (!folders_in_the_way.empty()) {
    const bool one = folders_in_the_way.size() == 1;
    return "cannot run in the folder " + folder.string() + ": " + listed(folders_in_the_way) +
           (one ? " is a folder" : " are folders") + " there, where the run writes " +
           (one ? "a file" : "files") + " of that name";
  }
  const std::vector<std::string> earlier = run_files_in(folder);
  if (!earlier.empty() && !replace) {
    return "the folder " + folder.string() + " holds an earlier run (" + listed(earlier) +
           "); run again with --force to replace it, or choose another folder with -o";
  }
  for (const std::string& name : earlier) {
    if (!fs::remove(folder / name, error) && error) {
      return "cannot remove " + (folder / name).string() + ": " + error.message();
    }
  }
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    return "cannot create the folder " + folder.string() + ": " +
           (error ? error.message() : "a file of that name is in the way");
  }
  return {};
}

}  // namespace slurox::cli
