#pragma once
// What the program tells its user: a description of a case that was checked,
// and the summary of a run (how it ended, final time, final height, steps).

#include <filesystem>
#include <iosfwd>
#include <string>

#include "cli/case_file.h"
#include "cli/result_store.h"
#include "slurox/session.hpp"

namespace slurox::cli {

// How a run ended, in words; a stop names its status.
std::string ending_text(const RunResult& result);

void write_case_description(std::ostream& out, const Case& run_case);

void write_run_summary(std::ostream& out, const RunResult& result, const ResultStore& results,
                       const std::filesystem::path& directory);

}  // namespace slurox::cli
