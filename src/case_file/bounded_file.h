#pragma once
// Reading a whole text file with a bound on its size, so that a path that
// names a folder, a pipe, a device such as /dev/zero or a huge file gives a
// clear reason instead of an exhausted memory or a read that never returns.

#include <cstdint>
#include <filesystem>
#include <string>

namespace slurox::case_file {

enum class FileRead { Read, CannotOpen, Folder, NotRegular, TooLarge, Failed };

struct BoundedText {
  FileRead status = FileRead::Failed;
  std::string text;  // the whole file when Read
};

// Reads at most `limit` bytes of a regular file; a file with more is
// TooLarge. A FIFO, a device or a socket is NotRegular, found without
// waiting for a writer.
BoundedText read_bounded_file(const std::filesystem::path& path, std::uintmax_t limit);

// "16 MiB" for a whole number of mebibytes, else the bytes.
std::string size_text(std::uintmax_t bytes);

}  // namespace slurox::case_file
