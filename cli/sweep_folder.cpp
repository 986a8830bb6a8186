/*
 * Decides whether a folder can take the tables and case folders of a sweep, and makes it ready to
 * be written. The check only reads, and answers with a message that is empty when nothing stands
 * in the way. The preparation runs that check, creates the folder, takes its lock and runs the
 * check again under the lock before it removes anything. A caller that gets an empty answer from
 * the preparation holds the lock.
 */
#include "cli/sweep_folder.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "cli/run_folder.h"
#include "cli/sweep_run.h"

namespace slurox::cli {

namespace {

namespace fs = std::filesystem;

// The tables of a sweep: its rows and, for an ensemble, its bands,
// sensitivities, series and figures.
constexpr const char* kSweepTables[] = {"sweep.csv",   "bands.csv", "sensitivity.csv",
                                        "ensemble.nc", "bands.svg", "tornado.svg"};

// Looks at the entry itself, not at what a link points to, so a dangling link still counts as
// existing. The error is dropped because a missing entry comes back as a status that fs::exists
// takes as absent.
fs::file_status entry_status(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error);
}

// The case folders of the plan found in the folder, in one listing rather
// than one look per case. Folders of cases beyond the plan's are not the
// sweep's.
std::vector<fs::path> case_folders_in(const fs::path& directory,
                                      const sweeping::SweepPlan& plan) {
  std::vector<fs::path> found;
  std::error_code error;
  if (!fs::is_directory(directory, error)) return found;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("case-", 0) != 0) continue;
    std::size_t index = 0;
    const char* const last = name.data() + name.size();
    // The digits must run to the end of the name and lead back to the same path: in a plan of 20
    // cases "case-0012" is kept, while "case-12" also reads as 12 but is passed over, because case
    // 12 goes into "case-0012".
    const auto [end, failure] = std::from_chars(name.data() + 5, last, index);
    if (failure != std::errc() || end != last || index >= plan.case_count() ||
        case_folder(directory, index) != entry.path()) {
      continue;
    }
    found.push_back(entry.path());
  }
  return found;
}

std::string case_folder_problem(const fs::path& folder, bool force) {
  const fs::file_status status = entry_status(folder);
  // Comes before the folder test, which sees the link's own status and would call even a link to a
  // folder a file.
  if (fs::is_symlink(status)) {
    if (force) return {};
    return folder.string() + " is a symbolic link: the sweep writes only into case folders of "
           "its own; give --force to replace the link by one (what it points to is left "
           "alone), or another folder with -o";
  }
  if (!fs::is_directory(status)) {
    return folder.string() + " is a file, where the sweep keeps the files of a case: move it, "
           "or choose another folder with -o";
  }
  if (!force && !run_files_in(folder).empty()) {
    return folder.string() +
           " already holds a run: give --force to replace the sweep, or another folder with -o";
  }
  return run_folder_problem(folder, true);  // a folder where a file of the run goes
}

}  // namespace

std::string sweep_folder_problem(const fs::path& directory, const sweeping::SweepPlan& plan,
                                 bool files, bool force, bool resume) {
  std::error_code error;
  // A missing folder passes, as the preparation creates it.
  if (fs::exists(directory, error) && !fs::is_directory(directory, error)) {
    return directory.string() + " is a file, not a folder";
  }
  for (const char* name : kSweepTables) {
    const fs::path csv = directory / name;
    const fs::file_status table = entry_status(csv);
    if (fs::is_directory(table)) {
      return csv.string() + " is a folder: the sweep cannot write its table there";
    }
    if (fs::exists(table) && !force && !resume) {
      return directory.string() + " already holds a sweep (" + name +
             (fs::is_symlink(table) ? ", a symbolic link" : "") +
             "): give --force to replace it, or another folder with -o";
    }
  }
  if (files) {
    for (const fs::path& folder : case_folders_in(directory, plan)) {
      if (std::string problem = case_folder_problem(folder, force || resume); !problem.empty()) {
        return problem;
      }
    }
  }
  return {};
}

std::string prepare_sweep_folder(const fs::path& directory, const sweeping::SweepPlan& plan,
                                 bool files, bool force, std::optional<FolderLock>& lock,
                                 bool resume) {
  lock.reset();
  if (std::string problem = sweep_folder_problem(directory, plan, files, force, resume);
      !problem.empty()) {
    return problem;
  }
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) return "cannot create the folder " + directory.string() + ": " + error.message();
  lock.emplace(directory, force);
  // Checked again because another sweep may have filled the folder between the first check and the
  // lock.
  std::string problem = lock->held() ? sweep_folder_problem(directory, plan, files, force, resume)
                                     : lock->problem();
  // What --force replaces: the tables, and the links where case folders go
  // (the link itself, never what it points to).
  for (const char* name : kSweepTables) {
    const fs::path table = directory / name;
    // Without resume, a table still here means force was given, since the check refuses it
    // otherwise. A false return without an error means it was already gone; the first failure
    // leaves the later tables in place.
    if (problem.empty() && !resume && fs::exists(entry_status(table)) &&
        !fs::remove(table, error) && error) {
      problem = "cannot remove " + table.string() + ": " + error.message();
    }
  }
  if (problem.empty() && files && (force || resume)) {
    for (const fs::path& folder : case_folders_in(directory, plan)) {
      if (fs::is_symlink(entry_status(folder)) && !fs::remove(folder, error) && error) {
        problem = "cannot remove " + folder.string() + ": " + error.message();
        break;
      }
    }
  }
  if (!problem.empty()) lock.reset();
  return problem;
}

}  // namespace slurox::cli
