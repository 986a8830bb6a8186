/*
 * Turns the results of a run into CSV text: each table writer puts out a units line, then a header
 * line, then its rows. Within a writer the quantity list, the header text and the row expression
 * are parallel and must keep the same order and length, so a new column means a change to all
 * three. Missing values become empty fields, which keeps the commas of a row in place. The stream
 * writers report no outcome themselves; the two functions that open files judge success from the
 * stream's state after closing it.
 */
#include "cli/csv_export.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>

#include "cli/number_text.h"

namespace slurox::cli {
namespace {

// Row r of a column, or an empty field where the run gives no such value.
template <class Column>
std::string field(const Column& column, std::size_t r) {
  // The size test comes before the indexing because a column may be shorter than the node list, or
  // empty: 11 nodes without pore pressures still give 11 rows, with nothing between those commas.
  return r < column.size() ? number_text(column[r]) : std::string();
}

// The optional figures: a field of the number, or an empty one.
std::string optional_field(const std::optional<double>& x) {
  return x ? number_text(*x) : std::string();
}

// The node list sets the number of rows. The time and the height error belong to the whole
// profile, so they are turned into text once and repeated on each row.
void write_profile_rows(std::ostream& out, const Profile& p, bool height_errors) {
  const std::string time = number_text(p.time);
  const std::string height_error = optional_field(p.height_error);
  for (std::size_t r = 0; r < p.node.size(); ++r) {
    out << time << ',' << p.node[r] << ',' << field(p.elevation, r) << ','
        << field(p.void_ratio, r) << ',' << field(p.solid_content, r) << ','
        << field(p.effective_stress, r) << ',' << field(p.pore_pressure, r) << ','
        << field(p.excess_pore_pressure, r);
    // The flag speaks for the whole table, not for this profile: one without an error still gets
    // the comma and an empty field when another output has one, so every row keeps nine fields.
    if (height_errors) out << ',' << height_error;
    out << '\n';
  }
}

constexpr Quantity L = Quantity::Length;
constexpr Quantity S = Quantity::Stress;
constexpr Quantity T = Quantity::Time;
// Also holds the place of counts such as node, step and iterations, so that the units line has as
// many entries as the header.
constexpr Quantity N = Quantity::Dimensionless;

// The comment line of the units of a table's columns, in their order.
void write_units_line(std::ostream& out, const Units& units,
                      std::initializer_list<Quantity> columns) {
  out << "# units:";
  // A blank before the first unit and a comma before each later one: time in days and length in
  // metres give "# units: day,m".
  char between = ' ';
  for (const Quantity q : columns) {
    out << between << unit_of(units, q);
    between = ',';
  }
  out << '\n';
}

}  // namespace

void write_profiles_csv(std::ostream& out, const Result& result, const Units& units) {
  // All outputs are looked through first, because the header is written before any row. Without
  // outputs this is false and the table is its two opening lines with eight columns.
  const bool height_errors = std::any_of(result.outputs.begin(), result.outputs.end(),
                                         [](const Profile& p) { return p.height_error.has_value(); });
  if (height_errors) {
    write_units_line(out, units, {T, N, L, N, N, S, S, S, L});
  } else {
    write_units_line(out, units, {T, N, L, N, N, S, S, S});
  }
  out << "time,node,elevation,void_ratio,solid_content,effective_stress,pore_pressure,"
         "excess_pore_pressure"
      << (height_errors ? ",height_error" : "") << '\n';
  for (const Profile& p : result.outputs) write_profile_rows(out, p, height_errors);
}

void write_steady_state_csv(std::ostream& out, const Result& result, const Units& units) {
  write_units_line(out, units, {N, L, N, N, S});
  out << "node,elevation,void_ratio,solid_content,effective_stress\n";
  // A direct caller gets a table with its header and no rows here; write_csv_files skips the file
  // altogether in that case.
  if (!result.steady_state) return;
  const Profile& p = *result.steady_state;
  for (std::size_t r = 0; r < p.node.size(); ++r) {
    out << p.node[r] << ',' << field(p.elevation, r) << ',' << field(p.void_ratio, r) << ','
        << field(p.solid_content, r) << ',' << field(p.effective_stress, r) << '\n';
  }
}

void write_history_csv(std::ostream& out, const Result& result, const Units& units) {
  // The outflows and the water evaporated are volumes per unit area: lengths.
  write_units_line(out, units, {T, L, L, L, N, N, T, S, N, L});
  out << "time,height,top_outflow,bottom_outflow,step,iterations,time_step,"
         "base_excess_pore_pressure,water_balance_error,evaporated\n";
  for (const HistoryRow& row : result.history) {
    out << number_text(row.time) << ',' << number_text(row.height) << ','
        << number_text(row.top_outflow) << ',' << number_text(row.bottom_outflow) << ','
        << row.step << ',' << row.iterations << ',' << number_text(row.time_step) << ','
        << optional_field(row.base_excess_pore_pressure) << ','
        << number_text(row.water_balance_error) << ',' << number_text(row.evaporated) << '\n';
  }
}

void write_periods_csv(std::ostream& out, const Result& result, const Units& units) {
  constexpr Quantity V = Quantity::Volume;
  // Thirteen quantities for thirteen columns; the ninth, the supernatant depth, is a length in the
  // midst of volumes.
  write_units_line(out, units,
                   {T, L, Quantity::Mass, Quantity::Density, V, V, V, V, L, V, V, V, V});
  out << "time,surface,dry_mass,dry_density,storage_left,expelled_top,expelled_base,"
         "supernatant_volume,supernatant_depth,bleed,rain,evaporation,decant\n";
  for (const PeriodRow& row : result.periods) {
    out << number_text(row.time) << ',' << number_text(row.surface) << ','
        << number_text(row.dry_mass) << ',' << number_text(row.dry_density) << ','
        << optional_field(row.storage_left) << ',' << number_text(row.expelled_top) << ','
        << number_text(row.expelled_base) << ',' << number_text(row.supernatant_volume) << ','
        << number_text(row.supernatant_depth) << ',' << number_text(row.bleed) << ','
        << number_text(row.rain) << ',' << number_text(row.evaporation) << ','
        << number_text(row.decant) << '\n';
  }
}

void write_timeseries_csv(std::ostream& out, const Result& result, const Units& units) {
  write_units_line(out, units, {T, L});
  out << "time,height\n";
  for (const Profile& p : result.outputs) {
    // The top node is listed first.
    out << number_text(p.time) << ',' << field(p.elevation, 0) << '\n';
  }
}

void write_schedule_csv(std::ostream& out, const std::vector<PlacedHeight>& corners,
                        const Units& units) {
  write_units_line(out, units, {T, L});
  out << "time,placed_height\n";
  for (const PlacedHeight& corner : corners) {
    out << number_text(corner.time) << ',' << number_text(corner.height) << '\n';
  }
}

bool write_csv_files(const std::filesystem::path& directory, const Result& result,
                     const Units& units) {
  bool written = true;
  // One failure keeps the result false, yet the tables after it are still tried. The units are
  // passed on explicitly, since a call through a function pointer has no default arguments.
  const auto write = [&](const char* name,
                         void (*table)(std::ostream&, const Result&, const Units&)) {
    // Binary mode keeps the line ends as LF on Windows too.
    std::ofstream file(directory / name, std::ios::binary | std::ios::trunc);
    table(file, result, units);
    // Closing flushes what is still buffered, so the state must be read after it to catch a full
    // disk. A file that did not open fails the same test, as its stream ignores the writes.
    file.close();
    written = written && file.good();
  };
  write("profiles.csv", write_profiles_csv);
  write("history.csv", write_history_csv);
  write("timeseries.csv", write_timeseries_csv);
  if (result.steady_state) write("steady_state.csv", write_steady_state_csv);
  if (!result.periods.empty()) write("periods.csv", write_periods_csv);
  return written;
}

bool write_schedule_file(const std::filesystem::path& directory,
                         const std::vector<PlacedHeight>& corners, const Units& units) {
  // No corners counts as success, and no file is created or touched.
  if (corners.empty()) return true;
  std::ofstream file(directory / "schedule.csv", std::ios::binary | std::ios::trunc);
  write_schedule_csv(file, corners, units);
  file.close();
  return file.good();
}

}  // namespace slurox::cli
