// The result routines with their by-reference C signatures, on the listing
// storage and the files of the process-wide session.

#include <span>

#include "legacy/guard.h"
#include "legacy/process_session.h"
#include "output/conpro.h"
#include "run/postpro.h"
#include "run/session_files.h"
#include "run/session_state.h"
#include "slurox/slurox.h"

namespace {

constexpr std::size_t kNodes = SLUROX_NODE_CAPACITY;
// The largest extents of the result arrays: 51 rows for each of NO + 2 = 52
// output columns.
constexpr std::size_t kColumns = slurox::kTableCapacity + 2;

// Read-only view over the full capacity; NNODE travels separately and does not shorten it.
std::span<const double> nodes(const double* array) { return {array, kNodes}; }

}  // namespace

extern "C" {

SLUROX_API void postpro_(double* EVOID, const double* E0, const double* ERATIO,
                         const double* HREF, const double* ZNODE, const int32_t* NNODE,
                         const double* TIME, const double* K0, int32_t* NLIST,
                         const int32_t* desiccation_code, const double* C, const double* D,
                         const int32_t* IBOTREF, const int32_t* ITOPREF,
                         const int32_t* NADDBOT, const int32_t* NADDTOP,
                         const int32_t* ISTEADY, const double* ESS, const double* ZSS,
                         const double* QTOP, const double* QBOT, const double* GS,
                         const double* GW, const double* /*CV*/, const double* DXI,
                         const double* A1, const double* B1, const double* TSTART,
                         const double* HT, const double* ECRUST, const double* ME,
                         const int32_t* ICRACKPREV, double* RNODE, double* RELEV,
                         double* RVOID, double* RTIME, double* RHEIGHT) {
  // The lock must cover the whole body: the files, the listing storage and the console all belong
  // to the one process-wide session, and two calls at once would mix their records.
  slurox::legacy::guarded_in_session([&] {
    auto& session = slurox::legacy::process_session();
    auto& files = slurox::run_control::files_of(session);
    auto& console = slurox::legacy::console();
    // Both files must be open before postpro runs, since it receives them as plain streams. The
    // file object is the one vd_out() uses, so records from ssc_ and from here share a single
    // "vd.out".
    slurox::run_control::open_once(files, files.vd, "vd.out", console);
    slurox::run_control::open_once(files, files.ts, "ts.out", console);

    // Z1 is not in this interface and is not assigned; CV is in it but is ignored, so its value
    // has no effect on the results.
    slurox::material::SoilConstants soil;
    soil.A1 = *A1;
    soil.B1 = *B1;
    soil.C = *C;
    soil.D = *D;
    soil.GS = *GS;
    soil.GW = *GW;
    soil.E0 = *E0;
    soil.K0 = *K0;
    slurox::run_control::PostproInput in;
    in.ERATIO = nodes(ERATIO);
    in.ZNODE = nodes(ZNODE);
    in.DXI = nodes(DXI);
    in.NNODE = *NNODE;
    in.HREF = *HREF;
    in.TIME = *TIME;
    in.TSTART = *TSTART;
    in.desiccation_code = *desiccation_code;
    in.IBOTREF = *IBOTREF;
    in.ITOPREF = *ITOPREF;
    in.NADDBOT = *NADDBOT;
    in.NADDTOP = *NADDTOP;
    in.ISTEADY = *ISTEADY;
    in.ESS = nodes(ESS);
    in.ZSS = nodes(ZSS);
    in.QTOP = *QTOP;
    in.QBOT = *QBOT;
    in.HT = *HT;
    in.ECRUST = nodes(ECRUST);
    in.ME = *ME;
    in.ICRACKPREV = *ICRACKPREV;
    // There is no NO argument to size the arrays by, so the largest extents are declared: 51 rows
    // times 52 columns, 2652 cells for each of the three tables, whatever NO the run had.
    const std::size_t cells = slurox::kResultRows * kColumns;
    // RTIME comes before RHEIGHT here, while the ResultArrays of the SLUROX entry takes RHEIGHT
    // first. Both are spans of doubles of equal length, so a swap would still compile.
    const slurox::output::HostResultArrays host{
        {RNODE, cells}, {RELEV, cells}, {RVOID, cells}, {RTIME, kColumns}, {RHEIGHT, kColumns}};
    slurox::run_control::postpro(slurox::run_control::listing_of(session), {console, files.vd, files.ts}, soil, in,
                         std::span<double>(EVOID, kNodes), *NLIST, host);
  });
}

// EVOID is read-only here but writable in postpro_.
SLUROX_API void conpro_(const double* ZNODE, const double* EVOID, const double* TIME,
                        const double* K0, const int32_t* NLIST, const double* HREF) {
  // Locked because the "input" stream belongs to the shared session; it is opened at the first
  // call that needs it and reused afterwards.
  slurox::legacy::guarded_in_session([&] {
    auto& files = slurox::run_control::files_of(slurox::legacy::process_session());
    slurox::run_control::open_once(files, files.input, "input", slurox::legacy::console());
    slurox::output::conpro(files.input, nodes(ZNODE), nodes(EVOID), *TIME, *K0, *NLIST, *HREF);
  });
}

}  // extern "C"
