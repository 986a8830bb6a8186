#pragma once
// What the figures of a run show, whichever way the run reached the program:
// its Result, right after the run, or the files of a run folder read back.
// The drawing (cli/plot.h) knows only this.

#include <vector>

#include "cli/filling_schedule.h"
#include "cli/result_files.h"
#include "slurox/result.hpp"
#include "slurox/units.hpp"

namespace slurox::cli {

// A value at a time: a height, a crust thickness, a crack depth.
struct TimePoint {
  double time = 0.0;
  double value = 0.0;
};

// One listed profile, from the top node down.
struct FigureProfile {
  double time = 0.0;
  std::vector<double> elevation;
  std::vector<double> void_ratio;
  // One per listed node, or empty when the run gives none (the desiccation
  // path lists no pore pressures).
  std::vector<double> excess_pore_pressure;
};

struct FigureData {
  std::vector<FigureProfile> outputs;  // the starting state, each output, the end
  std::vector<ProfilePoint> steady_state;  // from the top node down; empty when none
  std::vector<TimePoint> output_heights;   // the top at each output
  // The top at the start and after every accepted step; empty when not known
  // (a folder without history.csv): the height figure then joins the outputs.
  std::vector<TimePoint> settlement;
  std::vector<PlacedHeight> schedule;  // a staged run's placed height
  // A desiccation run (one with crack records): the crust thickness at each
  // output and the crack depth of each record.
  bool desiccation = false;
  std::vector<TimePoint> crust_thickness;
  std::vector<TimePoint> crack_depth;
  Units units;  // of the case: every axis carries them
  // The time axis of the height and crust figures: logarithmic, or linear
  // (which keeps the start and the times before 0).
  bool log_time = true;
  // A pond's periods (Result::periods), empty for any other run, and the
  // start of the first of them (the case's start).
  std::vector<PeriodRow> periods;
  double periods_start = 0.0;
};

// From the Result of a run and the schedule of its case. The Result holds no
// crust records: the crust figure is drawn from a folder's files only.
FigureData figure_data(const Result& result, std::vector<PlacedHeight> schedule);

// From the files of a run folder, the program's tables included when the
// folder holds them.
FigureData figure_data(const RunRecords& run);

}  // namespace slurox::cli
