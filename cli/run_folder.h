#pragma once
// The folder a run writes into. A folder that already holds a run is not
// written over unless the user says so: a mistyped command loses nothing.
// Replacing a run removes the files a run writes and nothing else, and
// nothing is ever written or removed through a symbolic link (a link in the
// place of a file of the run is removed itself, its target left alone). The
// run holds the folder's lock while it writes there: a second run into the
// same folder is refused.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slurox/case.hpp"
#include "slurox/folder_lock.hpp"

namespace slurox::cli {

// The case as it ran, in the run folder, and the page of its report.
inline constexpr std::string_view kCaseFileName = "case.toml";
inline constexpr std::string_view kReportFileName = "report.html";

// Writes the case as it ran (case_toml: every value the run read) into the
// folder as case.toml, so that the folder tells its own inputs and units
// (`slurox plot` and `slurox report` read them back); false when it cannot.
bool write_case_file(const std::filesystem::path& folder, const Case& run_case);

// Every file `slurox run` writes into its folder: the files of the run, its
// console records, the CSV tables, summary.json, its figures and case.toml;
// then the crust figure, which `slurox plot` draws there, and report.html.
std::span<const std::string_view> run_file_names();

// The files of a run found in folder, as files or symbolic links (none when
// it does not exist). A directory of one of these names is not a file of a run.
std::vector<std::string> run_files_in(const std::filesystem::path& folder);

// What keeps folder from taking a run, without touching anything; empty when
// nothing does (platform/folder_files.h).
std::string run_folder_problem(const std::filesystem::path& folder, bool replace);

// Makes folder ready for a run and holds it: creates it when missing, takes
// its lock into `lock`, and with replace removes the files of an earlier run.
// Returns an empty text on success, otherwise what went wrong (and then
// nothing is removed, the lock is not held, and nothing was written but a
// missing folder: when the folder holds a run and replace is false, when a
// folder has the name of a file of the run, or when another run holds it).
std::string prepare_run_folder(const std::filesystem::path& folder, bool replace,
                               std::optional<FolderLock>& lock);

}  // namespace slurox::cli
