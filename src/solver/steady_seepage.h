#pragma once
// The steady state of a column through which water seeps at a constant rate:
// the final void ratio of every node and the final elevations. The solids are
// at rest, so the effective stress grows downward by the buoyant weight of the
// solids plus the seepage force, and the void ratio follows the compression
// law e = A1 (sigma' + Z1)^B1. The flow is
//   none       a base that is impervious (bottom code 1 with VB = 0) or
//              pervious (bottom code 3 or more),
//   given      a base under a velocity (bottom code 1, VB != 0): VB, upward
//              positive,
//   found      a base under a pressure head HB (bottom code 2): the flow whose
//              head loss through the column equals the head between the water
//              standing at the steady top and HB at the base.
// The top carries the surcharge LT (top code 2 or more); an evaporating top
// (top code 1) has no steady state.
//
// The column is that of the transient, on the same grid: NNODE - 1 elements
// of equal solids content, each element's conductivity and height taken at the
// mean of its two nodes' void ratios, the top node at the void ratio of LT.
// For a given flow each node's stress is solved from the one above it (the
// element's mean void ratio depends on both); the flow of a pressure-head base
// is then found by a bracketed search on the balance of heads.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "material/soil_constants.h"
#include "solver/boundary_conditions.h"
#include "base/one_based.h"

namespace slurox::solver {

struct SteadyColumn {
  std::int32_t NNODE = 0;
  double ZBOT = 0.0;
  // Height at E0 of the steady column, (1 + E0) times the solids it holds.
  double height_at_E0 = 0.0;
  // The current column, NNODE entries each: the stability of a base under a
  // pressure head is that of its buoyant weight under the water at its top.
  std::span<const double> ERATIO;
  std::span<const double> ZNODE;
};

struct SteadyScratch {
  std::vector<double> sigma = std::vector<double>(kNodeCapacity);  // effective stress, node
};

// What a steady state found: the downward seepage velocity (relative to the
// solids, positive for water flowing down) and the head it loses through the
// column.
struct SteadyFlow {
  double velocity = 0.0;
  double head_loss = 0.0;
};

// Head balance of a pressure-head base: its residual, relative to the height
// of the column, is at most this when the search ends.
inline constexpr double kHeadBalanceTolerance = 1e-9;
// Searches of the flow, each a full sweep of the column: the bracket and its
// narrowing together never take more.
inline constexpr int kSteadyMaxSweeps = 400;

// Writes ESS and ZSS of nodes 1..NNODE (ZSS(1) = ZBOT), ISTEADY = 1 and, for
// a pressure-head base, the velocity and head-loss records to vd_out. With top
// code 1 nothing is written and ISTEADY is untouched. Nothing goes to the
// console: the caller writes the "STEADY STATE HEIGHT" record
// (steady_height_record.h) once the routine has returned.
//
// Throws a numerical failure (RoutineStop) with its console line when the base
// of the current column would carry no effective stress under its pressure
// head, when the flow of the steady state would leave some node without
// effective stress (the seepage would lift the column), or when a node's
// stress or the flow is not found. Throws std::invalid_argument when NNODE or
// an array does not fit.
SteadyFlow steady_seepage(const SteadyColumn& column, const material::SoilConstants& soil,
                          const BoundaryConditions& bc, std::span<double> ESS,
                          std::span<double> ZSS, std::int32_t& ISTEADY, SteadyScratch& scratch,
                          std::ostream& vd_out);

}  // namespace slurox::solver
