/*
 * Runs one case of a sweep, or a whole sweep, on top of the library's functions of the same kind.
 * A case is the base with its changes applied; given a folder, it is run under that folder's lock
 * with a console log, and its result files are written afterwards. Refused changes, folder
 * problems and failed writes come back in the row. The whole sweep hands the library a run
 * function and translates between its case numbers and the plan's.
 */
#include "cli/sweep_run.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

#include "cli/csv_export.h"
#include "cli/filling_schedule.h"
#include "cli/run_folder.h"
#include "cli/summary_json.h"
#include "dispatch/case_inputs.h"
#include "slurox/result.hpp"
#include "slurox/run_options.hpp"
#include "slurox/slurox.h"

namespace slurox::cli {

namespace {

std::string first_problem(const CaseError& error) {
  return error.problems().empty() ? error.what() : error.problems().front().text;
}

}  // namespace

SweepRow run_sweep_case(const Case& base, const std::vector<CaseChange>& changes,
                        const std::optional<std::filesystem::path>& folder, bool replace,
                        Observer* observer, CaseSeries* series, bool profiles) {
  Case run_case;
  try {
    run_case = with_changes(base, changes);
  } catch (const CaseError& error) {
    // Returns before the folder is touched, so a case with refused changes leaves no files.
    return refused_row(first_problem(error));
  }
  RunOptions options = sweep_run_options();
  std::ofstream console_log;
  std::optional<FolderLock> lock;
  if (folder) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(*folder, error))) {
      return refused_row(folder->string() +
                         " is a symbolic link: the case's files are not written through it");
    }
    // A folder or a console.log that cannot be made (a full disk) is a case
    // whose files could not be written, named as such at the end.
    if (const std::string problem = prepare_run_folder(*folder, replace, lock); !problem.empty()) {
      SweepRow row = refused_row(problem);
      // Only a folder that is not there counts as unwritten; one that exists but was refused gives
      // a plain refused row.
      if (!std::filesystem::is_directory(*folder, error)) row.unwritten = problem;
      return row;
    }
    console_log.open(*folder / "console.log", std::ios::out | std::ios::binary | std::ios::trunc);
    if (!console_log.is_open()) {
      SweepRow row = refused_row("cannot create " + (*folder / "console.log").string());
      row.unwritten = row.message;
      return row;
    }
    // The options point at the log and the lock, which are declared outside this block so that
    // they outlive the run.
    options.directory = *folder;
    options.console = &console_log;
    options.lock = &*lock;
    options.replace = replace;
  }
  Result result;
  SweepRow row =
      slurox::run_sweep_case(run_case, options, observer, series, &result, profiles);
  if (folder) {
    // Closed before it is tested, since text still in the buffer may fail to reach the disk only
    // now.
    console_log.close();
    std::string unwritten = row.unwritten;
    // Builds one list of failures: console.log and schedule.csv failing give "cannot write
    // console.log, schedule.csv".
    const auto unless = [&unwritten](bool written, const char* what) {
      if (!written) unwritten += (unwritten.empty() ? "cannot write " : ", ") + std::string(what);
    };
    unless(console_log.good(), "console.log");
    // The tables, summary.json and the case, as a run of the program leaves
    // them in its folder: for a case that ran.
    if (!row.scheme.empty()) {
      unless(write_csv_files(*folder, result, run_case.units), "the CSV tables");
      unless(write_schedule_file(*folder, placed_heights(run_case), run_case.units),
             "schedule.csv");
      unless(write_summary_file(*folder, result, result.message, run_case.units), "summary.json");
      unless(write_case_file(*folder, run_case), "case.toml");
    }
    if (!unwritten.empty()) {
      row.message += (row.message.empty() ? "" : "; ") +
                     ("the results could not be written (" + unwritten + ")");
      // A status other than 0 stays, so that missing files do not hide how the run itself ended.
      if (row.status == 0) {
        row.ending = kUnwrittenEnding;
        row.status = kUnwrittenStatus;
      }
      row.unwritten = std::move(unwritten);
    }
  }
  return row;
}

std::filesystem::path case_folder(const std::filesystem::path& folder, std::size_t index) {
  char name[32];
  // Four digits are the least, not the most: 7 gives case-0007 and 12345 gives case-12345.
  std::snprintf(name, sizeof name, "case-%04zu", index);
  return folder / name;
}

void run_sweep(const sweeping::SweepPlan& plan, const SweepSettings& settings) {
  // Keeps the subtraction below from wrapping around: a first of 50 in a plan of 40 becomes 40 and
  // leaves 0 cases.
  const std::size_t first = std::min(settings.first, plan.case_count());
  SweepCases cases;
  cases.count = plan.case_count() - first;
  // The library counts from 0; with first at 12, its case 3 is case 15 of the plan, for the
  // changes, the folder and the series alike. The plan and the settings are held by reference and
  // must outlive the sweep.
  cases.run = [&plan, &settings, first](std::size_t local, Observer* observer) {
    const std::size_t index = first + local;
    const std::optional<std::filesystem::path> folder =
        settings.files ? std::optional(case_folder(*settings.files, index)) : std::nullopt;
    CaseSeries* series = settings.series ? &(*settings.series)[index] : nullptr;
    return run_sweep_case(plan.base, plan.changes_of(index), folder, settings.replace, observer,
                          series, settings.profiles);
  };
  slurox::SweepSettings whole = settings;
  if (settings.row_done) {
    whole.row_done = [&settings, first](std::size_t local, const SweepRow& row) {
      settings.row_done(first + local, row);
    };
  }
  if (settings.progress) {
    // Counts the skipped cases as done: with first at 12 in a plan of 40, 3 of 28 is shown as 15
    // of 40.
    whole.progress = [&settings, first](std::size_t done, std::size_t total) {
      settings.progress(first + done, first + total);
    };
  }
  slurox::sweep(cases, whole);
}

}  // namespace slurox::cli
