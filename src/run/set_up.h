#pragma once
// The set-up of a run, between the dialogue and the time loop: the result
// files with their headings, E0 and K0, the initial column (a uniform slurry,
// or the given profile of a continued run), the reference height, the first
// step, the normalised times, the starting values of the node arrays and of
// the loop, and the steady state.

#include "run/run_state.h"

namespace slurox::run_control {

void set_up(RunContext& run);

}  // namespace slurox::run_control
