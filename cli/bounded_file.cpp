#include "cli/bounded_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace slurox::cli {

BoundedFile::BoundedFile(const std::filesystem::path& file, std::uintmax_t most_bytes)
    : most_bytes_(most_bytes) {
  // O_NOFOLLOW: a symbolic link put in the place of the file after its
  // writer cleared the folder is not written through (the open fails).
  descriptor_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (descriptor_ < 0) return;
  const cookie_io_functions_t functions{nullptr, &BoundedFile::write, nullptr,
                                        &BoundedFile::close};
  stream_ = ::fopencookie(this, "w", functions);
  if (stream_ == nullptr) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

BoundedFile::~BoundedFile() {
  if (stream_ != nullptr && !closed_) std::fclose(stream_);
}

ssize_t BoundedFile::write(void* cookie, const char* data, std::size_t size) {
  auto& file = *static_cast<BoundedFile*>(cookie);
  if (file.overflowed_ || size > file.most_bytes_ - file.written_) {
    file.overflowed_ = true;
    errno = EFBIG;
    return -1;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(file.descriptor_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  file.written_ += done;
  // A write that took nothing is an error to the stream; a short one is
  // written again from where it stopped.
  return done == 0 && size > 0 ? -1 : static_cast<ssize_t>(done);
}

int BoundedFile::close(void* cookie) {
  auto& file = *static_cast<BoundedFile*>(cookie);
  file.closed_ = true;
  return ::close(file.descriptor_);
}

}  // namespace slurox::cli
