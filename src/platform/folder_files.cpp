/*
 * Finds which of a writer's file names are already taken in a folder, and deletes the old files
 * among them. clear_folder asks folder_problem first, and only an empty answer lets it go on to
 * remove what earlier_files lists. Problems come back as sentences for the user, an empty string
 * meaning none.
 */
#include "platform/folder_files.h"

#include <system_error>

namespace slurox::platform {

namespace {

namespace fs = std::filesystem;

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Looks at the entry itself, so a link to nothing still counts as existing and a link to a folder
// is not a folder. Taking an error code keeps a failed lookup from throwing.
fs::file_status entry_status(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error);
}

}  // namespace

std::vector<std::string> earlier_files(const fs::path& folder,
                                       std::span<const std::string_view> names) {
  std::vector<std::string> found;
  for (std::string_view name : names) {
    const fs::file_status status = entry_status(folder / name);
    if (fs::exists(status) && !fs::is_directory(status)) found.emplace_back(name);
  }
  return found;
}

std::string folder_problem(const fs::path& folder, std::span<const std::string_view> names,
                           bool replace, const FolderWriter& writer) {
  std::error_code error;
  // Follows links, unlike entry_status: a link to a folder serves as the folder.
  const fs::file_status status = fs::status(folder, error);
  if (fs::exists(status) && !fs::is_directory(status)) {
    return "cannot use " + folder.string() + " as a folder: it is a file";
  }
  // Tested before replace is looked at, since replace does not lift this refusal.
  std::vector<std::string> folders_in_the_way;
  for (std::string_view name : names) {
    if (fs::is_directory(entry_status(folder / name))) folders_in_the_way.emplace_back(name);
  }
  if (!folders_in_the_way.empty()) {
    const bool one = folders_in_the_way.size() == 1;
    return "cannot run in the folder " + folder.string() + ": " + listed(folders_in_the_way) +
           (one ? " is a folder" : " are folders") + " there, where " + std::string(writer.writer) +
           " writes " + (one ? "a file" : "files") + " of that name";
  }
  if (replace) return {};
  std::vector<std::string> earlier = earlier_files(folder, names);
  if (earlier.empty()) return {};
  for (std::string& name : earlier) {
    // The lookup needs the bare name, so it comes before the name is reworded for the message.
    if (fs::is_symlink(entry_status(folder / name))) name = "the symbolic link " + name;
  }
  return "the folder " + folder.string() + " holds " + std::string(writer.earlier) + " (" +
         listed(earlier) + "); " + std::string(writer.to_replace);
}

std::string clear_folder(const fs::path& folder, std::span<const std::string_view> names,
                         bool replace, const FolderWriter& writer) {
  if (std::string problem = folder_problem(folder, names, replace, writer); !problem.empty()) {
    return problem;
  }
  // fs::remove takes a link itself away, never what it points to.
  for (const std::string& name : earlier_files(folder, names)) {
    std::error_code error;
    // A false result without an error means the file was already gone, which is no failure.
    if (!fs::remove(folder / name, error) && error) {
      return "cannot remove " + (folder / name).string() + ": " + error.message();
    }
  }
  return {};
}

// The views point into the caller's strings, which must outlive them unchanged.
std::vector<std::string_view> name_views(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

}  // namespace slurox::platform
