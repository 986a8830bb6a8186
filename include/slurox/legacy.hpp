#pragma once
// The path of the legacy entry, in C++: the run's inputs by the legacy
// entry's 26 names and the values the system fixes (RunInputs), a run of them
// in memory (run_inputs), and the session that runs them one after the other
// as a host process calls the entry, with the host's result arrays. The
// legacy shells of SLUROX.dll and libslurox.so are written on it. A program
// that runs cases uses slurox/slurox.hpp (Case, Result, run), which names
// nothing of this header.
//
// Units: lengths in the unit of H0, stresses in the unit of GW times a length,
// times in the unit of MAXDT and OPT, velocities in length per time (the
// conductivity law k = C e^D gives a velocity).
//
// A session runs consolidation cases one after the other, as a host process
// calls the legacy entry: it owns every piece of storage a run needs (the
// column, the loop's state and its saved copies, the listing's storage, the
// open result files). Its node arrays are sized at the set-up of each run for
// what the case can need, and only grow: a column whose boundaries cannot be
// refined keeps the 501 nodes of its set-up (or the points of its given
// profile), about 240 kB of arrays in all; one with a flux boundary (a top or
// a bottom code 1), which refinement may take up to the node capacity, gets
// that (about 9 MB). It never allocates a console window: that is the legacy
// entry's alone.
//
// A session writes its files in the working directory it was given and its
// console records to the sink it was given. The files are opened by name at
// their first use in the session, truncated then, and stay open: a later run
// of the same session appends to them. Two sessions share nothing mutable, so
// two threads may each run a session at once.
//
//   slurox::Session session(directory, std::cout, std::cin);
//   slurox::RunResult result = session.run(inputs, arrays);
//
// The run never ends the process: a stop (refused input, a numerical failure,
// the minimum void ratio) comes back in the result with its status and its
// reason, after its console message and with every file flushed. A numerical
// failure is also what a run becomes when a figure of it is not finite or it
// can no longer advance (see README, "Calling the library").

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "slurox/api.hpp"
#include "slurox/capacities.h"
#include "slurox/result.hpp"
#include "slurox/run_options.hpp"
#include "slurox/slurox.h"

namespace slurox::inline v1 {

// Everything a run is given. The members up to continue_code are the
// arguments a host passes to the legacy entry; the members after it are
// values the system fixes, set here to those values, which the legacy entry
// always keeps. The codes default to those of the usual case: a new uniform
// slurry under a surcharged top on an impervious bottom, without desiccation
// or staged filling.
//
// The run rewrites some members in place, as the legacy entry rewrites its
// host's variables: a top_code of 2 becomes 3, a bottom_code of 4 becomes 1,
// a desiccation_code above 2 is replaced by the code read from the console,
// and OPT entries NO+1 to 50 become -1.0.
struct RunInputs {
  // Compression law e = A1 (sigma' + Z1)^B1; a run needs A1 > 0, Z1 > 0, B1 < 0.
  double A1 = 0.0;
  double B1 = 0.0;
  double Z1 = 0.0;
  // Conductivity law k = C e^D; C > 0.
  double C = 0.0;
  double D = 0.0;
  double GS = 0.0;  // specific gravity of the solids
  double GW = 0.0;  // unit weight of water, > 0
  double H0 = 0.0;  // initial height of a new column, > 0

  // Top: 1 or less evaporation rate (a velocity), 2 or more surcharge (a stress).
  std::int32_t top_code = 2;
  // Bottom: 1 impervious, 2 pressure head, 3 pervious, 4 non-zero velocity.
  std::int32_t bottom_code = 1;

  double ME = 0.0;             // minimum void ratio: a node reaching it ends the run
  double starting_time = 0.0;  // real time of the initial state
  double MAXDT = 0.0;          // largest time step, > 0

  // A continued run (continue_code 1) builds its column from ND pairs, from
  // the bottom up: elevations (increasing) and void ratios e (not divided by
  // E0, each finite and above -1). 2 <= ND <= 20000; the views must hold ND entries and
  // are read only on a continued run.
  std::int32_t ND = 0;
  std::span<const double> given_ZNODE{};
  std::span<const double> given_ERATIO{};

  std::int32_t desiccation_code = 2;     // 3-D desiccation: 1 yes, 2 no, above 2 ask the console
  std::int32_t staged_filling_code = 2;  // staged filling on top: 1 yes, 2 no

  // NO output times (0 to 50), real time, strictly ascending after starting_time.
  std::int32_t NO = 0;
  std::array<double, kTableCapacity> OPT{};

  std::int32_t continue_code = 2;  // 1 continue from the given pairs, 2 new uniform slurry

  // ---- values the system fixes ------------------------------------------
  // Drying crust: shrinkage law constants, cracking function, crack-wall loss.
  double A2 = 0.0;
  double B2 = 0.0;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
  double ETA = 0.0;
  double CV = 0.0;  // crust void ratio
  // Boundary values: top velocity (read with a top code 1 or less), bottom
  // velocity (bottom code 4), surcharge (top code 2 or more), pressure head
  // at the bottom (bottom code 2, 0 or less, 5 or more).
  double VT = 0.0;
  double VB = 0.0;
  double LT = 0.0;
  double HB = 0.0;
  // Filling stages (0 to 50): beginning times, ending times, and the rate or
  // height of soil at E0 each stage places on top.
  std::int32_t NS = 0;
  std::array<double, kTableCapacity> TBF{};
  std::array<double, kTableCapacity> TEF{};
  std::array<double, kTableCapacity> FRH{};

  // ---- bounds and rules of the run ---------------------------------------
  // Bound on the accepted steps of the whole run: far beyond any ordinary run
  // (thousands of steps, some tens of thousands for the longest), so that a
  // run that cannot finish stops with a message instead of filling a disk.
  // At least 1. A run that needs another step after max_steps of them stops
  // as a numerical failure.
  std::int32_t max_steps = 1000000;
  // true keeps the rules of the legacy entry, whose files stay as they are;
  // false is what the case file's runs use, with the corrections that real
  // boundary values and stages need:
  //  - the water over a drained base stands at the current top, in the
  //    transient and in its steady state: a pressure-head base drains against
  //    HB under the column's own height (its base node following its stress),
  //    and a pervious base lying above the datum takes the column's height;
  //  - the steady state solves its equations node by node, finds the flow of
  //    a pressure-head base by a bounded search on the balance of heads, puts
  //    the top node at the void ratio of LT on every path, and stops the run
  //    (numerical failure) when the seepage would lift the column;
  //  - a filling schedule places exactly what it asks: each stage its rate
  //    times its duration, a layer its height at its time, nothing in the
  //    gaps; the summary states the solids of the column, and the steady state
  //    is that of the column the whole schedule places;
  //  - a staged run ends by quiet steps or its steady state only once its
  //    schedule is done;
  //  - a self-weight switch at time 0 is reported like any other;
  //  - a pond filled from empty holds only what its schedule places: the
  //    starting column the run gives it is the start of its first stage;
  //  - an iterate that is not finite is an iteration that failed: it halves
  //    the step (the halving bound still applies), where the legacy rules
  //    stop the run; a step cut back to an output time it had all but
  //    reached goes from its start to that time, never by a step of zero.
  bool legacy_rules = true;
};

// The host's result arrays, in the extents a host declares: 51 rows per output
// column for the three matrices, one entry per column for the two vectors;
// 51 x (NO + 2) and NO + 2 entries cover every run. A write beyond a span is
// not stored.
struct ResultArrays {
  std::span<double> RNODE;    // node label of each listed node
  std::span<double> RELEV;    // elevation of each listed node
  std::span<double> RVOID;    // void ratio of each listed node
  std::span<double> RHEIGHT;  // column height at each output
  std::span<double> RTIME;    // real time of each output
};

struct RunResult {
  RunEnding ending = RunEnding::Stopped;
  std::int32_t status = 0;  // 0 for an end of run, else the SLUROX_STATUS_* of the stop
  std::string message;      // why the run stopped (RunStop::what()); empty at an end of run
  std::int32_t steps = 0;   // accepted time steps
  std::int32_t solves = 0;  // tridiagonal solves, all steps
  double final_time = 0.0;  // real time at the end
  // The figures below are those the files report; zero, and no steady state,
  // when the run stopped before its column was built. A numerical failure of
  // the time loop reports the last accepted state (the column, time and
  // outflows before the step that failed), every figure of it finite; the
  // files end with the last output before it.
  // Steady-state top elevation, as the initial listing of "vd.out" gives it;
  // none when the run has no steady state (an evaporating top, a continued
  // run, the desiccation path) or stopped while working it out.
  std::optional<double> steady_state_height;
  // The summary record of "ts.out": HREF / (1 + E0) with the legacy rules,
  // the solids of the final column with the corrected ones.
  double solids_height = 0.0;
  // Cumulative water flow through the top and the bottom since the start, as
  // volumes per unit area (lengths), as the last row of "ts.out" gives them.
  // Velocities count upward: water leaving through the top makes top_outflow
  // positive, water leaving through the base makes bottom_outflow negative.
  double top_outflow = 0.0;
  double bottom_outflow = 0.0;
  // The final column, valid until the next run of the session; empty when the
  // run stopped before its column was built.
  std::int32_t NNODE = 0;
  std::span<const double> ZNODE;   // elevations: the session's node arrays, NNODE or more entries
  std::span<const double> ERATIO;  // normalised void ratios e/E0, same extent
  // Empty when every file of the session took what the run wrote; otherwise
  // which of them could not be written ("cannot write vd.out, ts.out"): a
  // full disk, for one. The figures above are then those of the run, but
  // its files do not hold them.
  std::string write_error;
};

// Watches a run step by step, for example to show its progress. on_step is
// called once per accepted step, in the order of the steps, with the real time
// reached, the top elevation and the count of accepted steps so far. It must
// not throw; what it does cannot change what the run writes.
class RunObserver {
 public:
  virtual void on_step(double time, double height, std::int32_t steps) = 0;

 protected:
  ~RunObserver() = default;
};

class SLUROX_CPP_API Session {
 public:
  // A session that writes its files in directory (the current directory when
  // it is empty).
  Session(std::filesystem::path directory, std::ostream& console, std::istream& console_input);
  // A session that writes no file: its runs write their records nowhere but
  // to the console, and their results reach the caller through the result
  // arrays (and, through slurox::run_inputs, the Result).
  Session(std::ostream& console, std::istream& console_input);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // A session moves with its storage and its open files; a moved-from session
  // may only be assigned to or destroyed.
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;

  // Runs one case. The inputs are rewritten in place as the legacy entry
  // rewrites its host's variables (codes, OPT, H0 of a continued run). An
  // observer, when given, is told of every accepted step.
  RunResult run(RunInputs& inputs, const ResultArrays& arrays, RunObserver* observer = nullptr);

  // Writes out everything buffered in the session's files.
  void flush();

  // The library's own access to a session's storage; defined inside the library.
  struct Internals;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs one case. inputs is only read: what the run rewrites is in
// Result::rewritten.
SLUROX_CPP_API Result run_inputs(const RunInputs& inputs, const RunOptions& options = {});

}  // namespace slurox::inline v1
