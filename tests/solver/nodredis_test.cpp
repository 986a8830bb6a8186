#include "solver/nodredis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using slurox::kNodeCapacity;
using slurox::solver::nodredis;
using slurox::solver::NodredisScratch;

class Nodredis : public testing::Test {
 protected:
  void run(std::int32_t NBASE = 51) {
    nodredis(NBASE, ERATIO, ZNODE, NNODE, E0, ZBOT, DXI, H0, *scratch);
  }
  double& z(std::int32_t k) { return ZNODE[static_cast<std::size_t>(k - 1)]; }
  double& e(std::int32_t k) { return ERATIO[static_cast<std::size_t>(k - 1)]; }
  double& dxi(std::int32_t k) { return DXI[static_cast<std::size_t>(k - 1)]; }

  double E0 = 6.0;
  double ZBOT = 0.0;
  double H0 = 8.0;
  std::int32_t NNODE = 0;
  std::vector<double> ZNODE = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> ERATIO = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> DXI = std::vector<double>(kNodeCapacity, -1.0);
  std::unique_ptr<NodredisScratch> scratch = std::make_unique<NodredisScratch>();
};

// An old column, unevenly spaced and with a void ratio linear in elevation,
// comes back as 501 nodes in 500 equal steps from ZBOT to the old top; linear
// interpolation keeps the line, and each thickness is the step at E0 at its
// mean void ratio, over H0. The top and bottom nodes keep their void ratios.
TEST_F(Nodredis, BackToTheBaseGridOnALinearProfile) {
  for (const std::int32_t N : {503, 2, 20000}) {
    SCOPED_TRACE(N);
    ZBOT = 2.5;
    const double top = 12.5, a = 0.9, b = -0.03;  // eps(z) = a + b z
    NNODE = N;
    for (std::int32_t k = 1; k <= N; ++k) {
      z(k) = ZBOT + (top - ZBOT) * std::pow(static_cast<double>(k - 1) / (N - 1), 1.4);
      e(k) = a + b * z(k);
    }
    const double e_bottom = e(1), e_top = e(N);
    std::fill(DXI.begin(), DXI.end(), -1.0);

    run();

    ASSERT_EQ(NNODE, 501);
    const double DZ = (top - ZBOT) / 500.0;
    EXPECT_EQ(z(1), ZBOT);
    EXPECT_EQ(z(501), top);
    EXPECT_EQ(e(1), e_bottom);
    EXPECT_EQ(e(501), e_top);
    EXPECT_EQ(dxi(501), 0.0);
    for (std::int32_t k = 1; k <= 501; ++k) {
      EXPECT_NEAR(z(k), ZBOT + DZ * (k - 1), 1e-12) << k;
      EXPECT_LE(z(k), top) << k;
      EXPECT_NEAR(e(k), a + b * z(k), 1e-13) << k;
    }
    for (std::int32_t k = 1; k <= 500; ++k) {
      const double mean = a + b * (ZBOT + DZ * (k - 0.5));
      EXPECT_NEAR(dxi(k), DZ * (1.0 + E0) / (1.0 + mean * E0) / H0, 1e-14) << k;
    }
  }
}

// A uniform void ratio: every thickness is DZ (1 + E0) / (1 + e) / H0, on the
// base grid and on grids of other base counts.
TEST_F(Nodredis, UniformVoidRatioClosedForm) {
  const double eps = 0.45, top = 9.0;
  for (const std::int32_t NBASE : {51, 2, 2000}) {
    SCOPED_TRACE(NBASE);
    NNODE = 777;
    for (std::int32_t k = 1; k <= NNODE; ++k) {
      z(k) = top * (k - 1) / (NNODE - 1.0);
      e(k) = eps;
    }
    const std::int32_t NE = 10 * NBASE - 10;
    run(NBASE);
    ASSERT_EQ(NNODE, NE + 1);
    const double expected = (top / NE) * (1.0 + E0) / (1.0 + eps * E0) / H0;
    for (std::int32_t k = 1; k <= NE; ++k) {
      EXPECT_DOUBLE_EQ(e(k), eps) << k;
      EXPECT_NEAR(dxi(k), expected, 1e-15) << k;
    }
    EXPECT_EQ(dxi(NE + 1), 0.0);
  }
}

// A new node that falls exactly on an old node takes that node's void ratio:
// old nodes every half step, new nodes on every other one.
TEST_F(Nodredis, NewNodeOnAnOldNodeTakesItsVoidRatio) {
  NNODE = 1001;
  for (std::int32_t k = 1; k <= NNODE; ++k) {
    z(k) = 0.5 * (k - 1);
    e(k) = 0.5 + 0.3 * std::sin(0.37 * k);
  }
  const std::vector<double> e_old = ERATIO;
  run();
  ASSERT_EQ(NNODE, 501);
  for (std::int32_t k = 1; k <= 501; ++k) {
    EXPECT_EQ(z(k), k - 1.0) << k;
    EXPECT_EQ(e(k), e_old[static_cast<std::size_t>(2 * k - 2)]) << k;
  }
}

// The old element of a new node is found from node 2 up for every node, so
// that it is the lowest old element reaching the new elevation even where the
// new elevations fall (a top below ZBOT) and the old ones do not rise.
TEST_F(Nodredis, LowestOldElementReachingTheNodeForEveryNode) {
  NNODE = 4;
  const double zs[] = {0.0, 5.0, 9.0, 3.0};
  const double es[] = {0.9, 0.7, 0.5, 0.3};
  for (std::int32_t k = 1; k <= 4; ++k) {
    z(k) = zs[k - 1];
    e(k) = es[k - 1];
  }
  ZBOT = 7.0;
  run(2);  // 11 nodes, DZ = (3 - 7)/10
  ASSERT_EQ(NNODE, 11);
  const double DZ = (3.0 - 7.0) / 10.0;
  double zr = ZBOT;
  for (std::int32_t k = 2; k <= 10; ++k) {
    zr = zr + DZ;
    EXPECT_EQ(z(k), zr) << k;
    if (zr > 5.0) {  // old node 3 (9.0) is the first at or above
      EXPECT_DOUBLE_EQ(e(k), ((9.0 - zr) * 0.7 + (zr - 5.0) * 0.5) / 4.0) << k;
    } else {  // old node 2 (5.0) is
      EXPECT_DOUBLE_EQ(e(k), ((5.0 - zr) * 0.9 + (zr - 0.0) * 0.7) / 5.0) << k;
    }
  }
  EXPECT_EQ(z(11), 3.0);
  EXPECT_EQ(e(11), 0.3);
}

TEST_F(Nodredis, CountsOutsideTheArraysAreRefused) {
  NNODE = 503;
  for (std::int32_t NBASE : {1, 0, 2001}) EXPECT_THROW(run(NBASE), std::invalid_argument) << NBASE;
  for (std::int32_t N : {1, 0, kNodeCapacity + 1}) {
    NNODE = N;
    EXPECT_THROW(run(), std::invalid_argument) << N;
  }
  NNODE = 503;
  std::vector<double> short_array(502);
  EXPECT_THROW(nodredis(51, short_array, ZNODE, NNODE, E0, ZBOT, DXI, H0, *scratch),
               std::invalid_argument);
  EXPECT_EQ(NNODE, 503);
}

}  // namespace
