#include "solver/boundmod.h"

#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "base/one_based.h"
#include "material/constitutive.h"
#include "output/record_writer.h"
#include "base/run_stop.h"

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

void require_room(std::int32_t nodes, std::initializer_list<std::span<double>> arrays) {
  for (std::span<double> array : arrays) {
    if (array.size() < static_cast<std::size_t>(nodes)) {
      throw std::invalid_argument("boundmod: node arrays need room for the refined column");
    }
  }
}

// The column's node arrays, numbered from the bottom.
struct Column {
  OneBased<double> z, e, dxi, sig;
};

// What the two tests read: the void ratios and the thicknesses.
struct TestedColumn {
  OneBased<const double> e, dxi;
};

// The elevations of the two end elements as the column came: every
// elevation is placed from them once the nodes are in their new places.
struct EndElevations {
  double z1, z2, zN1, zN;
};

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

// What the test of one boundary decided: whether it fired, and the nodes its
// split adds (none when it did not fire, and possibly none when it did).
struct SideTest {
  bool fired = false;
  std::int32_t added = 0;
};

// The test fires when the boundary element is thicker than its threshold.
SideTest side_test(double thickness, double threshold) {
  if (!(thickness > threshold)) return {};
  return {true, added_nodes(thickness / threshold)};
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

// The bottom test, under the velocity VB, reads node 2, the node above the
// boundary node.
SideTest bottom_test(const BoundaryConditions& bc, const material::SoilConstants& soil,
                     double HREF, double ME, const TestedColumn& col) {
  if (bc.bottom_code != 1) return {};
  return side_test(col.dxi(1), flux_threshold(col.e(2), bc.VB, soil, HREF, ME));
}

// The top test, under the velocity VT, reads the column as the bottom split
// leaves it: the top node keeps its void ratio, and the element below it is
// the old one moved up, except in a column of one element, where it is the
// top part of the bottom split. The threshold takes the opposite sign, so
// that it is positive where the void ratio falls toward the surface.
SideTest top_test(const BoundaryConditions& bc, const material::SoilConstants& soil, double HREF,
                  double ME, const TestedColumn& col, std::int32_t N, const SideTest& bottom,
                  const BottomSplit& split, const EndElevations& ends) {
  if (bc.top_code != 1) return {};
  const double e_top = col.e(N);
  double dxi_top = col.dxi(N - 1);
  if (N == 2 && bottom.fired) {
    const std::int32_t nb = split.nb;
    dxi_top = part_thickness(soil.E0, ends.z2 - ends.z1, nb + 1, split.node(nb + 1),
                             split.node(nb + 2), HREF);
  }
  return side_test(dxi_top, -flux_threshold(e_top, bc.VT, soil, HREF, ME));
}

// Nodes 2..N move up by nb places, from the top down so that nothing is
// overwritten before it is moved; the new nodes take their void ratios from
// the split and the nb + 1 parts their thicknesses. NNODE is the refined
// count N + nb.
void split_bottom_element(const Column& col, std::int32_t NNODE, const BottomSplit& split,
                          const EndElevations& ends, double E0, double HREF) {
  const std::int32_t nb = split.nb;
  if (nb > 0) {
    for (std::int32_t k = NNODE; k >= nb + 2; --k) {
      col.dxi(k) = col.dxi(k - nb);
      col.e(k) = col.e(k - nb);
    }
  }
  for (std::int32_t j = 1; j <= nb; ++j) col.e(j + 1) = split.new_node(j);
  for (std::int32_t j = 1; j <= nb + 1; ++j) {
    col.dxi(j) = part_thickness(E0, ends.z2 - ends.z1, nb + 1, col.e(j), col.e(j + 1), HREF);
  }
}

// The top element, between nodes Nb - 1 and Nb, split into nt + 1 equal
// parts: the top void ratio moves to the new top node NNODE = Nb + nt, the
// new nodes lie on the straight line down to node Nb - 1 (which keeps its
// value), and every part takes its thickness.
void split_top_element(const Column& col, std::int32_t Nb, std::int32_t nt,
                       const EndElevations& ends, double E0, double HREF) {
  const std::int32_t NNODE = Nb + nt;
  const double eT = col.e(Nb);
  col.e(NNODE) = eT;
  for (std::int32_t i = 1; i <= nt; ++i) {
    const std::int32_t k = NNODE - i;
    col.e(k) = eT - ((eT - col.e(Nb - 1)) / (nt + 1)) * i;
    col.dxi(k) = part_thickness(E0, ends.zN - ends.zN1, nt + 1, col.e(k), col.e(k + 1), HREF);
  }
  col.dxi(Nb - 1) =
      part_thickness(E0, ends.zN - ends.zN1, nt + 1, col.e(Nb - 1), col.e(Nb), HREF);
}

// Elevations: the two ends, the new top nodes, the old interior nodes moved
// up by nb places (from the top down), the new bottom nodes.
void place_elevations(const Column& col, std::int32_t NNODE, std::int32_t nb, std::int32_t nt,
                      const EndElevations& ends) {
  const auto [z1, z2, zN1, zN] = ends;
  col.z(NNODE) = zN;
  col.z(1) = z1;
  for (std::int32_t i = 1; i <= nt; ++i) col.z(NNODE - i) = zN - ((zN - zN1) / (nt + 1)) * i;
  if (nb > 0) {
    for (std::int32_t k = NNODE - nt - 1; k >= nb + 2; --k) col.z(k) = col.z(k - nb);
  }
  for (std::int32_t j = 1; j <= nb; ++j) col.z(j + 1) = ((z2 - z1) / (nb + 1)) * j + z1;
}

// Surcharge plus the buoyant weight of the soil above, from the top down.
void hydrostatic_effective_stress(const Column& col, std::int32_t NNODE,
                                  const BoundaryConditions& bc,
                                  const material::SoilConstants& soil) {
  col.sig(NNODE) = bc.LT;
  for (std::int32_t k = NNODE - 1; k >= 1; --k) {
    col.sig(k) = (col.z(k + 1) - col.z(k)) * ((soil.GS - 1.0) * soil.GW) /
                     (1.0 + (col.e(k + 1) + col.e(k)) * 0.5 * soil.E0) +
                 col.sig(k + 1);
  }
  col.sig(1) = col.sig(1) + bc.WADD;
}

void write_node_counts(std::ostream& console, const RefinementReport& report,
                       std::int32_t NNODE) {
  output::write_free(console, {kAddedAtTop, report.NADDTOP});
  output::write_free(console, {kAddedAtBottom, report.NADDBOT});
  output::write_free(console, {kTotalNodes, NNODE});
}

// Both tests, decided on the column as it came.
struct Refinement {
  SideTest bottom, top;
  BottomSplit split{0, 0.0, 0.0};
  std::int32_t nodes() const { return bottom.added + top.added; }
};

Refinement plan(const BoundaryConditions& bc, const material::SoilConstants& soil, double HREF,
                double ME, std::int32_t N, const TestedColumn& col, const EndElevations& ends) {
  Refinement r;
  r.bottom = bottom_test(bc, soil, HREF, ME, col);
  r.split = BottomSplit{r.bottom.added, col.e(1), col.e(2)};
  r.top = top_test(bc, soil, HREF, ME, col, N, r.bottom, r.split, ends);
  return r;
}

void require_column(std::int32_t N) {
  if (N < 2) throw std::invalid_argument("boundmod: a column needs at least two nodes");
}

}  // namespace

std::int32_t refined_node_count(const BoundaryConditions& bc,
                                const material::SoilConstants& soil, double HREF, double ME,
                                std::int32_t NNODE, std::span<const double> ZNODE,
                                std::span<const double> ERATIO, std::span<const double> DXI) {
  const std::int32_t N = NNODE;
  if (N > kNodeCapacity) return N;  // boundmod fails it before reading anything
  require_column(N);
  for (std::span<const double> array : {ZNODE, ERATIO, DXI}) {
    if (array.size() < static_cast<std::size_t>(N)) {
      throw std::invalid_argument("refined_node_count: node arrays shorter than the column");
    }
  }
  const OneBased z(ZNODE);
  const EndElevations ends{z(1), z(2), z(N - 1), z(N)};
  return N + plan(bc, soil, HREF, ME, N, {OneBased(ERATIO), OneBased(DXI)}, ends).nodes();
}

RefinementReport boundmod(const BoundaryConditions& bc, const material::SoilConstants& soil,
                          double HREF, double ME, std::int32_t& NNODE,
                          std::span<double> ZNODE, std::span<double> ERATIO,
                          std::span<double> DXI, std::span<double> SIGEFF,
                          std::ostream& console) {
  const std::int32_t N = NNODE;
  // Refinement only adds nodes: a column already past the capacity fails
  // whatever the tests give, so it fails before anything past the arrays is read.
  if (N > kNodeCapacity) capacity_failure(console);
  require_column(N);
  require_room(N, {ZNODE, ERATIO, DXI, SIGEFF});
  const Column col{OneBased(ZNODE), OneBased(ERATIO), OneBased(DXI), OneBased(SIGEFF)};
  const EndElevations ends{col.z(1), col.z(2), col.z(N - 1), col.z(N)};

  // Both tests are decided before any array is changed, so that a refinement
  // past the capacity leaves the column as it came.
  const TestedColumn tested{OneBased(std::span<const double>(ERATIO)),
                            OneBased(std::span<const double>(DXI))};
  const Refinement r = plan(bc, soil, HREF, ME, N, tested, ends);
  const SideTest& bottom = r.bottom;
  const SideTest& top = r.top;
  const BottomSplit& split = r.split;
  const std::int32_t nb = bottom.added;
  const std::int32_t nt = top.added;
  const std::int32_t Nb = N + nb;
  // One test covers both sides: nt >= 0, so a bottom past the capacity fails here too.
  if (Nb + nt > kNodeCapacity) capacity_failure(console);
  require_room(Nb + nt, {ZNODE, ERATIO, DXI, SIGEFF});

  RefinementReport report;
  if (bottom.fired) {
    report.IBOTREF = 1;
    report.NADDBOT = nb;
    NNODE = Nb;
    split_bottom_element(col, NNODE, split, ends, soil.E0, HREF);
  }
  if (top.fired) {
    report.ITOPREF = 1;
    report.NADDTOP = nt;
    NNODE = Nb + nt;
    split_top_element(col, Nb, nt, ends, soil.E0, HREF);
  }
  place_elevations(col, NNODE, nb, nt, ends);
  hydrostatic_effective_stress(col, NNODE, bc, soil);
  write_node_counts(console, report, NNODE);
  return report;
}

}  // namespace slurox::solver
