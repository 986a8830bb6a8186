#pragma once
// The filling schedule of a staged run under the corrected rules: what each
// step places, the stage a rejected step goes back to, and when the run may
// end. (The legacy rules keep the staged-filling step and its end test in the
// time loop.)

#include "run/run_state.h"

namespace slurox::run_control {

// Places what the schedule gives the step (see solver::fill_by_schedule),
// which may shorten the step, and raises HMAX to the new top.
void fill_by_schedule(RunContext& run);

// A rejected step is taken again from its start: the stage pointer and flag,
// and the height placed ahead of the schedule, go back to where the step
// began.
void return_to_stage_of_step_start(LoopState& loop);

// A staged run may end by quiet steps or by its steady state only once it
// has placed everything its schedule asks and its last stage has begun.
bool schedule_is_done(const RunContext& run);

// Height at E0 the schedule will place after the run's start (real time).
double scheduled_height(const RunParameters& p);

}  // namespace slurox::run_control
