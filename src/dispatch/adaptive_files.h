#pragma once
// The files of an adaptive run in the layout of the legacy run's, written by
// the same writers: "vd.out" (a listing at every output through the listing
// writer, the steady state beside the starting one), "ts.out" (its headings,
// one row per output, the solids height), "input" (the echo the run's
// dialogue wrote, then the final column through conpro), "tc.out" (its
// headings, and with desiccation the records of the crust: where it
// deepened, at each output with a crust, and at the end) and the empty
// "heights.out" and "voids.out".
//
// The listings show the faces of adaptive_result.h's listing (the Result's
// profiles hold every face): at the default 500 cells every tenth face, 51
// rows labelled 51 down to 1 from the top, as the legacy listing. The initial listing shows
// the steady state at the same share of its cells (face (j Nss) / R for row
// j, R + 1 the rows of the starting column), and zeros when the run has no
// steady state. The pore pressure column is the pore pressure of the face,
// the crust geometry factor the soil's share of the plan area at the face (1
// but in a drying crust), the crust thickness 0. The dry density of
// "ts.out" is GS GW times the solids over the thickness of the column (0 for
// an empty pond); its outflows are cumulated, the base's counting velocities
// upward (negative for water leaving) as the legacy file does.
//
// Written when the run has ended, from its Solution and its Result: a run
// stopped by a numerical failure leaves out the final column and the solids
// height, as the legacy run does.

#include <iosfwd>

#include "adaptive/solution.h"
#include "run/run_state.h"
#include "slurox/case.hpp"
#include "slurox/result.hpp"

namespace slurox::case_file {

// Opens the six files in the session's folder, as the legacy run does; a file
// that cannot be created refuses the run (RunStop, after its console line).
void open_adaptive_files(run_control::SessionFiles& files, std::ostream& console);

// Everything after the dialogue's echo: the headings, the listings, the
// final column and the summary records.
void write_adaptive_files(run_control::SessionFiles& files, std::ostream& console, const Case& c,
                          const adaptive::Solution& s, const Result& r);

}  // namespace slurox::case_file
