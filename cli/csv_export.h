#pragma once
// The results of a run as CSV tables for plotting: one header line, then one
// line per value set, numbers in the shortest text that reads back exactly,
// lines ending in LF.
//
//   profiles.csv    time,node,elevation,void_ratio   (each output, top node first)
//   timeseries.csv  time,height                      (one line per output)
//   schedule.csv    time,placed_height               (a staged run: the corners of the
//                                                     height its schedule places)

#include <filesystem>
#include <iosfwd>

#include <vector>

#include "cli/filling_schedule.h"
#include "cli/result_store.h"

namespace slurox::cli {

void write_profiles_csv(std::ostream& out, const ResultStore& results);
void write_timeseries_csv(std::ostream& out, const ResultStore& results);
void write_schedule_csv(std::ostream& out, const std::vector<PlacedHeight>& corners);

// Writes both files into directory; returns false when one cannot be written.
bool write_csv_files(const std::filesystem::path& directory, const ResultStore& results);

// Writes directory/schedule.csv when there are corners (a staged run); returns
// false when it cannot be written.
bool write_schedule_file(const std::filesystem::path& directory,
                         const std::vector<PlacedHeight>& corners);

}  // namespace slurox::cli
