#pragma once
// The console record of a steady state. The steady-state routines (ssc,
// steady_seepage) write nothing on the console: their caller writes this
// record once the routine has returned, with the top of the steady column,
// ZSS(NNODE), as the routine left it (as it was given when a top code 1
// leaves no steady state).

#include <ostream>

#include "output/record_writer.h"

namespace slurox::solver {

inline void write_steady_state_height(std::ostream& console, double top) {
  output::write_free(console, {"STEADY STATE HEIGHT = ", top});
}

}  // namespace slurox::solver
