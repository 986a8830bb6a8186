/*
 * Loads a file piece by piece, giving up once the text passes the limit, and words such limits for
 * messages.
 */
#include "case/bounded_file.h"

#include <fstream>
#include <system_error>

namespace slurox::case_file {

BoundedText read_bounded_file(const std::filesystem::path& path, std::uintmax_t limit) {
  std::error_code error;
  // Tested first, since some platforms open a folder as a stream and fail only on reading. The
  // error code keeps a failed query from throwing.
  if (std::filesystem::is_directory(path, error)) return {FileRead::Folder, {}};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {FileRead::CannotOpen, {}};
  BoundedText read{FileRead::Read, {}};
  // Read in pieces up to one byte past the bound: a device never ends.
  char piece[65536];
  while (file) {
    file.read(piece, sizeof piece);
    read.text.append(piece, static_cast<std::size_t>(file.gcount()));
    if (read.text.size() > limit) return {FileRead::TooLarge, {}};
  }
  if (file.bad()) return {FileRead::Failed, {}};
  return read;
}

std::string size_text(std::uintmax_t bytes) {
  constexpr std::uintmax_t kMiB = 1024u * 1024u;
  // 16777216 gives "16 MiB", 1048577 gives "1048577 bytes".
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace slurox::case_file
