/*
 * slurox: one-dimensional large-strain consolidation of a soft saturated layer.
 *
 * The plain C interface of the shared library libslurox.so. Every routine takes
 * every argument by reference: reals are pointers to 8-byte IEEE doubles, codes
 * and counts pointers to 32-bit signed integers, node arrays pointers to the
 * first of SLUROX_NODE_CAPACITY doubles. Node 1 (the bottom) is element 0 of
 * every node array.
 *
 * A routine that meets a condition the run cannot go on from (an unstable base,
 * a column beyond the node capacity, no steady state found) writes its console
 * message, flushes every stream of the process-wide session and ends the
 * process with one of the statuses below. No routine returns an error code.
 *
 * Threads: SLUROX, postpro_, conpro_, ssc_, boundmod_ and bouncon_ share the
 * process-wide session (its files, its listing storage, the console). Calls of
 * them from several threads at once run one after the other, each whole; the
 * other routines work only on their arguments and run side by side. To run
 * cases in parallel, use the re-entrant C++ core (slurox::run in
 * slurox/slurox.hpp, or slurox::Session in slurox/legacy.hpp): one session per
 * thread, each in its own directory.
 */
#ifndef SLUROX_SLUROX_H
#define SLUROX_SLUROX_H

#include <stdint.h>

#include "slurox/capacities.h"
#include "slurox/version.h"

#if defined(_WIN32)
#  if defined(SLUROX_BUILDING_LIBRARY)
#    define SLUROX_API __declspec(dllexport)
#  else
#    define SLUROX_API __declspec(dllimport)
#  endif
#else
#  define SLUROX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Process exit statuses of the stops. One list yields the names, the values and
 * the descriptions (slurox_status_text).
 */
#define SLUROX_STATUS_LIST(X)                                                   \
  X(SLUROX_STATUS_REFUSED_INPUT, 2, "input refused")                            \
  X(SLUROX_STATUS_NUMERICAL_FAILURE, 3,                                         \
    "numerical failure (unstable base, node capacity, no steady state, "        \
    "a figure not finite, a run that cannot advance)")                          \
  X(SLUROX_STATUS_MINIMUM_VOID_RATIO, 4, "minimum void ratio reached")

#define SLUROX_STATUS_ENUMERATOR(name, value, text) name = value,
enum slurox_status { SLUROX_STATUS_LIST(SLUROX_STATUS_ENUMERATOR) };
#undef SLUROX_STATUS_ENUMERATOR

/* Description of a status, or "unknown status". */
static inline const char* slurox_status_text(int32_t status) {
#define SLUROX_STATUS_CASE(name, value, text) \
  if (status == value) return text;
  SLUROX_STATUS_LIST(SLUROX_STATUS_CASE)
#undef SLUROX_STATUS_CASE
  return "unknown status";
}

/* ---- The run ---------------------------------------------------------------- */

/*
 * One whole run: dialogue on the console, echo file "input", the column set up,
 * the time loop, results in "vd.out", "ts.out" (with "heights.out", "voids.out"
 * and "tc.out") in the current directory and in the result arrays.
 *
 * Extents the host supplies: SLUROX_NODE_CAPACITY entries for ZNODE and ERATIO,
 * SLUROX_TABLE_CAPACITY (50) for OPT, SLUROX_RESULT_ROWS * (NO + 2) for RNODE,
 * RELEV and RVOID (51 rows per output column, column after column) and NO + 2
 * for RHEIGHT and RTIME.
 *
 * Rewritten in place: top_code 2 -> 3, bottom_code 4 -> 1, a desiccation_code
 * above 2 by the code read from the console, OPT(NO+1..50) = -1.0, H0 of a
 * continued run (the height at E0 of the given profile), and ZNODE and ERATIO
 * (elevations and e/E0 of the final column; zero beyond it).
 *
 * Codes: top 1, 2 or 3; bottom 1 to 4; desiccation 1, 2, or above 2 (the
 * console then gives 1 or 2); staged filling and continue 1 or 2. Any other
 * is refused input, after its echo record.
 *
 * Returns at every end of run. A stop (refused input, a numerical failure, the
 * minimum void ratio) ends the process with its status after flushing the files.
 * A numerical failure of the time loop (a void ratio, elevation, boundary value,
 * velocity or outflow that is not finite; a run that cannot advance: a step too
 * small to change the time that cannot grow, a step halved 100 times without
 * being accepted, 5000 steps too slow to reach the last output time within the
 * bound, or 1000000 accepted steps without reaching the end) writes
 * nothing more to the files: they end with the last output, every figure of
 * it finite, and "input" has no stopping time. The steady state or the initial
 * column not finite stop the set-up the same way.
 *
 * Concurrent calls (from several threads) run one after the other.
 */
SLUROX_API void SLUROX(double* A1, double* B1, double* Z1, double* C, double* D, double* GS,
                       double* GW, double* H0, int32_t* top_code, int32_t* bottom_code,
                       double* ME, double* starting_time, double* MAXDT, int32_t* ND,
                       double* ZNODE, double* ERATIO, int32_t* desiccation_code,
                       int32_t* staged_filling_code, int32_t* NO, double* OPT,
                       int32_t* continue_code, double* RNODE, double* RELEV, double* RVOID,
                       double* RHEIGHT, double* RTIME);

/* ---- Constitutive relations: pure functions of the void ratio ---------- */
/* eps is the normalised void ratio e/E0. */

SLUROX_API double ev_(const double* eps, const double* E0, const double* A, const double* B);
SLUROX_API double f_(const double* GS, const double* eps, const double* D, const double* E0);
SLUROX_API double g_(const double* eps, const double* D, const double* E0, const double* GW,
                     const double* HREF, const double* S);
SLUROX_API double m_(const double* v, const double* eps, const double* GS, const double* D,
                     const double* E0, const double* K0, const double* S, const double* GW,
                     const double* HREF);
SLUROX_API double v_(const double* eps_upper, const double* eps_lower, const double* GS,
                     const double* E0, const double* S, const double* dxi, const double* D,
                     const double* K0, const double* eps, const double* GW, const double* HREF);
SLUROX_API double al_(const double* eps, const double* ec, const double* E0);
SLUROX_API double vc_(const double* sigma, const double* d, const double* a, const double* b,
                      const double* c);
SLUROX_API double vct_(const double* a, const double* b, const double* c, const double* sigma);
SLUROX_API double dvct_(const double* c, const double* sigma, const double* b, const double* a);
SLUROX_API double evc_(const double* A1, const double* B1, const double* ec, const double* A2,
                       const double* B2);
SLUROX_API double devc_(const double* A1, const double* B1, const double* ec, const double* A2,
                        const double* B2);
SLUROX_API double f1_(const double* alpha, const double* eps, const double* D, const double* E0,
                      const double* GS, const double* Sc, const double* Kc);
SLUROX_API double g1_(const double* alpha, const double* eps, const double* E0, const double* D,
                      const double* ec, const double* S2, const double* GW, const double* HREF);
SLUROX_API double m1_(const double* GW, const double* HREF, const double* alpha, const double* E0,
                      const double* ec, const double* S2, const double* v, const double* eps,
                      const double* K0, const double* D, const double* GS, const double* Sc,
                      const double* Kc);

/* ---- Numerical routines -------------------------------------------------- */

/* Interior rows 2..NNODE-1 of the implicit step. */
SLUROX_API void matcoe_(const int32_t* ICRACK, const double* ERATIO, double* EMID, double* RCOEF,
                        double* CCOEF, double* BCOEF, double* ACOEF, const double* D,
                        const double* E0, const double* EOLD, const double* B1, const double* GS,
                        const double* K0, const double* DT, const double* DXI,
                        const int32_t* REFLAG, const double* GW, const double* A2,
                        const double* B2, const double* DXIC, const double* HREF,
                        const double* c, const double* a, const double* b, const double* A1,
                        const double* ZNODE, const double* ECRUST, const double* SIGT,
                        const double* ETA, const double* VT, const int32_t* NNODE);

/* Thomas algorithm; a prescribed boundary (code 2 or more) shortens the system. */
SLUROX_API void tridag_(const double* A, const double* B, const double* C, const double* R,
                        double* U, const int32_t* N, const int32_t* top_code,
                        const int32_t* bottom_code);

/* First and last rows of the system from the boundary conditions. */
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
                         const double* WBASE, const double* EOLD);

/* Splits a steep boundary element at a flux boundary; places nodes; SIGEFF. */
SLUROX_API void boundmod_(int32_t* ITOPREF, int32_t* IBOTREF, int32_t* NADDBOT,
                          int32_t* NADDTOP, const int32_t* top_code,
                          const int32_t* bottom_code, int32_t* NNODE, const double* HREF,
                          const double* ME, const double* E0, const double* GS,
                          const double* D, const double* K0, const double* A1,
                          const double* B1, const double* VT, const double* VB, double* ZNODE,
                          const double* GW, const double* LT, const double* WADD,
                          double* ERATIO, double* DXI, double* SIGEFF);

/* Column of NNODE nodes from ND (elevation, void ratio) pairs. */
SLUROX_API void nodint_(const double* E0, double* ERATIO, double* DXI, const int32_t* NNODE,
                        double* ZNODE, double* H0, double* ZBOT, const int32_t* ND);

/* Back to the base grid of 10*NBASE-9 nodes evenly spaced in elevation. */
SLUROX_API void nodredis_(const int32_t* NBASE, double* ERATIO, double* ZNODE, int32_t* NNODE,
                          const double* E0, const double* ZBOT, double* DXI, const double* H0);

/* Steady state the column tends to. */
SLUROX_API void ssc_(const int32_t* top_code, const int32_t* bottom_code, double* ESS,
                     double* ZSS, const double* ERATIO, const double* DXI, const double* H0,
                     const double* A1, const double* B1, const double* Z1, const double* C,
                     const double* D, const int32_t* NNODE, const double* GW,
                     const double* ZNODE, const double* GS, const double* E0, const double* LT,
                     const double* VT, const double* VB, const double* ERROR1,
                     const double* ZBOT, const double* HB, double* HT, const double* K0,
                     int32_t* ISTEADY, const double* WADD, const double* HMAX, double* SIGEFF,
                     const int32_t* desiccation_code, const double* ME, const double* HREF);

/*
 * Staged filling, once per time step: the step kept within the current stage
 * of the 50-entry table, the stage and its flag moved on, and the slurry placed
 * during the step laid on top of the column at E0, with the same NNODE.
 */
SLUROX_API void step_(const int32_t* NNODE, int32_t* ISTAGEFLAG, const double* TBFN,
                      const double* TEFN, double* ZNODE, double* DT, double* ERATIO,
                      const double* FRH, const double* E0, const double* K0, double* TIME,
                      const double* ZBOT, double* DXI, int32_t* ISTAGE, const double* HREF,
                      double* DTLAST, const double* DTMAX);

/* ---- Results --------------------------------------------------------------- */

/*
 * The results at one output time: the profile to "vd.out", a row to "ts.out",
 * the time on the console, the listed column into the result arrays. Called
 * directly, the routine works on the listing storage and the files of the
 * process-wide session; RNODE, RELEV and RVOID hold SLUROX_RESULT_ROWS * 52
 * entries and RTIME and RHEIGHT 52.
 */
SLUROX_API void postpro_(double* EVOID, const double* E0, const double* ERATIO,
                         const double* HREF, const double* ZNODE, const int32_t* NNODE,
                         const double* TIME, const double* K0, int32_t* NLIST,
                         const int32_t* desiccation_code, const double* C, const double* D,
                         const int32_t* IBOTREF, const int32_t* ITOPREF,
                         const int32_t* NADDBOT, const int32_t* NADDTOP,
                         const int32_t* ISTEADY, const double* ESS, const double* ZSS,
                         const double* QTOP, const double* QBOT, const double* GS,
                         const double* GW, const double* CV, const double* DXI,
                         const double* A1, const double* B1, const double* TSTART,
                         const double* HT, const double* ECRUST, const double* ME,
                         const int32_t* ICRACKPREV, double* RNODE, double* RELEV,
                         double* RVOID, double* RTIME, double* RHEIGHT);

/* The final column, final height and stopping time, appended to "input". */
SLUROX_API void conpro_(const double* ZNODE, const double* EVOID, const double* TIME,
                        const double* K0, const int32_t* NLIST, const double* HREF);

#if !defined(_WIN32)
/* The SLUROX_VERSION_NUMBER of the library (slurox/version.h), which a host
 * compares with the header's. Not in SLUROX.dll, whose export table its hosts
 * know as it is. */
SLUROX_API int32_t slurox_version(void);
#endif

#ifdef __cplusplus
}
#endif

#endif /* SLUROX_SLUROX_H */
