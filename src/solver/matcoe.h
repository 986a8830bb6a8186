#pragma once
// Interior rows of the implicit step: for every node J = 2..NNODE-1 the
// finite-difference form of the large-strain consolidation equation
//   E0/(1 + E0) d eps/d tau + d/d xi (F(eps) + G(eps) d eps/d xi) = 0,
// each node owning half of each adjacent element, with the fluxes taken at the
// element mid-points and the coefficients frozen at EMID. Above the crack tip
// the crust has its own flux terms and a crack-wall loss.

#include <cstdint>
#include <span>

#include "material/soil_constants.h"
#include "solver/boundary_conditions.h"

namespace slurox::solver {

// The node arrays of the linear system of a step: row J reads
//   ACOEF(J) x(J-1) + BCOEF(J) x(J) + CCOEF(J) x(J+1) = RCOEF(J).
struct CoefficientRows {
  std::span<double> ACOEF;
  std::span<double> BCOEF;
  std::span<double> CCOEF;
  std::span<double> RCOEF;
};

// The column as the assembly and the boundary rows read it in one iteration
// of a step. Node arrays hold the node capacity; each routine reads only the
// members its formulas use.
struct ColumnState {
  std::int32_t NNODE = 0;
  std::int32_t ICRACK = 0;  // crack-tip node; NNODE + 1 without a crack
  double DT = 0.0;          // normalised time step
  double HREF = 0.0;        // reference height
  double ZBOT = 0.0;        // elevation of the bottom
  double HMAX = 0.0;        // highest top elevation reached
  double WBASE = 0.0;       // total vertical stress at the base
  std::span<const double> ERATIO = {};  // current iterate
  std::span<const double> EOLD = {};    // at the start of the step
  std::span<const double> DXI = {};     // element thickness in the material coordinate
  std::span<const double> DXIC = {};    // element thickness in the crust
  std::span<const double> ZNODE = {};   // node elevations
  std::span<const double> ECRUST = {};  // crust void ratio
  std::span<const double> SIGT = {};    // total vertical stress
  std::span<const double> SIGEFF = {};  // effective stress under hydrostatic pore pressure
  // Entries of EMID that a REFLAG other than 1 sets from ERATIO: NNODE when
  // smaller (or 0), at most what the arrays hold.
  std::int32_t EMID_ENTRIES = 0;
};

// Writes rows 2..NNODE-1 of the four arrays and nothing else. A REFLAG other
// than 1 first sets EMID to ERATIO over max(NNODE, EMID_ENTRIES) entries; with
// REFLAG 1 EMID is used as given. Reads VT of the boundary conditions (the crack-wall
// loss). Nothing is checked: zero thicknesses or step, or crust constants with
// no finite crust functions (all zero), leave IEEE infinities or NaN in the rows.
void matcoe(const ColumnState& column, std::span<double> EMID, std::int32_t REFLAG,
            const material::SoilConstants& soil, const material::CrustConstants& crust,
            const BoundaryConditions& boundary, const CoefficientRows& rows);

}  // namespace slurox::solver
