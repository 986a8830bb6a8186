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
 */
#ifndef SLUROX_SLUROX_H
#define SLUROX_SLUROX_H

#include <stdint.h>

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

/* Room in every node array: the node capacity of a column. */
#define SLUROX_NODE_CAPACITY 20000

/*
 * Process exit statuses of the stops. One list yields the names, the values and
 * the descriptions (slurox_status_text).
 */
#define SLUROX_STATUS_LIST(X)                                                   \
  X(SLUROX_STATUS_REFUSED_INPUT, 2, "input refused")                            \
  X(SLUROX_STATUS_NUMERICAL_FAILURE, 3,                                         \
    "numerical failure (unstable base, node capacity, no steady state)")        \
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

#ifdef __cplusplus
}
#endif

#endif /* SLUROX_SLUROX_H */
