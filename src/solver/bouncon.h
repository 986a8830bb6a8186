#pragma once
// First and last rows of the system of a step, from the boundary conditions.
// A flux condition becomes a row fixing the void-ratio difference across the
// boundary element; a condition that fixes the void ratio of the boundary node
// gives its value (ETOPBC, EBOTBC), which is moved into the right-hand side of
// the neighbouring row while the node's own row is cleared. The top is treated
// first, then the bottom.

#include "material/soil_constants.h"
#include "solver/boundary_conditions.h"
#include "solver/matcoe.h"

namespace slurox::solver {

// Reads of the boundary conditions the codes, VT, VB, HT, HB, LT and the
// water table of a pressure-head base; of the column NNODE, ICRACK, HREF,
// ZBOT, HMAX (with the water at the highest top), WBASE, EOLD(1), DXI, DXIC,
// ZNODE(N), ECRUST, SIGT and SIGEFF(1). ETOPBC is kept as given when the top
// carries a head of water below the soil surface. Nothing is checked but the
// stability of a base under a pressure head: when its effective stress would
// not be positive, a numerical failure (RoutineStop) is thrown, with its
// console message, and the rows partly written.
void bouncon(const BoundaryConditions& boundary, const ColumnState& column,
             std::span<const double> EMID, const material::SoilConstants& soil,
             const material::CrustConstants& crust, const CoefficientRows& rows,
             double& EBOTBC, double& ETOPBC);

}  // namespace slurox::solver
