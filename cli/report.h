#pragma once
// What the program tells its user at the end of a run: how it ended, final
// time, final height, steps.

#include <filesystem>
#include <iosfwd>
#include <string>

#include "cli/case_file.h"
#include "cli/result_store.h"
#include "slurox/session.hpp"

namespace slurox::cli {

// How a run ended, in words; a stop names its status.
std::string ending_text(const RunResult& result);

void write_run_summary(std::ostream& out, const RunResult& result, const ResultStore& results,
                       const std::filesystem::path& directory);

}  // namespace slurox::cli
