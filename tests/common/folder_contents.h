#pragma once
// What a folder holds, entry by entry, for tests that a command or a run left
// a folder as it was: a file's bytes, a link's target (never followed), or
// "folder:" with what it holds, one level down.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace slurox::testing {

inline std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      found[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      std::string inside = "folder:";
      for (const auto& [inner, text] : folder_contents(entry.path())) {
        inside += " " + inner + "=" + text;
      }
      found[name] = inside;
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      found[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  return found;
}

}  // namespace slurox::testing
