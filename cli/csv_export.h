#pragma once
// The results of a run as CSV tables for plotting: one header line, then one
// line per value set, numbers in the shortest text that reads back exactly,
// lines ending in LF.
//
//   profiles.csv    time,node,elevation,void_ratio   (each output, top node first)
//   timeseries.csv  time,height                      (one line per output)

#include <filesystem>
#include <iosfwd>

#include "cli/result_store.h"

namespace slurox::cli {

void write_profiles_csv(std::ostream& out, const ResultStore& results);
void write_timeseries_csv(std::ostream& out, const ResultStore& results);

// Writes both files into directory; returns false when one cannot be written.
bool write_csv_files(const std::filesystem::path& directory, const ResultStore& results);

}  // namespace slurox::cli
