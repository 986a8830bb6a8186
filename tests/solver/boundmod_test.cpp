#include "solver/boundmod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/one_based.h"
#include "material/constitutive.h"
#include "base/run_stop.h"
#include "solver/routine_stop.h"

namespace {

namespace mat = slurox::material;
using slurox::solver::RoutineStop;
using slurox::StopKind;
using slurox::solver::boundmod;
using slurox::kNodeCapacity;
using slurox::solver::RefinementReport;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string i12(std::int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%12d", n);
  return text;
}

// The three console lines of a call that does not stop.
std::string report_lines(std::int32_t top, std::int32_t bottom, std::int32_t total) {
  return " ADDITIONAL NODES ADDED AT TOP    = " + i12(top) + "\r\n" +
         " ADDITIONAL NODES ADDED AT BOTTOM = " + i12(bottom) + "\r\n" +
         " TOTAL NUMBER OF NODES\t    = " + i12(total) + "\r\n";
}

std::string capacity_lines() {
  return " INAPPROPRIATE COMBINATION OF BOUNDARY CONDITIONS" + std::string(13, ' ') +
         "AND MATERIAL PROPERTIES!\r\n" + " PLEASE ADJUST THE BOUNDARY CONDITION OR MODIFY THE" +
         std::string(11, ' ') + "MATRIAL PROPERTIES!\r\n";
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
  }
  return true;
}

class Boundmod : public testing::Test {
 protected:
  Boundmod() {
    soil.A1 = 5.0;
    soil.B1 = -0.2;
    soil.D = 4.0;
    soil.GS = 2.65;
    soil.GW = 9.81;
    soil.E0 = 6.0;
    soil.K0 = 1.0e-6;
    bc.top_code = 3;
    bc.bottom_code = 3;
    bc.LT = 1.5;
  }

  // A column of N nodes from elevation 0 to H, spaced unevenly so that a node
  // moved to a wrong place shows, with a different void ratio at every node
  // and thicknesses that match the heights. SIGEFF holds rubbish.
  void make_column(std::int32_t N, double H = 4.0) {
    NNODE = N;
    for (std::int32_t k = 1; k <= N; ++k) {
      const double r = static_cast<double>(k - 1) / (N - 1);
      z(k) = H * std::pow(r, 1.3);
      e(k) = 0.8 - 0.3 * r + 0.01 * std::sin(7.0 * k);
      sig(k) = -7.0;
    }
    for (std::int32_t k = 1; k <= N - 1; ++k) dxi(k) = thickness(z(k + 1) - z(k), e(k), e(k + 1));
  }

  // Thickness of an element of this height, and back: the height at E0 over
  // HREF at the mean void ratio of its two nodes.
  double thickness(double height, double e_lower, double e_upper) const {
    return height * (1.0 + soil.E0) / (1.0 + 0.5 * (e_lower + e_upper) * soil.E0) / HREF;
  }
  double height(std::int32_t element) const {
    return HREF * dxi(element) * (1.0 + 0.5 * (e(element) + e(element + 1)) * soil.E0) /
           (1.0 + soil.E0);
  }

  // The flux test of a boundary node: a tenth of the room above ME/E0 over
  // the gradient the flux condition imposes (negated at the top).
  double threshold(double eps, double V) const {
    const double S = mat::ev(eps, soil.E0, soil.A1, soil.B1);
    const double gradient = mat::m(V, eps, soil.GS, soil.D, soil.E0, soil.K0, S, soil.GW, HREF);
    return ((eps - ME / soil.E0) / 10.0) / gradient;
  }

  // The refinement and, as its caller writes them, its console records.
  RefinementReport run() {
    console.str("");
    const RefinementReport report =
        boundmod(bc, soil, HREF, ME, NNODE, ZNODE, ERATIO, DXI, SIGEFF);
    slurox::solver::write_node_counts(console, report, NNODE);
    return report;
  }

  double& z(std::int32_t k) { return ZNODE[static_cast<std::size_t>(k - 1)]; }
  double& e(std::int32_t k) { return ERATIO[static_cast<std::size_t>(k - 1)]; }
  double& dxi(std::int32_t k) { return DXI[static_cast<std::size_t>(k - 1)]; }
  double& sig(std::int32_t k) { return SIGEFF[static_cast<std::size_t>(k - 1)]; }
  double z(std::int32_t k) const { return ZNODE[static_cast<std::size_t>(k - 1)]; }
  double e(std::int32_t k) const { return ERATIO[static_cast<std::size_t>(k - 1)]; }
  double dxi(std::int32_t k) const { return DXI[static_cast<std::size_t>(k - 1)]; }

  mat::SoilConstants soil;
  slurox::solver::BoundaryConditions bc;
  double HREF = 10.0;
  double ME = 1.2;  // ME/E0 = 0.2
  std::int32_t NNODE = 0;
  std::vector<double> ZNODE = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> ERATIO = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> DXI = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> SIGEFF = std::vector<double>(kNodeCapacity, 0.0);
  std::ostringstream console;
};

struct SplitCase {
  double factor;        // thickness of the boundary element over the threshold
  std::int32_t added;   // integer part of the factor
};

// Impervious bottom (code 1, VB = 0) of a soil heavier than water above ME:
// the threshold is positive and the element is split into nb + 1 parts of
// equal height when it is thicker than the threshold.
TEST_F(Boundmod, BottomElementSplitsIntoEqualParts) {
  const SplitCase cases[] = {{2.0, 2}, {4.0, 4}, {2.5, 2}, {1.0 + 1e-12, 1}, {7.9, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    const std::int32_t N = 12;
    make_column(N);
    bc.bottom_code = 1;
    bc.VB = 0.0;
    const double t = threshold(e(2), 0.0);
    ASSERT_GT(t, 0.0);
    dxi(1) = c.factor * t;
    const std::vector<double> z_old = ZNODE, e_old = ERATIO, dxi_old = DXI;
    const std::int32_t nb = c.added;

    const RefinementReport report = run();

    EXPECT_EQ(report.IBOTREF, 1);
    EXPECT_EQ(report.NADDBOT, nb);
    EXPECT_EQ(report.ITOPREF, 0);
    EXPECT_EQ(report.NADDTOP, 0);
    ASSERT_EQ(NNODE, N + nb);
    EXPECT_EQ(console.str(), report_lines(0, nb, N + nb));

    const double z1 = z_old[0], z2 = z_old[1], e1 = e_old[0], e2 = e_old[1];
    EXPECT_EQ(z(1), z1);
    EXPECT_EQ(e(1), e1);
    double split_height = 0.0;
    for (std::int32_t j = 1; j <= nb + 1; ++j) {
      // Equal heights on a straight line of void ratios from node 1 to old node 2.
      EXPECT_NEAR(z(j + 1) - z(j), (z2 - z1) / (nb + 1), 1e-14) << j;
      EXPECT_NEAR(e(j + 1), e1 + (e2 - e1) * j / (nb + 1), 1e-14) << j;
      EXPECT_NEAR(height(j), (z2 - z1) / (nb + 1), 1e-14) << j;
      split_height += height(j);
    }
    EXPECT_NEAR(split_height, z2 - z1, 1e-14);
    // Old nodes 2..N moved up by nb places, unchanged.
    for (std::int32_t k = 2; k <= N; ++k) {
      EXPECT_EQ(z(k + nb), z_old[k - 1]) << k;
      EXPECT_EQ(e(k + nb), e_old[k - 1]) << k;
      if (k < N) {
        EXPECT_EQ(dxi(k + nb), dxi_old[k - 1]) << k;
      }
    }
  }
}

// The top element under an upward flow strong enough to make the gradient
// negative: the top threshold is positive, and the top node and its void ratio
// move to the new top node.
TEST_F(Boundmod, TopElementSplitsIntoEqualParts) {
  const SplitCase cases[] = {{2.0, 2}, {3.5, 3}, {1.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    const std::int32_t N = 9;
    make_column(N);
    bc.top_code = 1;
    bc.VT = 1.0e-6;
    const double t = -threshold(e(N), bc.VT);
    ASSERT_GT(t, 0.0);
    dxi(N - 1) = c.factor * t;
    const std::vector<double> z_old = ZNODE, e_old = ERATIO, dxi_old = DXI;
    const std::int32_t nt = c.added;

    const RefinementReport report = run();

    EXPECT_EQ(report.ITOPREF, nt > 0 ? 1 : 0);
    EXPECT_EQ(report.NADDTOP, nt);
    EXPECT_EQ(report.IBOTREF, 0);
    ASSERT_EQ(NNODE, N + nt);
    EXPECT_EQ(console.str(), report_lines(nt, 0, N + nt));
    if (nt == 0) {
      EXPECT_TRUE(same_bits(DXI, dxi_old));  // exactly the threshold: nothing done
      continue;
    }
    const double zN1 = z_old[N - 2], zN = z_old[N - 1], eN1 = e_old[N - 2], eN = e_old[N - 1];
    EXPECT_EQ(z(NNODE), zN);
    EXPECT_EQ(e(NNODE), eN);
    for (std::int32_t k = 1; k <= N - 1; ++k) {
      EXPECT_EQ(z(k), z_old[k - 1]) << k;
      EXPECT_EQ(e(k), e_old[k - 1]) << k;
      if (k < N - 1) {
        EXPECT_EQ(dxi(k), dxi_old[k - 1]) << k;
      }
    }
    for (std::int32_t i = 0; i <= nt; ++i) {
      const std::int32_t k = N - 1 + i;  // element k of the split
      EXPECT_NEAR(z(k + 1) - z(k), (zN - zN1) / (nt + 1), 1e-14) << k;
      EXPECT_NEAR(height(k), (zN - zN1) / (nt + 1), 1e-14) << k;
      EXPECT_NEAR(e(k + 1), eN1 + (eN - eN1) * (i + 1) / (nt + 1), 1e-14) << k;
    }
  }
}

// A test that fires on a negative threshold has a negative quotient: the flag
// is set, no node is added, and the boundary element gets its thickness from
// its height. Top code 1 with VT = 0 is the flux top the run passes.
TEST_F(Boundmod, NegativeQuotientFlagsTheBoundaryAndAddsNothing) {
  const std::int32_t N = 10;
  for (const bool at_top : {true, false}) {
    SCOPED_TRACE(at_top ? "top" : "bottom");
    make_column(N);
    bc.top_code = 3;
    bc.bottom_code = 3;
    if (at_top) {
      bc.top_code = 1;
      bc.VT = 0.0;
    } else {
      bc.bottom_code = 1;
      bc.VB = 0.0;
      e(2) = 0.15;  // below ME/E0
    }
    const std::int32_t element = at_top ? N - 1 : 1;
    ASSERT_LT(at_top ? -threshold(e(N), 0.0) : threshold(e(2), 0.0), 0.0);
    dxi(element) = 0.5;  // not the thickness of its height
    const std::vector<double> z_old = ZNODE, e_old = ERATIO;

    const RefinementReport report = run();

    EXPECT_EQ(report.ITOPREF, at_top ? 1 : 0);
    EXPECT_EQ(report.IBOTREF, at_top ? 0 : 1);
    EXPECT_EQ(report.NADDTOP, 0);
    EXPECT_EQ(report.NADDBOT, 0);
    EXPECT_EQ(NNODE, N);
    EXPECT_TRUE(same_bits(ZNODE, z_old));
    EXPECT_TRUE(same_bits(ERATIO, e_old));
    EXPECT_DOUBLE_EQ(dxi(element), thickness(z(element + 1) - z(element), e(element),
                                             e(element + 1)));
    EXPECT_EQ(console.str(), report_lines(0, 0, N));
  }
}

// Bottom and top refined in one call: the top test reads the column as the
// bottom split left it.
TEST_F(Boundmod, BottomThenTopInOneCall) {
  const std::int32_t N = 8;
  make_column(N);
  bc.bottom_code = 1;
  bc.VB = 0.0;
  bc.top_code = 1;
  bc.VT = 1.0e-6;
  dxi(1) = 2.0 * threshold(e(2), 0.0);
  dxi(N - 1) = 1.5 * -threshold(e(N), bc.VT);
  const std::vector<double> z_old = ZNODE, e_old = ERATIO, dxi_old = DXI;

  const RefinementReport report = run();

  EXPECT_EQ(report.IBOTREF, 1);
  EXPECT_EQ(report.NADDBOT, 2);
  EXPECT_EQ(report.ITOPREF, 1);
  EXPECT_EQ(report.NADDTOP, 1);
  ASSERT_EQ(NNODE, N + 3);
  EXPECT_EQ(console.str(), report_lines(1, 2, N + 3));
  // Nodes 1, two new, old 2..N-1, one new, old N on top.
  const auto old_z = [&](std::int32_t k) { return z_old[static_cast<std::size_t>(k - 1)]; };
  const auto old_e = [&](std::int32_t k) { return e_old[static_cast<std::size_t>(k - 1)]; };
  const auto thirds = [](double lower, double upper, double j) {
    return lower + j * (upper - lower) / 3.0;
  };
  const std::vector<double> z_expected = {
      old_z(1), thirds(old_z(1), old_z(2), 1.0), thirds(old_z(1), old_z(2), 2.0),
      old_z(2), old_z(3), old_z(4), old_z(5), old_z(6), old_z(7),
      0.5 * (old_z(7) + old_z(8)), old_z(8)};
  const std::vector<double> e_expected = {
      old_e(1), thirds(old_e(1), old_e(2), 1.0), thirds(old_e(1), old_e(2), 2.0),
      old_e(2), old_e(3), old_e(4), old_e(5), old_e(6), old_e(7),
      0.5 * (old_e(7) + old_e(8)), old_e(8)};
  for (std::int32_t k = 1; k <= NNODE; ++k) {
    EXPECT_NEAR(z(k), z_expected[static_cast<std::size_t>(k - 1)], 1e-14) << k;
    EXPECT_NEAR(e(k), e_expected[static_cast<std::size_t>(k - 1)], 1e-14) << k;
  }
  for (std::int32_t k = 1; k <= NNODE - 1; ++k) {
    EXPECT_NEAR(height(k), z(k + 1) - z(k), 1e-14) << k;
  }
  for (std::int32_t k = 2; k <= N - 2; ++k) EXPECT_EQ(dxi(k + 2), dxi_old[k - 1]) << k;
}

// In a column of one element the top test reads the top part of the bottom
// split, not the old element.
TEST_F(Boundmod, OneElementColumnTopTestReadsTheBottomSplit) {
  bc.bottom_code = 1;
  bc.top_code = 1;
  bc.VT = 1.0e-6;
  NNODE = 2;
  e(1) = 0.9;
  e(2) = 0.7;
  const double t_top = -threshold(e(2), bc.VT);
  const double e3 = e(1) + 2.0 * (e(2) - e(1)) / 3.0;  // new node 3 of the split
  // The top third of the element is 1.5 times the top threshold thick.
  const double part_height = 1.5 * t_top / thickness(1.0, e3, e(2));
  z(1) = 0.25;
  z(2) = z(1) + 3.0 * part_height;
  dxi(1) = 2.0 * threshold(e(2), 0.0);
  ASSERT_NE(static_cast<int>(dxi(1) / t_top), 1);

  const RefinementReport report = run();

  EXPECT_EQ(report.NADDBOT, 2);
  EXPECT_EQ(report.NADDTOP, 1);
  ASSERT_EQ(NNODE, 5);
  EXPECT_NEAR(e(4), 0.5 * (e3 + 0.7), 1e-14);
  EXPECT_EQ(e(5), 0.7);
}

// Codes other than 1, the threshold itself and values that are not numbers
// refine nothing; the nodes keep their places and the report says 0, 0, N.
TEST_F(Boundmod, NoRefinementLeavesTheColumn) {
  struct Case {
    const char* name;
    std::int32_t top_code;
    std::int32_t bottom_code;
    double bottom_factor;  // DXI(1) over the bottom threshold (NaN: DXI(1) = NaN)
    bool nan_void_ratio;   // ERATIO(2) = NaN
  };
  const Case cases[] = {
      {"bottom code 0", 3, 0, 5.0, false},   {"bottom code 2", 3, 2, 5.0, false},
      {"bottom code 3", 3, 3, 5.0, false},   {"top code 0", 0, 3, 5.0, false},
      {"top code 2", 2, 3, 5.0, false},      {"exactly the threshold", 3, 1, 1.0, false},
      {"thickness NaN", 3, 1, kNaN, false},  {"void ratio NaN", 3, 1, 5.0, true},
  };
  const std::int32_t N = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_column(N);
    bc.top_code = c.top_code;
    bc.bottom_code = c.bottom_code;
    bc.VB = 0.0;
    bc.VT = 0.0;
    // A steep element at both ends: only the codes keep them whole.
    dxi(1) = std::isnan(c.bottom_factor) ? kNaN : c.bottom_factor * threshold(e(2), 0.0);
    dxi(N - 1) = 5.0 * std::fabs(threshold(e(N), 0.0));
    if (c.nan_void_ratio) e(2) = kNaN;
    const std::vector<double> z_old = ZNODE, e_old = ERATIO, dxi_old = DXI;

    const RefinementReport report = run();

    EXPECT_EQ(report.ITOPREF, 0);
    EXPECT_EQ(report.IBOTREF, 0);
    EXPECT_EQ(report.NADDTOP, 0);
    EXPECT_EQ(report.NADDBOT, 0);
    EXPECT_EQ(NNODE, N);
    EXPECT_TRUE(same_bits(ZNODE, z_old));
    EXPECT_TRUE(same_bits(ERATIO, e_old));
    EXPECT_TRUE(same_bits(DXI, dxi_old));
    EXPECT_EQ(sig(N), bc.LT);
    EXPECT_EQ(console.str(), report_lines(0, 0, N));
  }
}

// Up to the node capacity a refinement is accepted; past it, whatever the
// size of the quotient, the two messages are written, the run stops as a
// numerical failure and the column is as it came, even when the bottom split
// alone would have fitted.
TEST_F(Boundmod, NodeCapacity) {
  struct Case {
    const char* name;
    std::int32_t N;
    double bottom_factor;  // 0: no bottom refinement
    double top_factor;     // 0: no top refinement
    std::int32_t total;    // nodes after the call; 0: the run stops
  };
  const double kInf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"bottom to the capacity", 501, 19499.5, 0.0, 20000},
      {"top to the capacity", 501, 0.0, 19499.5, 20000},
      {"both to the capacity", 501, 9000.5, 10499.5, 20000},
      {"bottom one past", 501, 19500.5, 0.0, 0},
      {"top one past", 501, 0.0, 19500.5, 0},
      {"top past after a bottom that fits", 501, 9000.5, 10500.5, 0},
      {"huge quotient", 501, 1.0e300, 0.0, 0},
      {"infinite quotient", 501, kInf, 0.0, 0},
      {"past the capacity on entry", kNodeCapacity + 1, 0.0, 0.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_column(std::min(c.N, kNodeCapacity));
    NNODE = c.N;
    bc.top_code = 3;
    bc.bottom_code = 3;
    if (c.bottom_factor != 0.0) {
      bc.bottom_code = 1;
      dxi(1) = c.bottom_factor * threshold(e(2), 0.0);
    }
    if (c.top_factor != 0.0) {
      bc.top_code = 1;
      bc.VT = 1.0e-6;
      dxi(c.N - 1) = c.top_factor * -threshold(e(c.N), bc.VT);
    }
    const std::vector<double> z_old = ZNODE, e_old = ERATIO, dxi_old = DXI, sig_old = SIGEFF;

    if (c.total > 0) {
      const RefinementReport report = run();
      EXPECT_EQ(NNODE, c.total);
      EXPECT_EQ(report.NADDBOT + report.NADDTOP + c.N, c.total);
      EXPECT_EQ(z(1), z_old[0]);
      EXPECT_EQ(z(NNODE), z_old[static_cast<std::size_t>(c.N - 1)]);
      EXPECT_EQ(sig(NNODE), bc.LT);
      EXPECT_EQ(console.str(), report_lines(report.NADDTOP, report.NADDBOT, c.total));
      continue;
    }
    try {
      run();
      ADD_FAILURE() << "no stop";
    } catch (const RoutineStop& stop) {
      EXPECT_EQ(stop.kind(), StopKind::NumericalFailure);
      EXPECT_EQ(stop.status(), 3);
      EXPECT_EQ(stop.console_records(), capacity_lines());
    }
    EXPECT_EQ(console.str(), "");
    EXPECT_EQ(NNODE, c.N);
    EXPECT_TRUE(same_bits(ZNODE, z_old));
    EXPECT_TRUE(same_bits(ERATIO, e_old));
    EXPECT_TRUE(same_bits(DXI, dxi_old));
    EXPECT_TRUE(same_bits(SIGEFF, sig_old));
  }
}

// Effective stress under hydrostatic pore pressure from the top down: the
// surcharge plus the buoyant weight of the soil above, and the stress added
// at the base on node 1 alone.
TEST_F(Boundmod, EffectiveStressFromTheTopDown) {
  const std::int32_t N = 201;
  bc.WADD = 0.75;
  // Weightless in water: the surcharge everywhere.
  make_column(N);
  soil.GS = 1.0;
  run();
  for (std::int32_t k = 2; k <= N; ++k) EXPECT_EQ(sig(k), bc.LT) << k;
  EXPECT_EQ(sig(1), bc.LT + bc.WADD);

  // A uniform void ratio: the buoyant unit weight (GS - 1) GW / (1 + e) times
  // the depth below the top.
  soil.GS = 2.65;
  make_column(N, 6.0);
  const double eps = 0.55;
  for (std::int32_t k = 1; k <= N; ++k) e(k) = eps;
  run();
  const double unit_weight = (soil.GS - 1.0) * soil.GW / (1.0 + eps * soil.E0);
  for (std::int32_t k = 2; k <= N; ++k) {
    EXPECT_NEAR(sig(k), bc.LT + unit_weight * (z(N) - z(k)), 1e-12) << k;
  }
  EXPECT_NEAR(sig(1), bc.LT + unit_weight * (z(N) - z(1)) + bc.WADD, 1e-12);
}

TEST_F(Boundmod, RefusesAColumnWithoutAnElementAndShortArrays) {
  make_column(5);
  NNODE = 1;
  EXPECT_THROW(run(), std::invalid_argument);
  NNODE = 5;
  std::vector<double> short_array(4);  // fewer entries than the column's five nodes
  EXPECT_THROW(boundmod(bc, soil, HREF, ME, NNODE, ZNODE, short_array, DXI, SIGEFF),
               std::invalid_argument);
}

}  // namespace
