#include "solver/nodint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using slurox::solver::InterpolatedColumn;
using slurox::kNodeCapacity;
using slurox::solver::nodint;
using slurox::solver::NodintScratch;

constexpr double kSentinel = -123.25;

class Nodint : public testing::Test {
 protected:
  InterpolatedColumn run(std::int32_t N, std::int32_t ND) {
    return nodint(E0, ERATIO, DXI, N, ZNODE, ND, *scratch);
  }
  double z(std::int32_t k) const { return ZNODE[static_cast<std::size_t>(k - 1)]; }
  double e(std::int32_t k) const { return ERATIO[static_cast<std::size_t>(k - 1)]; }
  double dxi(std::int32_t k) const { return DXI[static_cast<std::size_t>(k - 1)]; }

  double E0 = 6.0;
  std::vector<double> ZNODE = std::vector<double>(kNodeCapacity, kSentinel);
  std::vector<double> ERATIO = std::vector<double>(kNodeCapacity, kSentinel);
  std::vector<double> DXI = std::vector<double>(kNodeCapacity, kSentinel);
  std::unique_ptr<NodintScratch> scratch = std::make_unique<NodintScratch>();
};

// A void ratio linear in the solids coordinate s, e(s) = ea + k (s - z0), has
// the elevation z(s) = z0 + (1 + ea)(s - z0) + k (s - z0)^2 / 2. Given points
// anywhere on that profile, the nodes spaced evenly in s lie on it too, and
// every element holds the same solids: a closed form for any ND and N.
TEST_F(Nodint, NodesOnAProfileLinearInTheSolidsCoordinate) {
  struct Case {
    std::int32_t ND;
    std::int32_t N;
    double slope;  // k
  };
  const Case cases[] = {
      {2, 501, 0.0},         // two pairs of the same void ratio
      {2, 501, -0.5},        {7, 501, -0.5},      // fewer pairs than nodes
      {2000, 501, -0.5},     // more pairs than nodes
      {501, 501, 0.3},       {3, 3, -0.5},
      {20000, 20000, -0.5},  {20000, 3, 0.3},     {3, 20000, -0.5},
  };
  const double z0 = 1.25, S = 3.0, ea = 2.8;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ND=" << c.ND << " N=" << c.N << " k=" << c.slope);
    std::fill(ZNODE.begin(), ZNODE.end(), kSentinel);
    std::fill(ERATIO.begin(), ERATIO.end(), kSentinel);
    std::fill(DXI.begin(), DXI.end(), kSentinel);
    const auto void_ratio = [&](double s) { return ea + c.slope * (s - z0); };
    const auto elevation = [&](double s) {
      return z0 + (1.0 + ea) * (s - z0) + c.slope * (s - z0) * (s - z0) / 2.0;
    };
    for (std::int32_t j = 1; j <= c.ND; ++j) {
      const double s = z0 + S * std::pow(static_cast<double>(j - 1) / (c.ND - 1), 1.5);
      ZNODE[static_cast<std::size_t>(j - 1)] = elevation(s);
      ERATIO[static_cast<std::size_t>(j - 1)] = void_ratio(s);
    }
    const std::vector<double> z_given = ZNODE, e_given = ERATIO;
    const double z_top = z_given[static_cast<std::size_t>(c.ND - 1)];
    const double e_top = e_given[static_cast<std::size_t>(c.ND - 1)];

    const InterpolatedColumn column = run(c.N, c.ND);

    EXPECT_EQ(column.ZBOT, z0);
    EXPECT_NEAR(column.H0, (1.0 + E0) * S, 1e-11);
    EXPECT_EQ(z(1), z0);
    EXPECT_EQ(z(c.N), z_top);  // exactly the given top, whatever the summed heights
    EXPECT_EQ(e(1), ea / E0);
    EXPECT_EQ(e(c.N), e_top / E0);
    const double solids = S / (c.N - 1);
    for (std::int32_t i = 1; i <= c.N; ++i) {
      const double s = z0 + solids * (i - 1);
      ASSERT_NEAR(z(i), elevation(s), 1e-11) << i;
      ASSERT_NEAR(e(i) * E0, void_ratio(s), 1e-11) << i;
      if (i < c.N) {
        ASSERT_NEAR(dxi(i), (1.0 + E0) * solids, 1e-11) << i;
      }
    }
    // Past N the arrays keep what they held: the given pairs, then the rest.
    for (std::int32_t k = c.N + 1; k <= kNodeCapacity; ++k) {
      ASSERT_EQ(z(k), z_given[static_cast<std::size_t>(k - 1)]) << k;
      ASSERT_EQ(e(k), e_given[static_cast<std::size_t>(k - 1)]) << k;
    }
    EXPECT_EQ(dxi(c.N), kSentinel);
  }
}

// A profile with steps: every given pair enters through the solids
// coordinate, so the height at E0 of the column is that of the pairs and every
// element holds the same solids; the node void ratios match the element
// heights below the two top elements, which share theirs.
TEST_F(Nodint, PreservesHeightAtE0AndEqualSolidsOfAnyProfile) {
  const std::int32_t ND = 1200, N = 501;
  const auto at = [](std::int32_t j) { return static_cast<std::size_t>(j - 1); };
  double W = 0.0;
  for (std::int32_t j = 1; j <= ND; ++j) {
    ZNODE[at(j)] = 0.5 + 0.01 * (j - 1) + 1e-5 * (j % 7);
    ERATIO[at(j)] = 3.0 - 0.002 * j + ((j / 100) % 2 == 0 ? 0.4 : 0.0);
    if (j > 1) {
      const double mean = 0.5 * (ERATIO[at(j)] + ERATIO[at(j - 1)]);
      W += (ZNODE[at(j)] - ZNODE[at(j - 1)]) / (1.0 + mean) * (1.0 + E0);
    }
  }
  const double z_top = ZNODE[at(ND)];

  const InterpolatedColumn column = run(N, ND);

  EXPECT_NEAR(column.H0, W, 1e-11);
  EXPECT_EQ(z(N), z_top);
  const auto height = [&](std::int32_t i) {
    return dxi(i) / (1.0 + E0) * (1.0 + 0.5 * (e(i) + e(i + 1)) * E0);
  };
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    EXPECT_NEAR(dxi(i), W / (N - 1), 1e-11) << i;
    if (i < N - 2) {
      EXPECT_NEAR(z(i + 1) - z(i), height(i), 1e-12) << i;
    }
  }
}

// The height at E0 of a node goes through the top given interval; the heights
// of the given intervals below it are summed on their own, from the lowest up,
// before they are added. With these pairs each other order, and the closed
// form (1 + E0)(s - s(1)), gives other last digits.
TEST_F(Nodint, HeightAtE0SumsTheLowerIntervalsOnTheirOwn) {
  const std::vector<double> zin = {0.0, 1.09, 2.95, 4.37, 6.38};
  const std::vector<double> ein = {3.5, 1.3, 1.1, 4.3, 2.0};
  const std::int32_t ND = 5, N = 3;
  std::copy(zin.begin(), zin.end(), ZNODE.begin());
  std::copy(ein.begin(), ein.end(), ERATIO.begin());
  const double o = 1.0 + E0;
  std::vector<double> ws, sold = {zin[0]};
  double W = 0.0;
  for (std::size_t j = 0; j + 1 < zin.size(); ++j) {
    const double w = ((zin[j + 1] - zin[j]) / (0.5 * (ein[j + 1] + ein[j]) + 1.0)) * o;
    W = W + w;
    ws.push_back(w / o);
    sold.push_back(sold[j] + ws[j]);
  }
  const double s2 = zin[0] + (sold[ND - 1] - sold[0]) / (N - 1);
  const double through_top = (s2 - sold[ND - 2]) * o;
  double below = 0.0;
  for (std::size_t m = 0; m + 2 < zin.size(); ++m) below = below + o * ws[m];
  const double xi2 = through_top + below;
  double running = through_top;
  double downward = 0.0;
  for (std::size_t m = 0; m + 2 < zin.size(); ++m) running = running + o * ws[m];
  for (std::size_t m = zin.size() - 2; m-- > 0;) downward = downward + o * ws[m];
  ASSERT_NE(xi2, running);
  ASSERT_NE(xi2, through_top + downward);
  ASSERT_NE(xi2, (s2 - sold[0]) * o);

  const InterpolatedColumn column = run(N, ND);

  EXPECT_EQ(dxi(1), xi2);
  EXPECT_EQ(dxi(2), W - xi2);
  EXPECT_EQ(column.H0, xi2 + (W - xi2));
}

// Columns of fewer than three nodes have no interior: two nodes are the two
// given ends, and no node at all gives a height of 0.
TEST_F(Nodint, ColumnsWithoutInteriorNodes) {
  const std::vector<double> zin = {2.0, 2.5, 4.0}, ein = {3.0, 2.0, 1.5};
  std::copy(zin.begin(), zin.end(), ZNODE.begin());
  std::copy(ein.begin(), ein.end(), ERATIO.begin());
  const double W = (0.5 / 3.5 + 1.5 / 2.75) * (1.0 + E0);
  const InterpolatedColumn two = run(2, 3);
  EXPECT_EQ(two.ZBOT, 2.0);
  EXPECT_NEAR(two.H0, W, 1e-14);
  EXPECT_EQ(dxi(1), two.H0);
  EXPECT_EQ(z(1), 2.0);
  EXPECT_EQ(z(2), 4.0);
  EXPECT_EQ(e(1), 3.0 / E0);
  EXPECT_EQ(e(2), 1.5 / E0);
  EXPECT_EQ(z(3), 4.0);  // past N: untouched

  std::copy(zin.begin(), zin.end(), ZNODE.begin());
  std::copy(ein.begin(), ein.end(), ERATIO.begin());
  const InterpolatedColumn none = run(0, 3);
  EXPECT_EQ(none.H0, 0.0);
  EXPECT_EQ(none.ZBOT, 2.0);
  EXPECT_EQ(z(1), 2.0);
  EXPECT_EQ(e(1), 3.0);
}

// Counts the run control refuses, or that would run past the arrays, are
// programming errors.
TEST_F(Nodint, CountsOutsideTheArraysAreRefused) {
  for (std::int32_t ND : {-1, 0, 1, kNodeCapacity + 1}) {
    EXPECT_THROW(run(501, ND), std::invalid_argument) << ND;
  }
  EXPECT_THROW(run(kNodeCapacity + 1, 10), std::invalid_argument);
  std::vector<double> short_array(500);
  EXPECT_THROW(nodint(E0, short_array, DXI, 501, ZNODE, 10, *scratch), std::invalid_argument);
  EXPECT_THROW(nodint(E0, ERATIO, DXI, 10, short_array, 501, *scratch), std::invalid_argument);
}

}  // namespace
