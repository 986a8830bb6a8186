#pragma once
// The Result of a run of the adaptive scheme: its Solution in the names of
// the library's Result, its profiles at every face of the column. The legacy
// files of the run ("vd.out") list them as the legacy listing lists its nodes.
//
// The listing of a column of N cells shows R + 1 of its N + 1 faces, R the
// smaller of N and 50: face (j N) / R for j = R down to 0 (integer division),
// labelled j + 1, so the top (label R + 1) comes first and the base (label 1)
// last. At the default 500 cells that is every tenth face, 51 rows labelled
// 51 down to 1, as the legacy listing of its 501 nodes; a column of fewer
// than 50 cells lists every face. The values of a face are those of
// adaptive::Faces (src/adaptive/solution.h).

#include <cstdint>

#include "adaptive/solution.h"
#include "slurox/case.hpp"
#include "slurox/result.hpp"

namespace slurox::case_file {

// R + 1, the rows of the listing of a column of `cells` cells.
std::int32_t listed_rows(std::int32_t cells);
// The face of row j (0 at the base, R at the top) of such a listing.
std::int32_t listed_face(std::int32_t row, std::int32_t rows, std::int32_t cells);

// The listed profile of an adaptive profile, top down; the steady state's
// lists no pore pressures, as the legacy one. height_error is the profile's.
Profile listed_profile(const adaptive::Profile& p, const Material& material, bool pressures);

// The profile at every face, the top face first (node N + 1 of a column of N
// cells) down to the base (node 1); pressures as for listed_profile.
Profile face_profile(const adaptive::Profile& p, const Material& material, bool pressures);

// Step `step` (1 for the first) of the history of a run of case c.
HistoryRow history_row(const Case& c, const adaptive::HistoryRow& row, std::int32_t step);

// Everything of the Result but the codes the run's dialogue rewrites
// (top_code, bottom_code, desiccation_code).
Result result_of(const Case& c, const adaptive::Solution& s);

}  // namespace slurox::case_file
