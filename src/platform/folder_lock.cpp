#include "slurox/folder_lock.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace slurox::inline v1 {

namespace {

namespace fs = std::filesystem;

// A run that released its lock removed the file it had locked: a run that
// opened that file just before locks a file no longer in the folder, and
// tries again on the new one. A few tries are plenty: each needs another run
// to take and release the lock in the meantime.
constexpr int kAttempts = 16;

std::string busy(const fs::path& folder) {
  return "another run is writing in the folder " + folder.string() + " (it holds " +
         (folder / FolderLock::file_name).string() +
         "): wait until it has ended, or choose another folder";
}

std::string cannot_lock(const fs::path& file, const std::string& why) {
  return "cannot lock the folder: cannot open " + file.string() + ": " + why;
}

bool is_link(const fs::path& path) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(path, error));
}

}  // namespace

FolderLock::FolderLock(fs::path folder, bool replace) : folder_(std::move(folder)) {
  take(replace);
}

#if defined(_WIN32)

void FolderLock::take(bool replace) {
  const fs::path file = folder_ / file_name;
  if (is_link(file)) {
    std::error_code error;
    if (!replace || !fs::remove(file, error)) {
      problem_ = file.string() + " is a symbolic link: the lock file is never opened through one";
      return;
    }
  }
  // Opened for no one else to share: a second opening fails until the
  // holder closes it, and the file goes with its closing.
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    problem_ = code == ERROR_SHARING_VIOLATION
                   ? busy(folder_)
                   : cannot_lock(file, std::system_category().message(static_cast<int>(code)));
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
}

FolderLock::~FolderLock() {
  if (held()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

#else

void FolderLock::take(bool replace) {
  const fs::path file = folder_ / file_name;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int code = errno;
      if (code == ELOOP && is_link(file)) {
        std::error_code error;
        if (replace && fs::remove(file, error)) continue;
        problem_ = file.string() + " is a symbolic link: the lock file is never opened through "
                   "one" + (replace ? ", and it cannot be removed" : "");
        return;
      }
      problem_ = cannot_lock(file, std::strerror(code));
      return;
    }
    // Locks of separate openings exclude each other, in one process too: two
    // threads that run into one folder are kept apart as two processes are.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      ::close(fd);
      problem_ = code == EWOULDBLOCK ? busy(folder_) : cannot_lock(file, std::strerror(code));
      return;
    }
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd, &locked) == 0 && ::lstat(file.c_str(), &named) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
      handle_ = fd;
      return;
    }
    ::close(fd);  // its holder removed it as it let go: lock the file now there
  }
  problem_ = busy(folder_);
}

// The file is removed while it is still locked, and only when it is still the
// one that was locked: a run waiting on it finds it gone and makes a new one.
FolderLock::~FolderLock() {
  if (!held()) return;
  const int fd = static_cast<int>(handle_);
  const fs::path file = folder_ / file_name;
  struct stat locked {};
  struct stat named {};
  if (::fstat(fd, &locked) == 0 && ::lstat(file.c_str(), &named) == 0 &&
      locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
    ::unlink(file.c_str());
  }
  ::close(fd);
}

#endif

}  // namespace slurox::inline v1
