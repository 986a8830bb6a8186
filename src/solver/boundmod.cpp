#include "solver/boundmod.h"

#include <ostream>
#include <stdexcept>
#include <string_view>

#include "base/one_based.h"
#include "material/constitutive.h"
#include "output/record_writer.h"
#include "slurox/run_stop.hpp"

namespace slurox::solver {

namespace {

constexpr std::string_view kTooManyNodes =
    "INAPPROPRIATE COMBINATION OF BOUNDARY CONDITIONS             AND MATERIAL PROPERTIES!";
constexpr std::string_view kAdjust =
    "PLEASE ADJUST THE BOUNDARY CONDITION OR MODIFY THE           MATRIAL PROPERTIES!";
static_assert(kTooManyNodes.size() == 85 && kAdjust.size() == 80);

constexpr std::string_view kAddedAtTop = "ADDITIONAL NODES ADDED AT TOP    = ";
constexpr std::string_view kAddedAtBottom = "ADDITIONAL NODES ADDED AT BOTTOM = ";
constexpr std::string_view kTotalNodes = "TOTAL NUMBER OF NODES\t    = ";
static_assert(kAddedAtTop.size() == 35 && kAddedAtBottom.size() == 35 &&
              kTotalNodes.size() == 28);

[[noreturn]] void capacity_failure(std::ostream& console) {
  output::write_free(console, {kTooManyNodes});
  output::write_free(console, {kAdjust});
  throw RunStop(StopKind::NumericalFailure, "boundary refinement exceeds the node capacity");
}

// Threshold thickness of the boundary element at the node of normalised void
// ratio eps under the flux velocity V: a tenth of the room above ME/E0 divided
// by the gradient the flux imposes there. Its sign is that of the gradient
// when the node lies above the minimum.
double flux_threshold(double eps, double V, const material::SoilConstants& soil, double HREF,
                      double ME) {
  const double S = material::ev(eps, soil.E0, soil.A1, soil.B1);
  const double gradient =
      material::m(V, eps, soil.GS, soil.D, soil.E0, soil.K0, S, soil.GW, HREF);
  return ((eps - ME / soil.E0) / 10.0) / gradient;
}

// Nodes a fired test adds: the integer part of thickness/threshold, none for a
// negative quotient (and for one that is not a number). A quotient past the
// capacity counts as one node more than any column can take, whatever its
// size, so that the conversion never overflows.
std::int32_t added_nodes(double quotient) {
  if (!(quotient >= 1.0)) return 0;
  if (quotient >= static_cast<double>(kNodeCapacity) + 1.0) return kNodeCapacity + 1;
  return static_cast<std::int32_t>(quotient);  // truncation toward zero
}

// Thickness of one of `parts` equal parts of an element of the given height,
// at the mean of the void ratios of its two nodes: its height at E0 over HREF.
double part_thickness(double E0, double height, std::int32_t parts, double e_lower,
                      double e_upper, double HREF) {
  return ((1.0 + E0) * (height / parts)) / (1.0 + (e_lower + e_upper) * 0.5 * E0) / HREF;
}

// The split of the bottom element into nb + 1 equal parts: the new nodes
// 2..nb+1 lie on the straight line from node 1 to the old node 2 (which moves
// to nb + 2).
struct BottomSplit {
  std::int32_t nb;
  double e_bottom;  // ERATIO(1), unchanged
  double e_above;   // the old ERATIO(2)

  // ERATIO of node j + 1 for j = 1..nb.
  double new_node(std::int32_t j) const {
    return ((e_above - e_bottom) / (nb + 1)) * j + e_bottom;
  }
  // ERATIO of node `node` in 1..nb+2 after the split.
  double node(std::int32_t node) const {
    if (node == 1) return e_bottom;
    if (node == nb + 2) return e_above;
    return new_node(node - 1);
  }
};

}  // namespace

RefinementReport boundmod(const BoundaryConditions& bc, const material::SoilConstants& soil,
                          double HREF, double ME, std::int32_t& NNODE,
                          std::span<double> ZNODE, std::span<double> ERATIO,
                          std::span<double> DXI, std::span<double> SIGEFF,
                          std::ostream& console) {
  const std::int32_t N = NNODE;
  // Refinement only adds nodes: a column already past the capacity fails
  // whatever the tests give, so it fails before anything past the arrays is read.
  if (N > kNodeCapacity) capacity_failure(console);
  if (N < 2) throw std::invalid_argument("boundmod: a column needs at least two nodes");
  const auto room = [&](std::int32_t nodes) {
    for (std::span<double> array : {ZNODE, ERATIO, DXI, SIGEFF}) {
      if (array.size() < static_cast<std::size_t>(nodes)) {
        throw std::invalid_argument("boundmod: node arrays need room for the refined column");
      }
    }
  };
  room(N);
  const OneBased z(ZNODE);
  const OneBased e(ERATIO);
  const OneBased dxi(DXI);
  const OneBased sig(SIGEFF);
  const double E0 = soil.E0;

  RefinementReport report;
  const double z1 = z(1);
  const double z2 = z(2);
  const double zN1 = z(N - 1);
  const double zN = z(N);

  // Both tests are decided before any array is changed, so that a refinement
  // past the capacity leaves the column as it came. The top test reads the
  // column as the bottom split leaves it: the top node keeps its void ratio,
  // and the element below it is the old one moved up, except in a column of
  // one element, where it is the top part of the bottom split.
  bool bottom_fired = false;
  std::int32_t nb = 0;
  if (bc.bottom_code == 1) {
    const double t = flux_threshold(e(2), bc.VB, soil, HREF, ME);
    if (dxi(1) > t) {
      bottom_fired = true;
      nb = added_nodes(dxi(1) / t);
    }
  }
  const BottomSplit bottom{nb, e(1), e(2)};
  const std::int32_t Nb = N + nb;

  bool top_fired = false;
  std::int32_t nt = 0;
  if (bc.top_code == 1) {
    const double e_top = e(N);
    double dxi_top = dxi(N - 1);
    if (N == 2 && bottom_fired) {
      dxi_top = part_thickness(E0, z2 - z1, nb + 1, bottom.node(nb + 1), bottom.node(nb + 2), HREF);
    }
    const double t = -flux_threshold(e_top, bc.VT, soil, HREF, ME);
    if (dxi_top > t) {
      top_fired = true;
      nt = added_nodes(dxi_top / t);
    }
  }
  // One test covers both sides: nt >= 0, so a bottom past the capacity fails here too.
  if (Nb + nt > kNodeCapacity) capacity_failure(console);
  room(Nb + nt);

  if (bottom_fired) {
    report.IBOTREF = 1;
    report.NADDBOT = nb;
    NNODE = Nb;
    // Nodes 2..N move up by nb places, from the top down so that nothing is
    // overwritten before it is moved.
    if (nb > 0) {
      for (std::int32_t k = NNODE; k >= nb + 2; --k) {
        dxi(k) = dxi(k - nb);
        e(k) = e(k - nb);
      }
    }
    for (std::int32_t j = 1; j <= nb; ++j) e(j + 1) = bottom.new_node(j);
    for (std::int32_t j = 1; j <= nb + 1; ++j) {
      dxi(j) = part_thickness(E0, z2 - z1, nb + 1, e(j), e(j + 1), HREF);
    }
  }

  if (top_fired) {
    report.ITOPREF = 1;
    report.NADDTOP = nt;
    NNODE = Nb + nt;
    const double eT = e(Nb);
    e(NNODE) = eT;
    for (std::int32_t i = 1; i <= nt; ++i) {
      const std::int32_t k = NNODE - i;
      e(k) = eT - ((eT - e(Nb - 1)) / (nt + 1)) * i;
      dxi(k) = part_thickness(E0, zN - zN1, nt + 1, e(k), e(k + 1), HREF);
    }
    dxi(Nb - 1) = part_thickness(E0, zN - zN1, nt + 1, e(Nb - 1), e(Nb), HREF);
  }

  // Elevations: the two ends, the new top nodes, the old interior nodes moved
  // up by nb places (from the top down), the new bottom nodes.
  z(NNODE) = zN;
  z(1) = z1;
  for (std::int32_t i = 1; i <= nt; ++i) z(NNODE - i) = zN - ((zN - zN1) / (nt + 1)) * i;
  if (nb > 0) {
    for (std::int32_t k = NNODE - nt - 1; k >= nb + 2; --k) z(k) = z(k - nb);
  }
  for (std::int32_t j = 1; j <= nb; ++j) z(j + 1) = ((z2 - z1) / (nb + 1)) * j + z1;

  // Surcharge plus the buoyant weight of the soil above, from the top down.
  sig(NNODE) = bc.LT;
  for (std::int32_t k = NNODE - 1; k >= 1; --k) {
    sig(k) = (z(k + 1) - z(k)) * ((soil.GS - 1.0) * soil.GW) /
                 (1.0 + (e(k + 1) + e(k)) * 0.5 * E0) +
             sig(k + 1);
  }
  sig(1) = sig(1) + bc.WADD;

  output::write_free(console, {kAddedAtTop, report.NADDTOP});
  output::write_free(console, {kAddedAtBottom, report.NADDBOT});
  output::write_free(console, {kTotalNodes, NNODE});
  return report;
}

}  // namespace slurox::solver
