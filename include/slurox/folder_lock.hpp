#pragma once
// One run at a time in a folder: a run that writes files holds its folder's
// lock while it writes them, so that two runs aimed at one folder never leave
// it holding a mix of their files. The second is refused instead.
//
//   slurox::FolderLock lock("results");
//   if (!lock.held()) { std::cerr << lock.problem() << "\n"; return 2; }
//   slurox::RunOptions options;
//   options.directory = "results";
//   options.lock = &lock;   // the run then takes no lock of its own
//
// The lock is advisory, an exclusive lock (flock) on the file .slurox.lock in
// the folder: it binds the runs of slurox, whatever process or thread they
// run in, and nothing else. The kernel releases it when the process ends,
// however it ends; the file itself is removed when the lock is released, and
// one left by a process that was killed is taken over by the next run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "slurox/api.hpp"

namespace slurox::inline v1 {

class SLUROX_CPP_API FolderLock {
 public:
  // The file in the folder that carries the lock.
  static constexpr std::string_view file_name = ".slurox.lock";

  // Takes the lock of folder, which must exist, without waiting: when
  // another run holds it, or the lock file cannot be made, the lock is not
  // held and problem() says why. The lock file is never opened through a
  // symbolic link: a link in its place refuses the lock, unless replace, which
  // removes the link (never what it points to).
  explicit FolderLock(std::filesystem::path folder, bool replace = false);
  ~FolderLock();  // releases the lock
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return handle_ != kNone; }
  const std::string& problem() const { return problem_; }  // empty when held
  const std::filesystem::path& folder() const { return folder_; }

 private:
  static constexpr std::intptr_t kNone = -1;
  void take(bool replace);
  std::filesystem::path folder_;
  std::string problem_;
  std::intptr_t handle_ = kNone;  // the open lock file
};

}  // namespace slurox::inline v1
