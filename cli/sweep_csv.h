#pragma once
// sweep.csv: one row per case of a sweep, in the order of the cases, under
// the units line of its columns (cli/sweep_units.h) and this header:
//
//   case,material.C,ending,status,message,scheme,final_time,final_height,
//   steady_state_height,solids_height,top_outflow,bottom_outflow,
//   water_balance_error,steps,solves
//
// `case` is the case's index from 0, then the value of each varied key (the
// columns named by their dotted keys, in the order of the sweep file), then
// the figures of summary.json with its names and meanings: `ending` is its
// word, or "refused" for a case the reader refuses (status 2, the first
// problem as message, no scheme). Numbers are written in the shortest text that reads
// back as the same double; a figure the case does not have (none, or not a
// finite number) is an empty field. A field holding a comma, a quote or a
// line end is quoted, its quotes doubled.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sweep_run.h"
#include "slurox/case.hpp"

namespace slurox::cli {

// A field as CSV needs it.
std::string csv_field(std::string_view text);

void write_sweep_header(std::ostream& out, const std::vector<std::string>& keys);

void write_sweep_row(std::ostream& out, std::size_t index, const std::vector<CaseValue>& values,
                     const SweepRow& row);

}  // namespace slurox::cli
