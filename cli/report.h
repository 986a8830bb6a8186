#pragma once
// What the program tells its user at the end of a run: how it ended, the
// final time and height, the steady-state and solids heights, the water
// expelled through the top and the base, the steps and the folder; for a
// stopped run, the last lines of its console, which say why.

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

#include "slurox/result.hpp"
#include "slurox/units.hpp"

namespace slurox::cli {

// Every figure carries its unit, those the case declares (or the words of
// consistent units). The water volumes are per unit area of the column
// (lengths). The run counts velocities upward, so water leaving through the base
// makes its cumulative outflow negative: the summary shows the amount
// expelled through each boundary, positive for water leaving the column.
void write_run_summary(std::ostream& out, const Result& result,
                       const std::filesystem::path& directory,
                       std::span<const std::string> last_console_lines,
                       const Units& units = {});

}  // namespace slurox::cli
