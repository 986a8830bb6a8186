#pragma once
// The bounds that end every run in finite time. The loop halves a step whose
// iteration diverges and grows it again afterwards; nothing in that stops a
// run whose step has shrunk below what its time can resolve, or one that
// creeps on in steps far too small to reach its output times. Four tests
// stop such a run as a numerical failure, each with its console line:
//   the step bound   the run has taken RunInputs::max_steps accepted steps and
//                    needs another;
//   halvings         a step has been halved kHalvingLimit times in a row
//                    without being accepted;
//   a step too small a step leaves the time where it was, and cannot grow to
//                    change it: it is zero, or the largest step MAXDT is too
//                    small to change the time as well;
//   no progress      over the last kProgressWindow accepted steps the time
//                    moved by less than a thousandth of the largest step per
//                    step, and at that pace the steps left within the bound
//                    cannot reach the last output time: the step is held down
//                    by its halvings, not by MAXDT, and the run would only
//                    meet the step bound after a long while of writing its
//                    console (a step that grows by half and is then halved
//                    back again, near a base being refined).

#include <cstdint>

#include "solver/routine_stop.h"

namespace slurox::run_control {

// A step halves while its iteration diverges. An ordinary soil needs at most
// a dozen halvings in a row; the most seen is about 70, for a conductivity so
// large (C = 1e20) that the first step is some 1e23 times what the column can
// take. A hundred halvings shrink a step by a factor of 1e30: past that the
// run is taken to have stopped advancing.
inline constexpr std::int32_t kHalvingLimit = 100;

// A run shows its progress over this many accepted steps: far more than a
// step needs to grow back after any stretch of halvings (by 1e30 in some 170
// steps), few enough that a run held down from its start is stopped within
// seconds (after its second window: the first holds the steps before it
// stalled).
inline constexpr std::int32_t kProgressWindow = 5000;
// A mean step below this fraction of the largest step counts as slow.
inline constexpr double kSlowStepFraction = 1e-3;

// Whether a run that moved its time by `advanced` over the last
// kProgressWindow steps is not advancing: the mean step is slow against
// `largest_step` and, at that pace, `steps_left` steps do not cover
// `remaining` (all times in one unit).
bool is_not_advancing(double advanced, double remaining, std::int32_t steps_left,
                      double largest_step);

// The stop of each bound, a numerical failure for the loop to throw: its
// console line naming the bound and the real time reached, then the line that
// the program stops.
solver::RoutineStop step_bound_reached(std::int32_t max_steps, double time);
solver::RoutineStop halvings_exhausted(std::int32_t halvings, double time);
solver::RoutineStop step_too_small(double step, double time);
// The window's times and the last output time are real times.
solver::RoutineStop not_advancing(double window_start, double time, double last_output_time,
                                  std::int32_t max_steps);

}  // namespace slurox::run_control
