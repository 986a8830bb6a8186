#include "cli/csv_export.h"

#include <fstream>
#include <ostream>

#include "cli/number_text.h"

namespace slurox::cli {

void write_profiles_csv(std::ostream& out, const ResultStore& results) {
  out << "time,node,elevation,void_ratio\n";
  for (std::size_t n = 0; n < results.outputs(); ++n) {
    const std::string time = number_text(results.time(n));
    for (std::size_t r = 0; r < results.rows(n); ++r) {
      out << time << ',' << number_text(results.label(n, r)) << ','
          << number_text(results.elevation(n, r)) << ',' << number_text(results.void_ratio(n, r))
          << '\n';
    }
  }
}

void write_timeseries_csv(std::ostream& out, const ResultStore& results) {
  out << "time,height\n";
  for (std::size_t n = 0; n < results.outputs(); ++n) {
    out << number_text(results.time(n)) << ',' << number_text(results.height(n)) << '\n';
  }
}

void write_schedule_csv(std::ostream& out, const std::vector<PlacedHeight>& corners) {
  out << "time,placed_height\n";
  for (const PlacedHeight& corner : corners) {
    out << number_text(corner.time) << ',' << number_text(corner.height) << '\n';
  }
}

bool write_csv_files(const std::filesystem::path& directory, const ResultStore& results) {
  std::ofstream profiles(directory / "profiles.csv", std::ios::binary | std::ios::trunc);
  write_profiles_csv(profiles, results);
  std::ofstream timeseries(directory / "timeseries.csv", std::ios::binary | std::ios::trunc);
  write_timeseries_csv(timeseries, results);
  profiles.close();
  timeseries.close();
  return profiles.good() && timeseries.good();
}

bool write_schedule_file(const std::filesystem::path& directory,
                         const std::vector<PlacedHeight>& corners) {
  if (corners.empty()) return true;
  std::ofstream file(directory / "schedule.csv", std::ios::binary | std::ios::trunc);
  write_schedule_csv(file, corners);
  file.close();
  return file.good();
}

}  // namespace slurox::cli
