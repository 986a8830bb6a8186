#pragma once
// The end of a run: the results at the final time, the final column and the
// stopping time in the echo file, and the summary in "ts.out".

#include <cstdint>

#include "run/run_state.h"

namespace slurox::run_control {

// The height of the soil solids the summary states: HREF / (1 + E0) by the
// legacy rules (the nominal heights of a staged run), the solids of the
// column itself by the corrected ones.
double stated_solids_height(const RunContext& run);

// The results at the current time, as at every output time.
void write_results(RunContext& run);

// The normal end: results, final column, summary.
void end_of_run(RunContext& run);

// The end of a run its listener asked to stop: the records of the normal end,
// the results at the time reached left out when they were just written.
void end_of_cancelled_run(RunContext& run);

// A node reached the minimum void ratio: the same records as the normal end,
// then the stop (RoutineStop, MinimumVoidRatio) with the two console lines
// naming the node.
[[noreturn]] void stop_at_minimum_void_ratio(RunContext& run, std::int32_t node);

}  // namespace slurox::run_control
