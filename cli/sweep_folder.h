#pragma once
// The folder of a sweep: sweep.csv and, with --files, the case folders
// case-NNNN. Everything that keeps it from taking the sweep is found before
// anything is written: an earlier sweep (sweep.csv, or a case folder holding
// the files of a run) without --force, a folder where sweep.csv goes or where
// a run of a case writes a file, a file where a case folder goes. Nothing is
// written or removed through a symbolic link: with --force a link in the
// place of sweep.csv or of a case folder is removed (what it points to is
// left alone) and the sweep makes its own; without it the link refuses the
// sweep. The sweep holds the folder's lock while it runs, so that a second
// sweep into it is refused.

#include <filesystem>
#include <optional>
#include <string>

#include "slurox/folder_lock.hpp"
#include "sweep/sweep_file.h"

namespace slurox::cli {

// What keeps `directory` from taking the sweep, without touching anything;
// empty when nothing does.
// With resume the tables of an earlier sweep are kept (the command reads
// sweep.csv), and its case folders are taken as with force.
std::string sweep_folder_problem(const std::filesystem::path& directory,
                                 const sweeping::SweepPlan& plan, bool files, bool force,
                                 bool resume = false);

// Makes the folder ready for the sweep and holds it: creates it when missing,
// takes its lock into `lock` and with force removes the earlier sweep.csv and
// the links in the place of case folders (the case folders' files are
// replaced by each case's run, run_sweep_case). Returns empty on success,
// else the problem (the lock then not held).
std::string prepare_sweep_folder(const std::filesystem::path& directory,
                                 const sweeping::SweepPlan& plan, bool files, bool force,
                                 std::optional<FolderLock>& lock, bool resume = false);

}  // namespace slurox::cli
