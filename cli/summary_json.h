#pragma once
// summary.json: the figures of the closing summary of a run, for scripts.
// One JSON object, its members in this order:
//
//   ending               how the run ended, a word (ending_word)
//   status               0 for an end of run, else the status of the stop
//   message              the reason of a stop; "" at an end of run; with the
//                        words of a water balance off by more than 1 %
//   final_time           time at the end
//   final_height         top elevation at the end
//   steady_state_height  top of the steady state; null when the run has none
//   solids_height        height of the soil solids alone
//   top_outflow          water expelled through the top, per unit area
//   bottom_outflow       water expelled through the base, per unit area
//   water_balance_error  (settlement - water expelled) / settlement
//   steps                accepted time steps
//   solves               tridiagonal solves
//
// The outflows are as the summary shows them: the water leaving the column
// through that boundary, positive (negative for water taken in). The figures
// of the column are null when the run stopped before its column was built.
// Numbers are written in the shortest text that reads back as the same
// double; a figure that is not finite is written as null, never as a number.

#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "slurox/case.hpp"
#include "slurox/result.hpp"

namespace slurox::cli {

// The figures are those of result.summary; message is the run's message with
// what could not be written; "units" gives the unit of each kind of figure in
// the case's units.
void write_summary_json(std::ostream& out, const Result& result, std::string_view message,
                        const Units& units);

// Writes directory/summary.json; returns false when it cannot be written.
bool write_summary_file(const std::filesystem::path& directory, const Result& result,
                        std::string_view message, const Units& units);

}  // namespace slurox::cli
