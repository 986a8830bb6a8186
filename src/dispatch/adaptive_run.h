#pragma once
// A case run by the adaptive scheme through the library's entry, straight
// from the case: its echo written from the case (case_echo.h), the scheme's
// Solution as a Result, the caller's observer told of every step and output,
// and the legacy-format files when a folder is given (adaptive_files.h).

#include <string>

#include "slurox/case.hpp"
#include "slurox/result.hpp"
#include "slurox/run_options.hpp"

namespace slurox::case_file {

// Runs a case that check_case has passed and whose scheme is the adaptive one;
// its paths hold the answers the run is given, the caller's or the case's.
// A deposit's run writes its cells into the folder (deposit_column.h); a
// deposit run as the case of its one soil names that soil's material.
Result run_adaptive(const Case& c, const RunOptions& options,
                    const std::string& deposit_material = {});

}  // namespace slurox::case_file
