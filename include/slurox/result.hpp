#pragma once
// The result of one run, in memory: what its files show, as numbers.
//
// Every figure is the one the files of the same run show (the listing of
// "vd.out", the rows of "ts.out", the final column of "input"), taken from the
// same computation before it is formatted: a run that writes files and one
// that writes none give the same Result, bit for bit.
//
// Units are those of the case: lengths in the unit of H0, stresses in the unit
// of GW times a length, times in the unit of the output times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slurox/api.hpp"
#include "slurox/case.hpp"

namespace slurox::inline v1 {

// How a run ended.
enum class RunEnding : std::int32_t {
  NoOutputTime,        // NO = 0: the starting profile only
  LastOutputTime,      // the last output time was reached
  IntervalsExhausted,  // the last interval ran out of steps before its time
  QuietSteps,          // more than three steps in which no node moved faster than ERROR
  Runaway,             // the marching difference exceeded the node count
  SteadyState,         // the top came down to the steady-state height
  MinimumVoidRatio,    // a node reached ME (status SLUROX_STATUS_MINIMUM_VOID_RATIO)
  Stopped,             // refused input or a numerical failure (see status)
  Cancelled,           // the caller's observer asked the run to stop (slurox/run_options.hpp)
};


// The figures of the run's summary.
struct Summary {
  RunEnding ending = RunEnding::Stopped;
  std::int32_t status = 0;    // 0 for an end of run, else the SLUROX_STATUS_* of the stop
  // The scheme that ran: a case's [numerics] scheme; the legacy one for the
  // run of the legacy entry's inputs (slurox/legacy.hpp).
  Scheme scheme = Scheme::Legacy;
  double final_time = 0.0;    // real time at the end
  double final_height = 0.0;  // top elevation at the end: the last row of "ts.out"
  // Top elevation of the steady state (the initial listing of "vd.out"); none
  // when the run has no steady state (an evaporating top, a continued run, the
  // desiccation path; the adaptive scheme has one for a continued run).
  std::optional<double> steady_state_height;
  double solids_height = 0.0;  // height of the soil solids alone, the summary record of "ts.out"
  // Water expelled since the start through the top and through the base, as
  // volumes per unit area, positive for water leaving the column through that
  // boundary (the cumulative outflows of "ts.out", whose bottom column counts
  // velocities upward and so has the other sign).
  double top_outflow = 0.0;
  double bottom_outflow = 0.0;
  // The water balance: (settlement - water expelled through the top and the
  // base) / settlement, where the settlement is the height the column started
  // at plus the height the filling schedule placed (at E0) less the height at
  // the end; the columns keep their solids, so the settlement is the water
  // the soil gave up (the adaptive scheme leaves the cracks of a drying crust,
  // which hold no water, out of the height). A settlement smaller than a millionth of the column
  // (its starting height plus what was placed) is measured against that
  // millionth instead. 0 when the scheme's figures balance; see
  // water_balance_note.
  double water_balance_error = 0.0;
  // A pond's water balance: the largest over its periods of the misfit of
  // rain + bleed + expelled through the surface = evaporation + decant +
  // change of the supernatant volume, over the water the period handled;
  // none for a run without a pond.
  std::optional<double> pond_balance_error;
  std::int32_t steps = 0;   // accepted time steps
  // Tridiagonal solves, all steps; the adaptive scheme's linear solves of its
  // Newton iterations.
  std::int32_t solves = 0;
};

// One listed profile: every tenth node of the column from the top node down
// (labels 51 down to 1 for the usual 501 nodes), the nodes a boundary
// refinement inserted left out, as "vd.out" lists them. Each column holds one
// entry per listed node, in that order. The adaptive scheme lists the faces
// of its cells in the same way: at most 51 from the top face down to the base,
// every tenth at its default 500 cells (docs/adaptive-scheme.md).
struct Profile {
  double time = 0.0;  // real time; the steady state's is infinity
  // The adaptive scheme's estimate of the error of the height at this time
  // (space and time parts together): an estimate, not a bound (its measured
  // range against converged answers is in docs/adaptive-scheme.md); none for
  // the legacy scheme.
  std::optional<double> height_error;
  std::vector<std::int32_t> node;    // the listing label
  std::vector<double> elevation;
  std::vector<double> void_ratio;    // held at the minimum void ratio ME, as listed
  std::vector<double> solid_content;  // GS / (GS + e) of the void ratio computed
  // The effective stress of the compression law at the listed void ratio,
  // (e / A1)^(1 / B1) - Z1.
  std::vector<double> effective_stress;
  // The pore-water pressure the listing shows: from the seepage velocity of
  // each element, summed from the top down, plus the head of water above the
  // node (up to the higher of the top and the top water level).
  std::vector<double> pore_pressure;
  // The pore pressure less the head of water above the node: what the seepage adds.
  std::vector<double> excess_pore_pressure;
  // The desiccation path lists no pore pressures: there effective_stress,
  // pore_pressure and excess_pore_pressure are empty. The steady state's
  // pore pressures are not listed either: its two are empty.
};

// One accepted time step, as the run stood at its end.
struct HistoryRow {
  double time = 0.0;    // real time
  double height = 0.0;  // top elevation
  // Water expelled since the start, as in Summary: positive for water leaving.
  double top_outflow = 0.0;
  double bottom_outflow = 0.0;
  std::int32_t step = 0;        // the count of accepted steps, 1 for the first
  std::int32_t iterations = 0;  // iterations of the step, as its console time line shows
  double time_step = 0.0;       // the length of the step, real time
  // The pore pressure at the base in excess of the hydrostatic one (the
  // water table at the top): what the consolidation has still to dissipate
  // there, 0 at the steady state of a drained top. The legacy scheme sums
  // the seepage of its elements as its listing does; none on its
  // desiccation path, which lists no pore pressures.
  std::optional<double> base_excess_pore_pressure;
  double water_balance_error = 0.0;  // as in Summary, at the end of the step
  // The water evaporated through the top since the start, part of
  // top_outflow (0 when the top does not evaporate).
  double evaporated = 0.0;
};

// One reporting period of a pond (a case with [pond]), as the basin stood at
// its end: volumes in the length unit cubed, masses in that of the dry mass
// rate. The volumes of a period are those of the column per unit area times
// the plan area they cross: at the surface (the mean of the period's start
// and end) for the top, at the base for the base.
struct PeriodRow {
  double time = 0.0;      // the end of the period: start + k period, or the end of the run
  double surface = 0.0;   // the elevation of the deposit's surface
  double dry_mass = 0.0;  // the dry solids stored
  // The dry mass over the basin's volume between the base and the surface.
  double dry_density = 0.0;
  std::optional<double> storage_left;  // the basin's volume from the surface to its crest
  double expelled_top = 0.0;   // water expelled through the surface in the period
  double expelled_base = 0.0;  // water expelled through the base in the period
  // The supernatant pond at the end of the period: the free water standing on
  // the deposit, as a volume and as its depth over the surface.
  double supernatant_volume = 0.0;
  double supernatant_depth = 0.0;
  // The volumes of the period besides the expelled water: the bleed water of
  // the slurry placed above its zero-stress void ratio, the rain on the pond
  // and the water evaporated from it (over the plan area at the surface, as
  // the expelled water), and the water decanted.
  double bleed = 0.0;
  double rain = 0.0;
  double evaporation = 0.0;
  double decant = 0.0;
};

// The column at the end of the run, every node from the bottom up (the nodes
// of a boundary refinement included; the adaptive scheme: every face of its
// last output).
struct FinalColumn {
  std::vector<double> elevation;
  std::vector<double> void_ratio;  // e, not divided by E0
};

// What the run rewrote of its inputs, as the legacy entry rewrites its host's
// variables; the inputs given to the run stay as they were.
struct RewrittenInputs {
  std::int32_t top_code = 0;          // 2 became 3; a self-weight switch may set it back
  std::int32_t bottom_code = 0;       // 4 became 1
  std::int32_t desiccation_code = 0;  // the code the console gave for one above 2
  double H0 = 0.0;  // a continued run's height at E0 of its profile; a staged run's start
  std::vector<double> output_times_reached;  // the output times the run reached, in order
};

struct Result {
  Summary summary;
  std::string message;  // why the run stopped; empty for an end of run
  // Empty when every file of the run took what it wrote (always, for a run
  // that writes no file); otherwise which of them could not be written
  // ("cannot write vd.out, ts.out"): a full disk, for one. The figures are
  // then those of the run, but its files do not hold them.
  std::string write_error;
  std::vector<Profile> outputs;  // the starting state, each output, the end if not an output
  std::optional<Profile> steady_state;
  std::vector<HistoryRow> history;  // every accepted step
  FinalColumn final_column;         // empty when the run stopped before its column was built
  std::vector<PeriodRow> periods;   // a pond's periods; empty without [pond]
  RewrittenInputs rewritten;
};

// The ending as one word: "no_output_time", "last_output_time",
// "intervals_exhausted", "quiet_steps", "runaway", "steady_state",
// "minimum_void_ratio", "stopped", "cancelled".
SLUROX_CPP_API std::string_view ending_word(RunEnding ending);

// How a run ended, in words ("the top came down to the steady-state
// height"); a stop names its status.
SLUROX_CPP_API std::string ending_text(const Summary& summary);

// Beyond this magnitude of water_balance_error a run's figures are off by
// more than a reader of its summary should be left to find out.
inline constexpr double kWaterBalanceTolerance = 0.01;

// The words a summary adds when the water balance is off by more than
// kWaterBalanceTolerance ("the water balance is off by 4.0 % of the
// settlement: ..."); empty otherwise.
SLUROX_CPP_API std::string water_balance_note(const Summary& summary);

// A summary's message: `message` (the reason of a stop, what could not be
// written) with the water balance note after it, "; " between them.
SLUROX_CPP_API std::string with_water_balance_note(std::string_view message,
                                                   const Summary& summary);

}  // namespace slurox::inline v1
