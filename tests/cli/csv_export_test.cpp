// The CSV tables built from a run's Result, and the console sink that keeps
// the last lines of a run.

#include "cli/csv_export.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/console_tail.h"

namespace slurox::cli {
namespace {

// A Result by hand: an output with every column and an estimate of its
// height's error; one with the stresses empty, as the desiccation path lists
// them; the steady state, which lists no pore pressures; two steps.
Result hand_result() {
  Result r;
  Profile start;
  start.time = 0.0;
  start.height_error = 1.0 / 1024.0;
  start.node = {2, 1};
  start.elevation = {1.5, 0.0};
  start.void_ratio = {2.75, 2.25};
  start.solid_content = {0.5, 0.25};
  start.effective_stress = {-0.0, 3.0};
  start.pore_pressure = {0.0, 14.715};
  start.excess_pore_pressure = {0.0, 1e-300};
  Profile dried;
  dried.time = 0.1 + 0.2;
  dried.node = {2, 1};
  dried.elevation = {1.25, 0.0};
  dried.void_ratio = {2.5, 2.0};
  dried.solid_content = {0.375, 0.125};
  r.outputs = {start, dried};
  Profile steady;
  steady.time = std::numeric_limits<double>::infinity();
  steady.node = {2, 1};
  steady.elevation = {1.0, 0.0};
  steady.void_ratio = {2.0, 1.5};
  steady.solid_content = {0.625, 0.75};
  steady.effective_stress = {0.5, 4.0};
  r.steady_state = steady;
  r.history = {{0.1, 1.4, 0.05, 0.0, 1, 10, 0.1, 7.25, 0.0, 0.0},
               {0.1 + 0.2, 1.25, 0.125, -0.5, 2, 4, 0.2, std::nullopt, -0.0625, 0.03125}};
  return r;
}

// A table without its opening comment line of units, which must be there.
std::string body(const std::ostringstream& table) {
  const std::string text = table.str();
  EXPECT_EQ(text.rfind("# units: ", 0), 0u) << text;
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

TEST(CsvExport, TablesHoldEveryColumnOfTheResult) {
  const Result r = hand_result();
  std::ostringstream profiles;
  write_profiles_csv(profiles, r);
  // Numbers keep every digit they need to read back exactly (0.1 + 0.2, 2^-10,
  // -0); what the run does not give is an empty field; every time is a
  // number: the steady state has its own table.
  EXPECT_EQ(body(profiles),
            "time,node,elevation,void_ratio,solid_content,effective_stress,pore_pressure,"
            "excess_pore_pressure,height_error\n"
            "0,2,1.5,2.75,0.5,-0,0,0,0.0009765625\n"
            "0,1,0,2.25,0.25,3,14.715,1e-300,0.0009765625\n"
            "0.30000000000000004,2,1.25,2.5,0.375,,,,\n"
            "0.30000000000000004,1,0,2,0.125,,,,\n");
  EXPECT_EQ(std::stod("0.30000000000000004"), 0.1 + 0.2);
  std::ostringstream steady;
  write_steady_state_csv(steady, r);
  EXPECT_EQ(body(steady),
            "node,elevation,void_ratio,solid_content,effective_stress\n"
            "2,1,2,0.625,0.5\n"
            "1,0,1.5,0.75,4\n");

  // The base's excess pore pressure is empty where the run gives none.
  std::ostringstream history;
  write_history_csv(history, r);
  EXPECT_EQ(body(history),
            "time,height,top_outflow,bottom_outflow,step,iterations,time_step,"
            "base_excess_pore_pressure,water_balance_error,evaporated\n"
            "0.1,1.4,0.05,0,1,10,0.1,7.25,0,0\n"
            "0.30000000000000004,1.25,0.125,-0.5,2,4,0.2,,-0.0625,0.03125\n");

  // The top of each output: its first listed node.
  std::ostringstream timeseries;
  write_timeseries_csv(timeseries, r);
  EXPECT_EQ(body(timeseries), "time,height\n0,1.5\n0.30000000000000004,1.25\n");
}

TEST(CsvExport, NoHeightErrorColumnWithoutAnEstimate) {
  Result r = hand_result();
  r.outputs[0].height_error.reset();
  r.steady_state.reset();
  std::ostringstream profiles;
  write_profiles_csv(profiles, r);
  EXPECT_EQ(body(profiles),
            "time,node,elevation,void_ratio,solid_content,effective_stress,pore_pressure,"
            "excess_pore_pressure\n"
            "0,2,1.5,2.75,0.5,-0,0,0\n"
            "0,1,0,2.25,0.25,3,14.715,1e-300\n"
            "0.30000000000000004,2,1.25,2.5,0.375,,,\n"
            "0.30000000000000004,1,0,2,0.125,,,\n");
  // A run that stopped before its first output: the headers alone.
  std::ostringstream empty_history;
  std::ostringstream empty_series;
  write_history_csv(empty_history, Result{});
  write_timeseries_csv(empty_series, Result{});
  EXPECT_EQ(body(empty_history),
            "time,height,top_outflow,bottom_outflow,step,iterations,time_step,"
            "base_excess_pore_pressure,water_balance_error,evaporated\n");
  EXPECT_EQ(body(empty_series), "time,height\n");
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// Every column of every table carries the unit of what it holds: a table of
// the outputs by their headers, against the unit each column name stands for
// in two systems of units and in consistent units.
TEST(CsvExport, EveryColumnOfEveryTableCarriesItsUnit) {
  struct System {
    Units units;
    std::string length, stress, time;
  };
  const System systems[] = {
      {{"m", "kPa", "day"}, "m", "kPa", "day"},
      {{"ft", "psf", "year"}, "ft", "psf", "year"},
      {{}, "length unit", "stress unit", "time unit"},
  };
  const Result r = hand_result();
  const std::vector<PlacedHeight> corners{{0.0, 0.0}, {10.0, 2.0}};
  for (const System& system : systems) {
    // What each column is, whichever table holds it.
    const std::map<std::string, std::string> unit_of_column{
        {"time", system.time},           {"node", "-"},
        {"elevation", system.length},    {"height", system.length},
        {"void_ratio", "-"},             {"solid_content", "-"},
        {"effective_stress", system.stress}, {"pore_pressure", system.stress},
        {"excess_pore_pressure", system.stress}, {"height_error", system.length},
        {"top_outflow", system.length},  {"bottom_outflow", system.length},
        {"step", "-"},                   {"iterations", "-"},
        {"time_step", system.time},      {"base_excess_pore_pressure", system.stress},
        {"water_balance_error", "-"},    {"placed_height", system.length},
        {"evaporated", system.length},
    };
    std::ostringstream tables[5];
    write_profiles_csv(tables[0], r, system.units);
    write_steady_state_csv(tables[1], r, system.units);
    write_history_csv(tables[2], r, system.units);
    write_timeseries_csv(tables[3], r, system.units);
    write_schedule_csv(tables[4], corners, system.units);
    for (const std::ostringstream& table : tables) {
      std::istringstream in(table.str());
      std::string units_line;
      std::string header;
      std::getline(in, units_line);
      std::getline(in, header);
      ASSERT_EQ(units_line.rfind("# units: ", 0), 0u) << table.str();
      const std::vector<std::string> units = split(units_line.substr(9));
      const std::vector<std::string> columns = split(header);
      ASSERT_EQ(units.size(), columns.size()) << header << "\n" << units_line;
      for (std::size_t k = 0; k < columns.size(); ++k) {
        ASSERT_TRUE(unit_of_column.count(columns[k])) << "a column of no known unit: " << columns[k];
        EXPECT_EQ(units[k], unit_of_column.at(columns[k])) << header << ": " << columns[k];
      }
    }
  }
}

// A pond's periods: every column, storage_left empty without a crest; no
// periods, no table.
TEST(CsvExport, PeriodsTableHoldsEveryColumn) {
  Result r;
  PeriodRow first{30.0, 1.5, 45.0, 0.75, 1250.5, 2.5, -0.125, 80.0, 0.25, 3.0, 7.5, 4.0, 1.5};
  PeriodRow last{0.1 + 0.2, 2.0, 60.0, 0.8, std::nullopt, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  r.periods = {first, last};
  std::ostringstream periods;
  write_periods_csv(periods, r);
  EXPECT_EQ(periods.str(),
            "# units: time unit,length unit,mass unit,mass unit/length unit^3,length unit^3,"
            "length unit^3,length unit^3,length unit^3,length unit,length unit^3,length unit^3,"
            "length unit^3,length unit^3\n"
            "time,surface,dry_mass,dry_density,storage_left,expelled_top,expelled_base,"
            "supernatant_volume,supernatant_depth,bleed,rain,evaporation,decant\n"
            "30,1.5,45,0.75,1250.5,2.5,-0.125,80,0.25,3,7.5,4,1.5\n"
            "0.30000000000000004,2,60,0.8,,0,0,0,0,0,0,0,0\n");
  // A declared mass unit names the masses and the densities.
  std::ostringstream tonnes;
  write_periods_csv(tonnes, r, Units{"m", "kPa", "day", "t"});
  EXPECT_EQ(tonnes.str().substr(0, tonnes.str().find('\n')),
            "# units: day,m,t,t/m3,m3,m3,m3,m3,m,m3,m3,m3,m3");
}

TEST(ConsoleTail, KeepsTheLastLinesAndPassesEverythingOn) {
  std::ostringstream terminal;
  ConsoleTail tail(terminal.rdbuf(), 2);
  std::ostream console(&tail);
  const std::string text = " ONE\r\n TWO\r\n   \r\n THREE\r\n FOUR";
  console << text;
  console.flush();
  EXPECT_EQ(terminal.str(), text);
  // Blank records are not kept; the unfinished line is.
  EXPECT_EQ(tail.last_lines(), (std::vector<std::string>{" TWO", " THREE", " FOUR"}));

  ConsoleTail quiet(nullptr, 1);
  std::ostream quiet_console(&quiet);
  quiet_console << " A\r\n" << 'B' << "\r\n";
  EXPECT_TRUE(quiet_console.good());
  EXPECT_EQ(quiet.last_lines(), std::vector<std::string>{"B"});
}

}  // namespace
}  // namespace slurox::cli
