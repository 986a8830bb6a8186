/*
 * Settles whether a run's folder can take it before the session opens any file there. The steps go
 * from existence to contents to lock to clearing; the first to fail leaves its text in problem_,
 * which becomes a refused Result.
 */
#include "run/run_folder.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/folder_files.h"
#include "slurox/slurox.h"

namespace slurox::run_control {

namespace {

constexpr platform::FolderWriter kLibraryRun{
    "the run", "an earlier run",
    "set RunOptions::replace to replace it, or choose another folder"};

}  // namespace

HeldRunFolder::HeldRunFolder(const RunOptions& options) {
  if (!options.directory) return;
  const std::filesystem::path& folder = *options.directory;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    problem_ = "the run's folder " + folder.string() + " does not exist";
    return;
  }
  // Looked at before the lock is taken too, so that a folder refused for what
  // it holds is not written to even for a moment.
  problem_ = platform::folder_problem(folder, kSystemFiles, options.replace, kLibraryRun);
  if (!problem_.empty()) return;
  // A wrong lock is a caller's mistake, so it throws instead of filling problem_. Paths are
  // compared as file system entries, so "out" and "./out" match.
  if (options.lock != nullptr) {
    if (!options.lock->held() || !std::filesystem::equivalent(options.lock->folder(), folder, error)) {
      throw std::invalid_argument("RunOptions::lock must be a held lock of RunOptions::directory");
    }
  } else {
    own_lock_.emplace(folder, options.replace);
    if (!own_lock_->held()) {
      // Copied before the reset, which destroys the lock object.
      problem_ = own_lock_->problem();
      own_lock_.reset();
      return;
    }
  }
  // Clearing waits for the lock, and its failure also refuses the run.
  problem_ = platform::clear_folder(folder, kSystemFiles, options.replace, kLibraryRun);
}

Result folder_refusal(std::string problem) {
  Result r;
  r.summary.ending = RunEnding::Stopped;
  r.summary.status = SLUROX_STATUS_REFUSED_INPUT;
  r.message = std::move(problem);
  return r;
}

}  // namespace slurox::run_control
