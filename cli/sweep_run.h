#pragma once
// The cases of a sweep file run by the library's sweep (slurox/sweep.hpp),
// each with its files in a case folder of its own when the sweep keeps them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sweep/sweep_file.h"
#include "slurox/case.hpp"
#include "slurox/run_options.hpp"
#include "slurox/sweep.hpp"

namespace slurox::cli {

// The rows and the fields of a sweep are the library's (slurox/sweep.hpp).
using slurox::kRefusedStatus;
using slurox::SweepRow;

// The status and ending of a case that ended normally but whose files could
// not be written, as `slurox run` ends for it: its figures are sound, its
// files are not.
inline constexpr std::int32_t kUnwrittenStatus = 1;
inline constexpr const char* kUnwrittenEnding = "unwritten";

// Runs one case: the base with the changes. With a folder, the case's files
// (those of the run and console.log) go there, the folder held for the run;
// replace says whether the files of an earlier run there may be removed
// (run_folder.h). A folder that is a symbolic link is never written through.
// The observer, when given, is told of the run's steps and may cancel it;
// the case's series go into `series` when given, with its profiles when asked.
SweepRow run_sweep_case(const Case& base, const std::vector<CaseChange>& changes,
                        const std::optional<std::filesystem::path>& folder, bool replace,
                        Observer* observer = nullptr, CaseSeries* series = nullptr,
                        bool profiles = false);

// The library's settings of a sweep, and where its cases' files go.
struct SweepSettings : slurox::SweepSettings {
  // Each case's files in files/case-NNNN (from 0, four digits at least);
  // none: no file is written.
  std::optional<std::filesystem::path> files;
  bool replace = false;
  // Each case's series for the ensemble, at its index (sized to the cases);
  // none: not kept.
  std::vector<CaseSeries>* series = nullptr;
  // Whether the series hold each case's profiles too.
  bool profiles = false;
  // The cases before this one are not run (their rows are kept from an
  // earlier run): the rows and the counts of the cases done are those of the
  // whole sweep.
  std::size_t first = 0;
};

// The folder of case `index` in a sweep's folder: case-0000, case-0001, ...
std::filesystem::path case_folder(const std::filesystem::path& folder, std::size_t index);

// Runs every case of the plan; returns when all are done, or, once `stop`
// has answered true, when the cases begun are done (the rows of the others
// are never handed).
void run_sweep(const sweeping::SweepPlan& plan, const SweepSettings& settings);

}  // namespace slurox::cli
