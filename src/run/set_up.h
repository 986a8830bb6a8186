#pragma once
// The set-up of a run, between the dialogue and the time loop: the result
// files with their headings, E0 and K0, the initial column (a uniform slurry,
// or the given profile of a continued run), the reference height, the first
// step, the normalised times, the starting values of the node arrays and of
// the loop, and the steady state.

#include "run/run_state.h"

namespace slurox::run_control {

void set_up(RunContext& run);

// Grows the node storage of a run under way to hold `nodes` nodes (nothing
// when it does already); the new entries take the values the set-up gives
// entries past the column. Called where a step starts, never within its
// iterations: every view of the node arrays is to be taken again after it.
void grow_node_storage_in_run(RunContext& run, std::size_t nodes);

}  // namespace slurox::run_control
