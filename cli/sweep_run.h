#pragma once
// Running the cases of a sweep on a pool of threads, each case on a session
// of its own (slurox::run_inputs): the sessions share nothing, so the cases
// run at once and each gives the figures it would give alone. A case that is
// refused or stops gives its row with its status and message; the sweep goes
// on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/sweep_file.h"
#include "slurox/case.hpp"
#include "slurox/run_options.hpp"

namespace slurox::cli {

// One case's figures, with the names and meanings of summary.json; a figure
// is empty when the case has none (refused, stopped before its column was
// built, no steady state, not a finite number).
struct SweepRow {
  std::string ending;  // the ending word of summary.json, or "refused"
  std::int32_t status = 0;
  std::string message;  // why the case was refused or stopped; empty otherwise
  std::string scheme;   // the scheme that ran the case ("legacy", "adaptive"); empty when refused
  std::optional<double> final_time;
  std::optional<double> final_height;
  std::optional<double> steady_state_height;
  std::optional<double> solids_height;
  std::optional<double> top_outflow;     // water leaving through the top, per unit area
  std::optional<double> bottom_outflow;  // water leaving through the base, per unit area
  std::optional<double> water_balance_error;  // (settlement - water expelled) / settlement
  std::optional<std::int32_t> steps;
  std::optional<std::int32_t> solves;
  // What of the case's files could not be written ("cannot write vd.out,
  // console.log": a full disk), or why its folder or console.log could not be
  // made (the case then refused); empty when every one was, or none is kept.
  std::string unwritten;
};

// The status and ending of a case the reader refuses, or whose folder
// cannot be used.
inline constexpr std::int32_t kRefusedStatus = 2;
// The status and ending of a case that ended normally but whose files could
// not be written, as `slurox run` ends for it: its figures are sound, its
// files are not.
inline constexpr std::int32_t kUnwrittenStatus = 1;
inline constexpr const char* kUnwrittenEnding = "unwritten";

// Runs one case: the base with the changes. With a folder, the case's files
// (those of the run and console.log) go there, the folder held for the run;
// replace says whether the files of an earlier run there may be removed
// (run_folder.h). A folder that is a symbolic link is never written through.
// The observer, when given, is told of the run's steps and may cancel it.
SweepRow run_sweep_case(const Case& base, const std::vector<CaseChange>& changes,
                        const std::optional<std::filesystem::path>& folder, bool replace,
                        Observer* observer = nullptr);

struct SweepSettings {
  unsigned threads = 1;  // at least 1; never more than the cases
  // Each case's files in files/case-NNNN (from 0, four digits at least);
  // none: no file is written.
  std::optional<std::filesystem::path> files;
  bool replace = false;
  // Called from the calling thread with each row as soon as it and every
  // row before it are done: in the order of the cases.
  std::function<void(std::size_t index, const SweepRow& row)> row_done;
  // Called from the calling thread at most every `interval` while the cases
  // run, and once at the end, with the number of cases done.
  std::function<void(std::size_t done, std::size_t total)> progress;
  std::chrono::milliseconds interval{250};
  // Asked from the threads running the cases, before each case and at every
  // step: once it answers true, no further case is begun and the runs under
  // way are cancelled (they end as cancelled runs, and give their rows).
  std::function<bool()> stop;
};

// The folder of case `index` in a sweep's folder: case-0000, case-0001, ...
std::filesystem::path case_folder(const std::filesystem::path& folder, std::size_t index);

// Runs every case of the plan; returns when all are done, or, once `stop`
// has answered true, when the cases begun are done (the rows of the others
// are never handed).
void run_sweep(const SweepPlan& plan, const SweepSettings& settings);

}  // namespace slurox::cli
