#pragma once
// The steady state the column tends to: the final void ratio of every node and
// the final elevations, for the boundary codes of the run. Computed once at
// set-up; the end-of-run test compares the top with ZSS(NNODE) and the result
// writer reports the difference between the two states.
//
// The steady column has NNODE - 1 elements of equal solids content whose height
// at E0 is HREF. Three ways to it:
//   hydrostatic  no flow: the stress is the buoyant weight above a node plus LT;
//   flux         top code 3 over a bottom code 1 with VB != 0: the velocity
//                VT + VB is prescribed and the seepage force is swept from the
//                top until no void ratio changes;
//   head         top code 3 over a bottom code 2: the velocity is found so that
//                the head lost through the column equals the head available.
// With top code 1 there is no steady state: nothing is written.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "base/node_storage.h"
#include "base/one_based.h"
#include "material/soil_constants.h"
#include "solver/boundary_conditions.h"

namespace slurox::solver {

// The column the steady state is taken from, as set-up has built it.
struct SscColumn {
  std::span<const double> ERATIO;  // e/E0 of every node, NNODE entries or more
  std::span<const double> DXI;     // element heights at E0 over HREF, NNODE - 1 entries
  std::span<const double> ZNODE;   // node elevations, NNODE entries
  std::int32_t NNODE = 0;
  double ZBOT = 0.0;
  double HREF = 0.0;
  double H0 = 0.0;    // initial height: the water above the base in its stability test
  double HMAX = 0.0;  // highest top elevation: fixes the head at the top on the head path
};

// What the routine writes. Every span holds at least NNODE entries. Beyond
// NNODE, ESS holds E0 x ERATIO and SIGEFF 0.0, as far as ERATIO and they reach.
struct SscResult {
  std::span<double> ESS;     // steady void ratio (not normalised)
  std::span<double> ZSS;     // steady elevation; ZSS(NNODE) is the steady top
  std::span<double> SIGEFF;  // effective stress, the working storage of the sweeps
};

// Owned by the caller, allocated once: the previous sweep's void ratios of the
// flux path and the stress of the column without flow.
struct SscScratch {
  SscScratch() : SscScratch(kNodeCapacityEntries) {}  // room for the node capacity
  explicit SscScratch(std::size_t nodes) { grow_to(nodes); }
  void grow_to(std::size_t nodes) { grow_arrays(nodes, eprev, sh); }

  std::vector<double> eprev;
  std::vector<double> sh;
};

// The flux path sweeps until no void ratio moves and the head path restarts
// its sweep with a hundredth of the velocity while some stress is not
// positive; neither need ever end (in a soil no heavier than water without
// surcharge, flow up through the column leaves the top without a positive
// stress at any velocity). These bounds end them with a numerical-failure
// stop whose console line names the bound.
// Whole sweeps, top to base, of the flux or the head path.
inline constexpr int kSscMaxSweeps = 100000;
// Head-path sweeps cut short by a stress that is not positive.
inline constexpr int kSscMaxVelocityRestarts = 1000;

// The soil's A1 B1 Z1 C D GS GW E0 K0 are read; of the boundary, top_code
// bottom_code VT LT VB HB WADD, and HT, which the head path rewrites to
// ZBOT + HMAX - HB. ISTEADY becomes 1 whenever the top code is not 1 and is
// left alone otherwise. desiccation_code 1 keeps the heights of the current
// column at E0. ME is the floor of the void ratio on the flux path.
//
// Writes on the head path the velocity and head-loss records to vd_out, and
// nothing on the console: the caller writes the "STEADY STATE HEIGHT" record
// (steady_height_record.h) once ssc has returned. Throws a numerical failure
// (RoutineStop) with its console line when the base is unstable or a bound is
// reached.
// Throws std::invalid_argument when NNODE or an array does not fit.
void ssc(const SscColumn& column, const material::SoilConstants& soil, BoundaryConditions& bc,
         std::int32_t desiccation_code, double ME, const SscResult& result,
         std::int32_t& ISTEADY, SscScratch& scratch, std::ostream& vd_out);

}  // namespace slurox::solver
