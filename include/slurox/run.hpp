#pragma once
// The C++ interface of one run of the consolidation solver.
//
// Units: lengths in the unit of H0, stresses in the unit of GW times a length,
// times in the unit of MAXDT and OPT, velocities in length per time (the
// conductivity law k = C e^D gives a velocity).

#include <array>
#include <cstdint>
#include <span>

#include "slurox/capacities.h"

namespace slurox {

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

}  // namespace slurox
