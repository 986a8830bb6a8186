#pragma once
// What a run of the adaptive scheme gives: the profiles at the output times
// and at the end, the steady state, one history row per accepted step of the
// integrator, and the summary figures. The names follow those of the
// library's result, onto which a caller maps them.
//
// Units are those of the case. Outflows are volumes per unit area (lengths) of
// the water that has left the column through each boundary since the start,
// positive for water leaving (negative for water taken in), so that
//     starting height + placed height - (height - crack volume)
//         = top_outflow + bottom_outflow
// at every step, to rounding (the cracks of a drying crust hold no water).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace slurox::adaptive {

enum class Ending : std::int32_t {
  NoOutputTime,      // the case asks for no output time: the starting state only
  LastOutputTime,    // the last output time was reached
  SteadyState,       // the column came to its steady state
  MinimumVoidRatio,  // a cell reached the minimum void ratio ME
  Stopped,           // a numerical failure: see the message
  Refused,           // the case cannot be run by this scheme: see the message
  Cancelled,         // the caller's watcher asked the run to end (Options::watcher)
};

// A column state at the faces of its cells, from the base (face 0) to the
// top (face N), N + 1 values each. The elevations are exact. The void ratio
// of a face between two cells is interpolated linearly in the solids
// coordinate between their centres; a drained boundary has the void ratio of
// the effective stress it prescribes (the surcharge at the top, the stress of
// the base; no stress at an evaporating top while it passes what a drained
// top would), a boundary of given flux that of the cell next to it (an
// evaporating top once evaporation controls). The
// effective stress is that of the face's void ratio (at a drained boundary
// the prescribed one itself); the pore pressure is the total stress at the
// face (the surcharge and the weight GW (GS + e) dz of every cell above) less
// the effective stress; the excess pore pressure the pore pressure less
// GW (height - elevation). A column of no cells has one face, at its base.
struct Faces {
  std::vector<double> elevation;
  std::vector<double> void_ratio;
  std::vector<double> effective_stress;
  std::vector<double> pore_pressure;
  std::vector<double> excess_pore_pressure;
  // The share of the plan area the soil fills: 1 but in and at a drying
  // crust (the mean of the two cells' shares at a face between them, the
  // cell's own at a boundary).
  std::vector<double> area_share;
  // A column of several soils: the specific gravity of the soil of each face
  // (that of the cell above it, which for the base face is the bottom cell;
  // the top face's of the top cell); empty for one soil.
  std::vector<double> specific_gravity;
};

// One profile: a value per cell, from the base up, at the cell's centre.
struct Profile {
  double time = 0.0;
  double height = 0.0;        // top elevation
  // Estimated error of height: the integrator's temporal part as the run
  // goes, the spatial part added once the second run on half the cells has
  // reached this time (error_estimated), and 0 for a steady state without it.
  double height_error = 0.0;
  bool error_estimated = false;
  std::vector<double> elevation;
  std::vector<double> void_ratio;
  std::vector<double> solid_content;  // volume fraction of the solids, 1/(1 + e)
  std::vector<double> effective_stress;
  std::vector<double> pore_pressure;         // relative to the atmosphere
  std::vector<double> excess_pore_pressure;  // over hydrostatic, water table at the surface
  std::vector<double> solids;                // solids thickness of the cell
  // A column of several soils: the specific gravity of each cell's soil;
  // empty for one soil.
  std::vector<double> specific_gravity;
  Faces faces;
  // Water that has left through each boundary since the start, at this time
  // (0 for the steady state).
  double top_outflow = 0.0;
  double bottom_outflow = 0.0;
  // Of the drying crust: the thickness of its cracked cells and the volume of
  // its cracks per unit area (0 without one), and the water evaporated
  // through the top since the start (part of top_outflow).
  double crack_depth = 0.0;
  double crack_volume = 0.0;
  double evaporated = 0.0;
};

struct HistoryRow {
  double time = 0.0;
  double height = 0.0;
  double top_outflow = 0.0;     // cumulated since the start
  double bottom_outflow = 0.0;  // cumulated since the start
  double placed_height = 0.0;   // placed by the filling schedule so far, at E0
  double step = 0.0;            // the step that reached this time
  std::int32_t iterations = 0;  // Newton iterations of the step
  double base_excess_pore_pressure = 0.0;  // at the base (profile.h)
  double evaporated = 0.0;    // through the top since the start, part of top_outflow
  double crack_volume = 0.0;  // of the drying crust, per unit area
  double crack_depth = 0.0;   // the thickness of its cracked cells
  bool crack_deepened = false;  // cells cracked at this time under an earlier crust
};

struct Summary {
  Ending ending = Ending::Stopped;
  // 0 for an end of run; 2 refused, 3 numerical failure, 4 minimum void
  // ratio: the statuses of the legacy entry.
  std::int32_t status = 0;
  double final_time = 0.0;
  double final_height = 0.0;
  std::optional<double> steady_state_height;
  double solids_height = 0.0;  // of the column at the end
  double placed_height = 0.0;  // placed by the filling schedule, at E0
  double top_outflow = 0.0;
  double bottom_outflow = 0.0;
  double evaporated = 0.0;    // through the top, part of top_outflow
  double crack_volume = 0.0;  // of the drying crust at the end
  // When the surface cracked, and the height of the column then (none
  // without a crack).
  std::optional<double> crack_time;
  double height_at_crack = 0.0;
  std::int32_t steps = 0;        // accepted integrator steps
  std::int32_t solves = 0;       // linear (band) solves: one per Newton iteration
  std::int32_t jacobians = 0;    // Jacobian evaluations and factorisations
  std::int32_t cells = 0;        // cells of the column at the end
};

// The cells a run ends with, from the base up, to continue it from: the
// solids, the void ratio, the soil (its place among the case's materials in
// the order of their names; 0 for a column of one soil) and the largest
// effective stress each has carried (0 where the soil keeps none).
struct FinalCells {
  std::vector<double> solids;
  std::vector<double> void_ratio;
  std::vector<std::int32_t> soil;
  std::vector<double> largest_stress;
};

struct Solution {
  Summary summary;
  FinalCells final_cells;
  std::string message;  // why the run stopped or was refused
  std::vector<Profile> outputs;
  std::optional<Profile> steady_state;
  std::string no_steady_state_reason;  // why there is none, when there is none
  // What the run did that its case may not have meant (a deposit's crust
  // stopped at the base of its top layer), for its console.
  std::vector<std::string> warnings;
  std::vector<HistoryRow> history;

  bool succeeded() const { return summary.status == 0; }
};

}  // namespace slurox::adaptive
