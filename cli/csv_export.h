#pragma once
// The results of a run as CSV tables for plotting and scripts, written from
// its Result: a comment line with the unit of each column, in the order of the
// columns ("# units: day,-,m,..."; "-" for a number without a unit, the words
// of consistent units when the case declares none), one header line, then one
// line per value set, numbers in the shortest text that reads back as the same
// double, lines ending in LF. Readers skip the lines that begin with '#'
// (pandas: read_csv(path, comment="#")).
//
//   profiles.csv    time,node,elevation,void_ratio,solid_content,effective_stress,
//                   pore_pressure,excess_pore_pressure[,height_error]
//                   every listed node (top node first) of every output, every
//                   time a number; a value the run does not give is an empty
//                   field (the stresses of the desiccation path); height_error
//                   only when an output carries one
//   steady_state.csv  node,elevation,void_ratio,solid_content,effective_stress
//                   the steady state's nodes (top node first), when the run has one
//   history.csv     time,height,top_outflow,bottom_outflow,step,iterations,time_step,
//                   base_excess_pore_pressure
//                   every accepted step (the excess empty where the run gives none)
//   timeseries.csv  time,height                      (one line per output)
//   periods.csv     time,surface,dry_mass,dry_density,storage_left,expelled_top,
//                   expelled_base,supernatant_volume,supernatant_depth,bleed,rain,
//                   evaporation,decant
//                   a pond's periods (Result::periods), storage_left empty
//                   without a crest
//   schedule.csv    time,placed_height               (a staged run: the corners of the
//                                                     height its schedule places)

#include <filesystem>
#include <iosfwd>
#include <vector>

#include "cli/filling_schedule.h"
#include "slurox/result.hpp"
#include "slurox/units.hpp"

namespace slurox::cli {

void write_profiles_csv(std::ostream& out, const Result& result, const Units& units = {});
void write_periods_csv(std::ostream& out, const Result& result, const Units& units = {});
void write_steady_state_csv(std::ostream& out, const Result& result, const Units& units = {});
void write_history_csv(std::ostream& out, const Result& result, const Units& units = {});
void write_timeseries_csv(std::ostream& out, const Result& result, const Units& units = {});
void write_schedule_csv(std::ostream& out, const std::vector<PlacedHeight>& corners,
                        const Units& units = {});

// Writes profiles.csv, history.csv, timeseries.csv and, for a run with a
// steady state, steady_state.csv into directory; returns false when one of
// them cannot be written.
bool write_csv_files(const std::filesystem::path& directory, const Result& result,
                     const Units& units = {});

// Writes directory/schedule.csv when there are corners (a staged run); returns
// false when it cannot be written.
bool write_schedule_file(const std::filesystem::path& directory,
                         const std::vector<PlacedHeight>& corners, const Units& units = {});

}  // namespace slurox::cli
