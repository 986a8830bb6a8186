#pragma once
// Reads back the result files a run leaves in its folder: the void-ratio
// listings of "vd.out", the time series of "ts.out", the crack records of
// "tc.out" and the filling schedule of "schedule.csv".
//
// A file may hold several runs: a host that calls the solver twice in one
// process finds the records of the second run after those of the first. Each
// run is returned on its own, in the order the runs were made.
//
//   "vd.out"  per run: the two steady-state flow records (only when the run
//             found its steady state from a head at the base), then for every
//             output a time record and a listing. The first listing of a run
//             (at its starting time) also lists the steady-state profile.
//   "ts.out"  per run: three heading records, one row per output, and the
//             closing records (the solids height first).
//   "tc.out"  per run: two heading records, then the crack records of a
//             desiccation run (none for any other run).
//   "schedule.csv"  the program's record of a staged run's schedule: a header
//             "time,placed_height", then one corner per line.
//   "history.csv", "profiles.csv"  the program's tables of every accepted
//             step and of every listed profile (cli/csv_export.h), read for
//             the top after each step and the excess pore pressures; their
//             columns are found by the names of their header.
//
// Numbers come back as written: four significant digits in the listings and
// rows, fifteen in the closing records, four decimals in the crack records
// (the rate seven). A field written as asterisks (the
// value did not fit) or as NaN reads as a quiet NaN, Inf as an infinity.
// Records may end in CR LF or LF alone. A record that is none of the kinds
// above, or out of place, throws ResultFileError naming the file, the line
// and what was expected there.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/filling_schedule.h"

namespace slurox::cli {

class ResultFileError : public std::runtime_error {
 public:
  ResultFileError(std::string file, std::size_t line, const std::string& what);
  const std::string& file() const { return file_; }
  std::size_t line() const { return line_; }  // 1 for the first record, 0 for the file as a whole

 private:
  std::string file_;
  std::size_t line_;
};

// One listed node of a listing, from "vd.out".
struct ListingRow {
  std::int32_t node = 0;       // the listing's label of the node, 1 at the base
  double elevation = 0.0;
  double void_ratio = 0.0;
  double solid_content = 0.0;  // GS / (GS + e)
  double water_pressure = 0.0;
  // The initial listing: the steady-state elevation and void ratio listed in
  // the same row. Ordinary listings: the crust's area factor (1 without crust).
  double steady_elevation = 0.0;
  double steady_void_ratio = 0.0;
  double alpha = 1.0;
};

// The listing of one output: its rows from the top node down.
struct Listing {
  double time = 0.0;
  bool initial = false;      // the listing at the starting time, with the steady-state columns
  std::size_t line = 0;      // line of its time record
  std::vector<ListingRow> rows;
};

struct ProfilePoint {
  double elevation = 0.0;
  double void_ratio = 0.0;
};

struct VdRun {
  // The steady-state flow records: velocity and head lost through the column.
  std::optional<double> steady_velocity;
  std::optional<double> steady_head_loss;
  std::vector<Listing> listings;

  // The steady-state profile of the initial listing, from the top node down;
  // empty when the run computed none (a continued run, an evaporating top,
  // desiccation): its steady-state elevations are then all the same filler.
  std::vector<ProfilePoint> steady_state() const;
};

// One row of "ts.out".
struct TimeSeriesRow {
  double time = 0.0;
  double height = 0.0;          // top elevation of the column
  // The column's average dry unit weight, GS GW times the solids over the
  // height (a stress per length: "ts.out" heads it AVERAGE DRY DENSITY).
  double dry_unit_weight = 0.0;
  double outflow_top = 0.0;     // cumulative water expelled through the top
  double outflow_bottom = 0.0;  // and through the base
  double crust_thickness = 0.0;
};

struct TsRun {
  std::size_t line = 0;  // line of its first heading
  std::vector<TimeSeriesRow> rows;
  // The closing records; absent when the run stopped without them.
  std::optional<double> solids_height;
  std::optional<double> desiccation_start;
  std::optional<double> self_weight_end;
};

// One record of "tc.out": a crack record of a desiccation run (when the
// crack tip moved down, at an output time, at the end of the run).
struct CrackRow {
  double time = 0.0;
  double crack_depth = 0.0;    // from the top down to the crack tip; 0 without a crack
  double height = 0.0;         // top elevation
  double soil_volume = 0.0;    // per unit plan area: the height without the cracks
  double crack_volume = 0.0;   // per unit plan area
  double fluid_volume = 0.0;
  double side_wall_loss = 0.0;
  double rate = 0.0;
};

struct TcRun {
  std::size_t line = 0;  // line of its first heading
  std::vector<CrackRow> rows;
};

std::vector<VdRun> parse_vd_out(std::string_view text, const std::string& file_name = "vd.out");
std::vector<TsRun> parse_ts_out(std::string_view text, const std::string& file_name = "ts.out");
std::vector<TcRun> parse_tc_out(std::string_view text, const std::string& file_name = "tc.out");
std::vector<PlacedHeight> parse_schedule_csv(std::string_view text,
                                             const std::string& file_name = "schedule.csv");

// The top after one accepted step: a row of "history.csv".
struct SettlementPoint {
  double time = 0.0;
  double height = 0.0;
};

// The excess pore pressures of one output: the rows of "profiles.csv" of one
// listing, from the top node down. The steady state's rows are not read.
struct ExcessProfile {
  double time = 0.0;
  std::vector<double> elevation;
  // Empty when the table gives none (the desiccation path lists no pore
  // pressures): a listing has an excess pore pressure in every row or none.
  std::vector<double> excess_pore_pressure;
};

// A time or height that is not a finite number is refused with its line.
std::vector<SettlementPoint> parse_history_csv(std::string_view text,
                                               const std::string& file_name = "history.csv");
// A listing's rows are those of one time whose labels go down; the next
// listing begins where the time changes or the label does not go down (a run
// without output times lists its start twice). A table without the column
// "excess_pore_pressure" (an earlier version of the program wrote the void
// ratios only) gives none; one with that column and no rows is refused.
std::vector<ExcessProfile> parse_profiles_csv(std::string_view text,
                                              const std::string& file_name = "profiles.csv");

// A run as the files tell it: one listing per time-series row, the crack
// records of a desiccation run, the schedule of a staged run, and from the
// program's tables the top after every step and the excess pore pressures.
struct RunRecords {
  VdRun profiles;
  TsRun series;
  std::vector<CrackRow> cracks;        // empty unless a desiccation run
  std::vector<PlacedHeight> schedule;  // empty unless a staged run's folder
  std::vector<SettlementPoint> settlement;  // empty unless the folder holds history.csv
  std::vector<ExcessProfile> excess;        // empty unless the folder holds profiles.csv
};

// Reads DIR/vd.out and DIR/ts.out and pairs their runs; the runs of
// DIR/tc.out go with those of "ts.out" one for one, and DIR/schedule.csv,
// DIR/history.csv and DIR/profiles.csv, which only the program writes (one
// run per folder), with the last run. These may be missing; the listings of
// profiles.csv, when it has the excess pore pressures, must be those of that
// run. A run that stopped before its first output
// (it left only the headings of "ts.out") is left out. Throws
// ResultFileError when vd.out or ts.out is missing, when a file is a folder,
// no regular file (a FIFO or a device: found without waiting on it), larger
// than 4 GiB or malformed, or when the files do not hold the same runs and
// outputs.
std::vector<RunRecords> read_run_folder(const std::filesystem::path& directory);

}  // namespace slurox::cli
