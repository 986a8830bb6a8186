// The steady state with its by-reference C signature. The console is the
// process's standard output; the head path's records go to "vd.out".

#include <span>

#include "legacy/guard.h"
#include "legacy/process_streams.h"
#include "material/soil_constants.h"
#include "slurox/slurox.h"
#include "solver/boundary_conditions.h"
#include "solver/ssc.h"
#include "solver/steady_height_record.h"

namespace {

std::span<const double> nodes(const double* array) { return {array, SLUROX_NODE_CAPACITY}; }
// Overload resolution picks this one for the arrays ssc_ may write (ESS, ZSS, SIGEFF); the const
// pointers get the read-only span above. Both span the full node capacity, not just NNODE entries.
std::span<double> nodes(double* array) { return {array, SLUROX_NODE_CAPACITY}; }

}  // namespace

extern "C" {

// ERROR1 is part of the interface; the steady state does not use it.
SLUROX_API void ssc_(const int32_t* top_code, const int32_t* bottom_code, double* ESS,
                     double* ZSS, const double* ERATIO, const double* DXI, const double* H0,
                     const double* A1, const double* B1, const double* Z1, const double* C,
                     const double* D, const int32_t* NNODE, const double* GW,
                     const double* ZNODE, const double* GS, const double* E0, const double* LT,
                     const double* VT, const double* VB, const double* /*ERROR1*/,
                     const double* ZBOT, const double* HB, double* HT, const double* K0,
                     int32_t* ISTEADY, const double* WADD, const double* HMAX, double* SIGEFF,
                     const int32_t* desiccation_code, const double* ME, const double* HREF) {
  // The lock is needed although the scratch is per thread: "vd.out" and the console are shared by
  // the whole process.
  slurox::legacy::guarded_in_session([&] {
    thread_local slurox::solver::SscScratch scratch;
    // Filled by position: the last four are all doubles, so a swapped pair would still compile.
    const slurox::solver::SscColumn column{nodes(ERATIO), nodes(DXI), nodes(ZNODE), *NNODE,
                                           *ZBOT,         *HREF,       *H0,          *HMAX};
    slurox::material::SoilConstants soil;
    soil.A1 = *A1;
    soil.B1 = *B1;
    soil.Z1 = *Z1;
    soil.C = *C;
    soil.D = *D;
    soil.GS = *GS;
    soil.GW = *GW;
    soil.E0 = *E0;
    soil.K0 = *K0;
    // The order here is that of the struct, not of the parameters. It is a local copy, so the HT
    // that ssc leaves in it has to be copied back to the host at the end.
    slurox::solver::BoundaryConditions bc{*top_code, *bottom_code, *VT, *HT, *LT, *VB, *HB, *WADD};
    // The vd_out() argument is evaluated before ssc starts, so the first call opens "vd.out" even
    // if no record follows.
    slurox::solver::ssc(column, soil, bc, *desiccation_code, *ME,
                        {nodes(ESS), nodes(ZSS), nodes(SIGEFF)}, *ISTEADY, scratch,
                        slurox::legacy::vd_out());
    // NNODE is a count and ZSS is indexed from zero: with 50 nodes this reads ZSS[49]. NNODE must
    // be at least 1.
    slurox::solver::write_steady_state_height(slurox::legacy::console(), ZSS[*NNODE - 1]);
    *HT = bc.HT;
  });
}

}  // extern "C"
