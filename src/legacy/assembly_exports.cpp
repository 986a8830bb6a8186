// The assembly of a step's linear system, its boundary rows and its solve,
// with their by-reference C signatures.

#include <cstddef>
#include <span>

#include "base/boundary_codes.h"
#include "legacy/guard.h"
#include "legacy/process_streams.h"
#include "slurox/slurox.h"
#include "solver/bouncon.h"
#include "solver/matcoe.h"
#include "solver/tridag.h"

namespace {

// The length given to nearly every array view here. A bare pointer carries no length, so a
// caller's array must hold this many doubles however small NNODE or N is.
constexpr std::size_t kCapacity = SLUROX_NODE_CAPACITY;

// A span copies nothing: the solver reads the caller's memory directly, and the view is good only
// for as long as that array lives.
std::span<const double> nodes(const double* array) { return {array, kCapacity}; }
// Chosen by overload for a non-const pointer, so what the solver writes through the view lands in
// the caller's array with no copy back.
std::span<double> nodes(double* array) { return {array, kCapacity}; }

}  // namespace

extern "C" {

// Scalars come by pointer too, and each is dereferenced whatever ICRACK says, so a caller without
// a crust must still pass valid addresses for the crust constants. EMID and the four coefficient
// arrays are the only arguments it can write.
SLUROX_API void matcoe_(const int32_t* ICRACK, const double* ERATIO, double* EMID, double* RCOEF,
                        double* CCOEF, double* BCOEF, double* ACOEF, const double* D,
                        const double* E0, const double* EOLD, const double* B1, const double* GS,
                        const double* K0, const double* DT, const double* DXI,
                        const int32_t* REFLAG, const double* GW, const double* A2,
                        const double* B2, const double* DXIC, const double* HREF,
                        const double* c, const double* a, const double* b, const double* A1,
                        const double* ZNODE, const double* ECRUST, const double* SIGT,
                        const double* ETA, const double* VT, const int32_t* NNODE) {
  slurox::legacy::guarded([&] {
    namespace solver = slurox::solver;
    // Designated initializers must follow the order in which the struct declares its fields.
    // Fields not named here, such as SIGEFF and HMAX, keep their defaults, since this signature
    // has no argument for them.
    const solver::ColumnState column{.NNODE = *NNODE, .ICRACK = *ICRACK, .DT = *DT,
                                     .HREF = *HREF, .ERATIO = nodes(ERATIO),
                                     .EOLD = nodes(EOLD), .DXI = nodes(DXI),
                                     .DXIC = nodes(DXIC), .ZNODE = nodes(ZNODE),
                                     .ECRUST = nodes(ECRUST), .SIGT = nodes(SIGT),
                                     // A caller of the routine has its EMID set over the whole
                                     // capacity, as it always was, whatever it reads later.
                                     .EMID_ENTRIES = static_cast<int32_t>(kCapacity)};
    const slurox::material::SoilConstants soil{
        .A1 = *A1, .B1 = *B1, .D = *D, .GS = *GS, .GW = *GW, .E0 = *E0, .K0 = *K0};
    const slurox::material::CrustConstants crust{
        .A2 = *A2, .B2 = *B2, .a = *a, .b = *b, .c = *c, .ETA = *ETA};
    // Only VT is among the arguments; the boundary codes keep their defaults here and reach the
    // rows through bouncon_.
    const solver::BoundaryConditions boundary{.VT = *VT};
    // Filled by position as A, B, C, R, while the signature lists R, C, B, A. All four have the
    // same type, so a swap would compile unnoticed.
    const solver::CoefficientRows rows{nodes(ACOEF), nodes(BCOEF), nodes(CCOEF), nodes(RCOEF)};
    solver::matcoe(column, nodes(EMID), *REFLAG, soil, crust, boundary, rows);
  });
}

// The coefficients and right-hand side are read only; the result goes to U. N is passed on as
// given, not reduced for a prescribed bottom.
SLUROX_API void tridag_(const double* A, const double* B, const double* C, const double* R,
                        double* U, const int32_t* N, const int32_t* top_code,
                        const int32_t* bottom_code) {
  slurox::legacy::guarded([&] {
    // One scratch per thread, kept between calls: threads do not share it, and each solve finds it
    // as the thread's last one left it.
    thread_local slurox::solver::TridagScratch scratch;
    // A prescribed bottom means the rows were handed over from node 2: one
    // entry of the caller's arrays lies before them.
    const std::size_t rows =
        slurox::prescribes_bottom_void_ratio(*bottom_code) ? kCapacity - 1 : kCapacity;
    // With a prescribed bottom, A points at the second of kCapacity entries, so kCapacity - 1
    // remain and a full-length view would run one past the end. U is viewed at full capacity in
    // either case, so its pointer must have that many entries from where it starts.
    slurox::solver::tridag({A, rows}, {B, rows}, {C, rows}, {R, rows}, nodes(U), *N, *top_code,
                           *bottom_code, scratch);
  });
}

// EMID is const here but written by matcoe_, so matcoe_ has to come first. The coefficient arrays
// are taken as writable, so the boundary rows can be set in place before tridag_ reads them.
SLUROX_API void bouncon_(const int32_t* top_code, const int32_t* bottom_code, double* BCOEF,
                         double* CCOEF, double* RCOEF, const double* DXI, const double* VB,
                         const double* VT, const double* EMID, const double* GS,
                         const double* D, const double* E0, const double* K0,
                         const double* A1, const double* B1, const double* SIGT,
                         const double* a, const double* b, const double* c, const double* A2,
                         const double* B2, const double* ECRUST, const double* GW,
                         double* EBOTBC, const double* SIGEFF, const double* Z1,
                         const double* HT, const double* HB, const double* ZBOT,
                         const double* HMAX, const double* ZNODE, double* ETOPBC,
                         const double* DXIC, const double* HREF, const int32_t* ICRACK,
                         const int32_t* NNODE, const double* LT, double* ACOEF,
                         const double* WBASE, const double* EOLD) {
  slurox::legacy::guarded_in_session([&] {
    namespace solver = slurox::solver;
    const solver::BoundaryConditions boundary{.top_code = *top_code,
                                              .bottom_code = *bottom_code,
                                              .VT = *VT,
                                              .HT = *HT,
                                              .LT = *LT,
                                              .VB = *VB,
                                              .HB = *HB};
    // DT and ERATIO are not among the arguments and stay at their defaults, so bouncon cannot draw
    // on them through this entry.
    const solver::ColumnState column{.NNODE = *NNODE, .ICRACK = *ICRACK, .HREF = *HREF,
                                     .ZBOT = *ZBOT, .HMAX = *HMAX, .WBASE = *WBASE,
                                     .EOLD = nodes(EOLD), .DXI = nodes(DXI),
                                     .DXIC = nodes(DXIC), .ZNODE = nodes(ZNODE),
                                     .ECRUST = nodes(ECRUST), .SIGT = nodes(SIGT),
                                     .SIGEFF = nodes(SIGEFF)};
    const slurox::material::SoilConstants soil{.A1 = *A1, .B1 = *B1, .Z1 = *Z1, .D = *D,
                                               .GS = *GS, .GW = *GW, .E0 = *E0, .K0 = *K0};
    // ETA has no argument here, unlike in matcoe_, and keeps its default.
    const slurox::material::CrustConstants crust{
        .A2 = *A2, .B2 = *B2, .a = *a, .b = *b, .c = *c};
    const solver::CoefficientRows rows{nodes(ACOEF), nodes(BCOEF), nodes(CCOEF), nodes(RCOEF)};
    // EBOTBC and ETOPBC are handed over as the caller's own variables, bottom before top; both are
    // doubles, so the compiler would not catch an exchange.
    solver::bouncon(boundary, column, nodes(EMID), soil, crust, rows, *EBOTBC, *ETOPBC);
  });
}

}  // extern "C"
