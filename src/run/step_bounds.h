#pragma once
// The bounds that end every run in finite time. The loop halves a step whose
// iteration diverges and grows it again afterwards; nothing in that stops a
// run whose step has shrunk below what its time can resolve, or one that
// creeps on in steps far too small to reach its output times. Three tests
// stop such a run as a numerical failure, each with its console line:
//   the step bound   the run has taken RunInputs::max_steps accepted steps and
//                    needs another;
//   halvings         a step has been halved kHalvingLimit times in a row
//                    without being accepted;
//   a step too small a step leaves the time where it was, and cannot grow to
//                    change it: it is zero, or the largest step MAXDT is too
//                    small to change the time as well.

#include <cstdint>
#include <iosfwd>

namespace slurox::run_control {

// A step halves while its iteration diverges. An ordinary soil needs at most
// a dozen halvings in a row; the most seen is about 70, for a conductivity so
// large (C = 1e20) that the first step is some 1e23 times what the column can
// take. A hundred halvings shrink a step by a factor of 1e30: past that the
// run is taken to have stopped advancing.
inline constexpr std::int32_t kHalvingLimit = 100;

// Each writes its console line naming the bound and the real time reached,
// then the line that the program stops, and throws RunStop (NumericalFailure).
[[noreturn]] void stop_at_step_bound(std::ostream& console, std::int32_t max_steps, double time);
[[noreturn]] void stop_after_halvings(std::ostream& console, std::int32_t halvings, double time);
[[noreturn]] void stop_for_step_too_small(std::ostream& console, double step, double time);

}  // namespace slurox::run_control
