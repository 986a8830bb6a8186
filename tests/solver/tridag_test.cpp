// The tridiagonal solve: rows left out for prescribed boundaries, the entries
// it never reads, and solutions checked against the rows they must satisfy.
#include "solver/tridag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace {

using slurox::kNodeCapacity;
using slurox::solver::tridag;
using slurox::solver::TridagScratch;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUntouched = -777.0;

// A diagonally dominant system laid in node arrays of the full capacity. The
// rows to solve start at node `first`; every other entry is NaN, so a read
// outside the rows (A of the first row, C of the last, any row past the last)
// spoils the solution.
struct NodeSystem {
  std::vector<double> A = std::vector<double>(kNodeCapacity, kNaN);
  std::vector<double> B = std::vector<double>(kNodeCapacity, kNaN);
  std::vector<double> C = std::vector<double>(kNodeCapacity, kNaN);
  std::vector<double> R = std::vector<double>(kNodeCapacity, kNaN);
  std::vector<double> x;  // the solution the rows were built from, x[0] is row 1

  NodeSystem(int first, int rows) : x(static_cast<std::size_t>(rows)) {
    for (int j = 0; j < rows; ++j) x[j] = 0.5 + 0.1 * j - 0.03 * j * j;
    for (int j = 0; j < rows; ++j) {
      const auto k = static_cast<std::size_t>(first - 1 + j);
      const double a = j > 0 ? -1.0 - 0.1 * j : kNaN;
      const double c = j < rows - 1 ? -0.5 - 0.05 * j : kNaN;
      B[k] = 4.0 + 0.2 * j;
      A[k] = a;
      C[k] = c;
      R[k] = B[k] * x[j] + (j > 0 ? a * x[j - 1] : 0.0) + (j < rows - 1 ? c * x[j + 1] : 0.0);
    }
  }
};

// The arrays as the caller hands them over: from node `first`.
std::span<const double> from_node(const std::vector<double>& v, int first) {
  return std::span<const double>(v).subspan(static_cast<std::size_t>(first - 1));
}

struct CodeCase {
  std::int32_t top_code;
  std::int32_t bottom_code;
  int rows;  // expected n for N = 9
};

// The caller hands the arrays over from node 2 when the bottom is prescribed.
TEST(Tridag, SolvesTheRowsLeftByTheBoundaryCodes) {
  constexpr std::int32_t N = 9;
  const CodeCase cases[] = {
      {1, 1, 9}, {0, -1, 9}, {1, 2, 8}, {1, 3, 8}, {2, 1, 8},
      {3, 1, 8}, {3, 2, 7}, {3, 3, 7}, {2, 2, 7}, {5, 4, 7},
  };
  TridagScratch scratch;  // shared across the cases: nothing may carry over
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top_code << " bottom " << c.bottom_code);
    EXPECT_EQ(slurox::solver::tridag_rows(N, c.top_code, c.bottom_code), c.rows);
    const int first = c.bottom_code >= 2 ? 2 : 1;
    NodeSystem s(first, c.rows);
    std::vector<double> U(kNodeCapacity, kUntouched);
    tridag(from_node(s.A, first), from_node(s.B, first), from_node(s.C, first),
           from_node(s.R, first), U, N, c.top_code, c.bottom_code, scratch);
    for (int j = 0; j < c.rows; ++j) EXPECT_NEAR(U[j], s.x[j], 1e-14) << "row " << j + 1;
    EXPECT_EQ(U[static_cast<std::size_t>(c.rows)], kUntouched);
  }
}

TEST(Tridag, OneRowIsADivision) {
  // N = 3 with both boundaries prescribed: only node 2 is solved.
  std::vector<double> A(kNodeCapacity, kNaN), B(kNodeCapacity, kNaN), C(kNodeCapacity, kNaN),
      R(kNodeCapacity, kNaN), U(kNodeCapacity, kUntouched);
  B[1] = 3.0;
  R[1] = 0.7;
  TridagScratch scratch;
  tridag(from_node(A, 2), from_node(B, 2), from_node(C, 2), from_node(R, 2), U, 3, 3, 2, scratch);
  EXPECT_EQ(U[0], 0.7 / 3.0);
  EXPECT_EQ(U[1], kUntouched);
}

TEST(Tridag, ZeroPivotFlowsOnAsIeeeValues) {
  std::vector<double> A(kNodeCapacity, 0.0), B(kNodeCapacity, 0.0), C(kNodeCapacity, 0.0),
      R(kNodeCapacity, 1.0), U(kNodeCapacity, 0.0);
  TridagScratch scratch;
  tridag(A, B, C, R, U, 3, 1, 1, scratch);
  for (int j = 0; j < 3; ++j) EXPECT_FALSE(std::isfinite(U[j])) << "row " << j + 1;
}

}  // namespace
