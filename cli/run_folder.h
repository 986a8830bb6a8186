#pragma once
// The folder a run writes into. A folder that already holds a run is not
// written over unless the user says so: a mistyped command loses nothing.
// Replacing a run removes the files a run writes and nothing else.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace slurox::cli {

// Every file `slurox run` writes into its folder: the files of the run, its
// console records, the CSV tables, summary.json and its figures; then the
// crust figure, which `slurox plot` draws there.
std::span<const std::string_view> run_file_names();

// The files of a run found in folder (none when it does not exist). A
// directory of one of these names is not a file of a run.
std::vector<std::string> run_files_in(const std::filesystem::path& folder);

// Makes folder ready for a run: creates it when missing; with replace, removes
// the files of an earlier run. Returns an empty text on success, otherwise
// what went wrong (nothing is removed when the folder holds a run and replace
// is false, or when a folder has the name of a file of the run: the run could
// not write that file, and a folder is never removed).
std::string prepare_run_folder(const std::filesystem::path& folder, bool replace);

}  // namespace slurox::cli
