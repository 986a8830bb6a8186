#pragma once
// The time-marching loop: from the starting time to the last output time, in
// steps that grow by half up to MAXDT and land on every output time, each step
// iterated (assembly, boundary rows, tridiagonal solve) until two successive
// iterates agree; a rising error halves the step. At every output time the
// results are written.

#include "run/run_state.h"
#include "slurox/legacy.hpp"

namespace slurox::run_control {

// Marches the column set up for the run and tells why the loop ended. A node
// reaching the minimum void ratio writes the closing records and throws the
// stop (RoutineStop, MinimumVoidRatio); the loop's numerical failures and
// the stops of the routines it calls are thrown as RoutineStop too, their
// console records left to the driver of the run. The observer, when not
// null, is told of every accepted step, and so is the run's listener
// (RunContext::listener): when it asks the run to stop, the run ends with
// RunEnding::Cancelled after the step, or the listing, it was told of, unless
// that step ended the run anyway.
RunEnding march(RunContext& run, RunObserver* observer = nullptr);

}  // namespace slurox::run_control
