#pragma once
// The final column, the final height and the stopping time, appended to the
// echo file at the end of a run.
//
// The pairs (void ratio, elevation) go from the top down, every tenth node of
// the listing that postpro left (NLIST nodes), the kind of profile a continued
// run takes. The run passes the listed elevations (postpro's compacted ZLIST),
// so that each pair joins a void ratio and an elevation of the same node and
// the final height is the top even after a bottom refinement; any elevation
// array with NLIST entries will do. NLIST is at least 1.

#include <cstdint>
#include <iosfwd>
#include <span>

namespace slurox::output {

void conpro(std::ostream& input, std::span<const double> ZNODE, std::span<const double> EVOID,
            double TIME, double K0, std::int32_t NLIST, double HREF);

}  // namespace slurox::output
