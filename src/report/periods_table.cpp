#include "report/periods_table.h"

#include <cmath>

#include "report/csv_table.h"

namespace slurox::report {

// A pond's periods. The columns of the volumes beside the expelled water are
// read where the table has them, 0 where it has not (a pond without climate).
std::vector<PeriodRow> read_periods(const std::filesystem::path& file) {
  const Table t(file);
  std::vector<PeriodRow> periods;
  const auto optional_number = [&t](std::size_t row, const char* column) {
    return t.has(column) ? t.number(row, column) : 0.0;
  };
  for (std::size_t row = 0; row < t.rows(); ++row) {
    PeriodRow p;
    p.time = t.number(row, "time");
    p.surface = t.number(row, "surface");
    p.dry_mass = t.number(row, "dry_mass");
    p.dry_density = t.number(row, "dry_density");
    if (const double left = t.number(row, "storage_left"); !std::isnan(left)) p.storage_left = left;
    p.expelled_top = t.number(row, "expelled_top");
    p.expelled_base = t.number(row, "expelled_base");
    p.supernatant_volume = optional_number(row, "supernatant_volume");
    p.supernatant_depth = optional_number(row, "supernatant_depth");
    p.bleed = optional_number(row, "bleed");
    p.rain = optional_number(row, "rain");
    p.evaporation = optional_number(row, "evaporation");
    p.decant = optional_number(row, "decant");
    periods.push_back(p);
  }
  return periods;
}

}  // namespace slurox::report
