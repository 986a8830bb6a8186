#pragma once
// A file that takes at most a given number of bytes, as a C stream for a
// library that writes through one (PLplot's drivers): a write past the bound
// fails, nothing more reaches the file, and the owner can tell afterwards
// that the bound was reached. A write the file itself refuses (a full disk,
// a limit on the size of a file) fails as it would on any stream.
//
// The library closes the stream when it is done; the BoundedFile closes it
// if the library never did, and must outlive it.

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace slurox::cli {

class BoundedFile {
 public:
  // Creates (or empties) the file; stream() is null when it cannot, or when
  // the file is a symbolic link.
  BoundedFile(const std::filesystem::path& file, std::uintmax_t most_bytes);
  ~BoundedFile();
  BoundedFile(const BoundedFile&) = delete;
  BoundedFile& operator=(const BoundedFile&) = delete;

  std::FILE* stream() const { return stream_; }
  // Whether a write would have taken the file past its bound.
  bool overflowed() const { return overflowed_; }

 private:
  static ssize_t write(void* cookie, const char* data, std::size_t size);
  static int close(void* cookie);

  int descriptor_ = -1;
  std::FILE* stream_ = nullptr;
  bool closed_ = false;
  bool overflowed_ = false;
  std::uintmax_t written_ = 0;
  std::uintmax_t most_bytes_;
};

}  // namespace slurox::cli
