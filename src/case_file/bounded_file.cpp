#include "case_file/bounded_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slurox::case_file {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

BoundedText read_bounded_file(const std::filesystem::path& path, std::uintmax_t limit) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer
  // that may never come; what was opened is judged by fstat before a read.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {FileRead::Folder, {}};
    return {FileRead::CannotOpen, {}};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return {FileRead::Failed, {}};
  if (S_ISDIR(info.st_mode)) return {FileRead::Folder, {}};
  if (!S_ISREG(info.st_mode)) return {FileRead::NotRegular, {}};

  BoundedText read{FileRead::Read, {}};
  // Read in pieces up to one byte past the bound: the file may grow while it
  // is read.
  char piece[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), piece, sizeof piece);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return {FileRead::Failed, {}};
    }
    read.text.append(piece, static_cast<std::size_t>(got));
    if (read.text.size() > limit) return {FileRead::TooLarge, {}};
  }
  return read;
}

std::string size_text(std::uintmax_t bytes) {
  constexpr std::uintmax_t kMiB = 1024u * 1024u;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace slurox::case_file
