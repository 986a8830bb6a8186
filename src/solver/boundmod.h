#pragma once
// Boundary refinement. Under a flux condition the void ratio can change
// steeply across the boundary element; when the change that the flux imposes
// across it is large against the room left above the minimum void ratio, the
// element is split into equal parts. Afterwards every node is placed at its
// elevation and the effective stress under hydrostatic pore pressure is formed
// from the top down. The routine writes nothing: its caller reports the node
// counts on the console (write_node_counts).

#include <cstdint>
#include <iosfwd>
#include <span>

#include "material/soil_constants.h"
#include "solver/boundary_conditions.h"

namespace slurox::solver {

// What one call did at each boundary.
struct RefinementReport {
  std::int32_t ITOPREF = 0;  // 1 when the top test fired
  std::int32_t IBOTREF = 0;  // 1 when the bottom test fired
  std::int32_t NADDBOT = 0;  // nodes added at the bottom
  std::int32_t NADDTOP = 0;  // nodes added at the top
};

// Refines the column of NNODE nodes in place: ZNODE, ERATIO and DXI are read
// and rewritten, SIGEFF is written for every node. The bottom is refined only
// for bottom code 1 (velocity VB), the top only for top code 1 (velocity VT);
// the soil constants used are E0 GS D K0 A1 B1 GW, the boundary values VT VB LT
// WADD. The four spans hold at least the nodes of the refined column (see
// refined_node_count) and NNODE >= 2.
//
// A column that would hold more than kNodeCapacity nodes throws a numerical
// failure (RoutineStop) with the two capacity messages for the console;
// NNODE and every array are then as they were on entry.
// The nodes the column holds after boundmod with the same arguments: NNODE
// and those its tests add, possibly past kNodeCapacity (which boundmod
// refuses); a column already past the capacity gives NNODE. Nothing is
// changed, nothing written: a caller makes room for the refinement before it.
std::int32_t refined_node_count(const BoundaryConditions& bc,
                                const material::SoilConstants& soil, double HREF, double ME,
                                std::int32_t NNODE, std::span<const double> ZNODE,
                                std::span<const double> ERATIO, std::span<const double> DXI);

RefinementReport boundmod(const BoundaryConditions& bc, const material::SoilConstants& soil,
                          double HREF, double ME, std::int32_t& NNODE,
                          std::span<double> ZNODE, std::span<double> ERATIO,
                          std::span<double> DXI, std::span<double> SIGEFF);

// The three console records of a refinement: the nodes added at the top and
// at the bottom, and the nodes of the column (NNODE after boundmod).
void write_node_counts(std::ostream& console, const RefinementReport& report,
                       std::int32_t NNODE);

}  // namespace slurox::solver
