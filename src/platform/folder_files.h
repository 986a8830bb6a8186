#pragma once
// Making a folder ready for the files a writer is about to write there
// afresh, the one way every writer of slurox does it (the runs of the
// library, the program's runs, sweeps and calibrations, the Python package).
//
// A writer never writes or removes through a symbolic link: a link in the
// place of one of its files is the earlier file there, whatever it points to
// (or to nothing). Without replace it refuses the writer, as any earlier file
// does; with replace it is removed (the link, never its target) and the
// writer then makes a file of its own. A folder in the place of one of the
// files refuses the writer, replace or not: a folder is never removed.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace slurox::platform {

// How a writer is named in what it says.
struct FolderWriter {
  std::string_view writer;      // "the run": "... where the run writes a file of that name"
  std::string_view earlier;     // "an earlier run": "the folder F holds an earlier run (...)"
  std::string_view to_replace;  // what the user does to replace it: "run again with --force to ..."
};

// The names found in folder as files or as symbolic links: what an earlier
// writer left. None when the folder does not exist.
std::vector<std::string> earlier_files(const std::filesystem::path& folder,
                                       std::span<const std::string_view> names);

// What keeps the names from being written afresh in folder, without touching
// anything; empty when nothing does. A missing folder has nothing in the way.
std::string folder_problem(const std::filesystem::path& folder,
                           std::span<const std::string_view> names, bool replace,
                           const FolderWriter& writer);

// folder_problem, then with replace the removal of the earlier files. Returns
// empty on success, else the problem (and then nothing was removed, unless a
// removal itself failed, which it names).
std::string clear_folder(const std::filesystem::path& folder,
                         std::span<const std::string_view> names, bool replace,
                         const FolderWriter& writer);

// The names as views, for a caller that holds them as strings.
std::vector<std::string_view> name_views(const std::vector<std::string>& names);

}  // namespace slurox::platform
