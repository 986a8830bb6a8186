// Boundary refinement, nodal interpolation and node redistribution with their
// by-reference C signatures. Each thread keeps its own work arrays.

#include <cstddef>
#include <span>

#include "legacy/guard.h"
#include "legacy/process_streams.h"
#include "slurox/slurox.h"
#include "solver/boundmod.h"
#include "solver/nodint.h"
#include "solver/nodredis.h"

namespace {

constexpr std::size_t kNodes = SLUROX_NODE_CAPACITY;

// The span covers the full node capacity whatever NNODE says, so a host must pass arrays of at
// least SLUROX_NODE_CAPACITY doubles; neither the size nor the pointer is checked here.
std::span<double> nodes(double* first) { return {first, kNodes}; }

}  // namespace

extern "C" {

// Takes the session's lock for the whole call because it writes the node counts to the process's
// console. The refinement results reach the host's integers only after boundmod has returned, so a
// stop leaves those four as they were.
SLUROX_API void boundmod_(int32_t* ITOPREF, int32_t* IBOTREF, int32_t* NADDBOT,
                          int32_t* NADDTOP, const int32_t* top_code,
                          const int32_t* bottom_code, int32_t* NNODE, const double* HREF,
                          const double* ME, const double* E0, const double* GS,
                          const double* D, const double* K0, const double* A1,
                          const double* B1, const double* VT, const double* VB, double* ZNODE,
                          const double* GW, const double* LT, const double* WADD,
                          double* ERATIO, double* DXI, double* SIGEFF) {
  slurox::legacy::guarded_in_session([&] {
    // HT and HB are not in this signature and keep the defaults of BoundaryConditions, as Z1 and C
    // keep those of SoilConstants below.
    slurox::solver::BoundaryConditions bc;
    bc.top_code = *top_code;
    bc.bottom_code = *bottom_code;
    bc.VT = *VT;
    bc.VB = *VB;
    bc.LT = *LT;
    bc.WADD = *WADD;
    slurox::material::SoilConstants soil;
    soil.E0 = *E0;
    soil.GS = *GS;
    soil.D = *D;
    soil.K0 = *K0;
    soil.A1 = *A1;
    soil.B1 = *B1;
    soil.GW = *GW;
    const slurox::solver::RefinementReport report = slurox::solver::boundmod(
        bc, soil, *HREF, *ME, *NNODE, nodes(ZNODE), nodes(ERATIO), nodes(DXI), nodes(SIGEFF));
    // Must follow boundmod: the count printed is the one *NNODE holds once the refinement is done.
    slurox::solver::write_node_counts(slurox::legacy::console(), report, *NNODE);
    *ITOPREF = report.ITOPREF;
    *IBOTREF = report.IBOTREF;
    *NADDBOT = report.NADDBOT;
    *NADDTOP = report.NADDTOP;
  });
}

// Runs without the session's lock, since it writes to no shared stream; only a failure takes the
// lock, inside guarded(). H0 and ZBOT are results, stored from the returned column.
SLUROX_API void nodint_(const double* E0, double* ERATIO, double* DXI, const int32_t* NNODE,
                        double* ZNODE, double* H0, double* ZBOT, const int32_t* ND) {
  slurox::legacy::guarded([&] {
    // One scratch a thread, kept between calls, so threads can interpolate at the same time as
    // long as their hosts' arrays are distinct.
    thread_local slurox::solver::NodintScratch scratch;
    const slurox::solver::InterpolatedColumn column = slurox::solver::nodint(
        *E0, nodes(ERATIO), nodes(DXI), *NNODE, nodes(ZNODE), *ND, scratch);
    *H0 = column.H0;
    *ZBOT = column.ZBOT;
  });
}

SLUROX_API void nodredis_(const int32_t* NBASE, double* ERATIO, double* ZNODE, int32_t* NNODE,
                          const double* E0, const double* ZBOT, double* DXI, const double* H0) {
  slurox::legacy::guarded([&] {
    thread_local slurox::solver::NodredisScratch scratch;
    slurox::solver::nodredis(*NBASE, nodes(ERATIO), nodes(ZNODE), *NNODE, *E0, *ZBOT,
                             nodes(DXI), *H0, scratch);
  });
}

}  // extern "C"
