#pragma once
// The desiccation path of the loop: a crust that cracks from the surface
// down. Nodes ICRACK to NNODE form the crust; there the soil fills only the
// fraction alpha of the plan area, the rest being open cracks.

#include <cstdint>

#include "run/run_state.h"

namespace slurox::run_control {

// Every iteration: elevations (below the tip from the void ratios, in the
// crust from its geometry), the base stress, the total and effective
// stresses, the crack-tip search (the tip only moves down) and the thickness
// DXIC of the newly cracked elements.
void crust_iteration_geometry(RunContext& run);

// An accepted step with both boundaries under a flux: the time integrals of
// the soil-area factor at the two boundary nodes and the evaporated volume.
void crust_evaporation(RunContext& run);

// An accepted step: the elevations, the soil and crack volumes, the time the
// crack appeared, and a tip record when the tip moved down under an
// existing crack.
void crust_accepted_geometry(RunContext& run);

// The console lines of a step with a crack.
void crust_console_lines(RunContext& run);

// A record of "tc.out". A record with a figure that is not finite (the rate
// of a final record at the starting time divides by no time) is not written:
// the run stops as a numerical failure. check_crack_record makes the same
// test without writing, for a caller that must know before it writes others.
enum class CrackRecord : std::uint8_t { Tip, Output, Final };
void write_crack_record(RunContext& run, CrackRecord kind);
void check_crack_record(RunContext& run, CrackRecord kind);

}  // namespace slurox::run_control
