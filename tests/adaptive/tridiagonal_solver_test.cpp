// The tridiagonal solver of the Newton iterations against the matrices it
// gets: M x = b holds to rounding for a diagonally dominant matrix, for rows
// whose pivot must come from the row below (a zero or small diagonal), and
// for the smallest sizes; a singular matrix is reported, not divided by.

#include <gtest/gtest.h>

#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunmatrix/sunmatrix_band.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "adaptive/tridiagonal_solver.h"

namespace slurox::adaptive {
namespace {

struct Matrix {
  const char* name;
  std::vector<double> lower, diagonal, upper;  // lower[0] and upper[n-1] unused
  bool singular = false;
};

class TridiagonalSolver : public ::testing::TestWithParam<Matrix> {
 protected:
  void SetUp() override { ASSERT_EQ(SUNContext_Create(nullptr, &context_), 0); }
  void TearDown() override { SUNContext_Free(&context_); }
  SUNContext context_ = nullptr;
};

TEST_P(TridiagonalSolver, SolvesToRoundingOrReportsASingularMatrix) {
  const Matrix& m = GetParam();
  const auto n = static_cast<sunindextype>(m.diagonal.size());
  SUNMatrix A = SUNBandMatrix(n, 1, 1, context_);
  for (sunindextype r = 0; r < n; ++r) {
    const auto k = static_cast<std::size_t>(r);
    SM_ELEMENT_B(A, r, r) = m.diagonal[k];
    if (r > 0) SM_ELEMENT_B(A, r, r - 1) = m.lower[k];
    if (r + 1 < n) SM_ELEMENT_B(A, r, r + 1) = m.upper[k];
  }
  SUNLinearSolver S = make_tridiagonal_solver(n, context_);
  N_Vector b = N_VNew_Serial(n, context_);
  N_Vector x = N_VClone(b);
  for (sunindextype r = 0; r < n; ++r) NV_Ith_S(b, r) = std::sin(1.0 + static_cast<double>(r));
  const int factored = SUNLinSolSetup(S, A);
  if (m.singular) {
    EXPECT_NE(factored, 0);
  } else {
    ASSERT_EQ(factored, 0);
    ASSERT_EQ(SUNLinSolSolve(S, A, x, b, 0.0), 0);
    for (sunindextype r = 0; r < n; ++r) {
      const auto k = static_cast<std::size_t>(r);
      double product = m.diagonal[k] * NV_Ith_S(x, r);
      if (r > 0) product += m.lower[k] * NV_Ith_S(x, r - 1);
      if (r + 1 < n) product += m.upper[k] * NV_Ith_S(x, r + 1);
      EXPECT_NEAR(product, NV_Ith_S(b, r), 1e-13) << m.name << ", row " << r;
    }
    // The matrix is read, not overwritten: a second solve gives the same.
    N_Vector again = N_VClone(b);
    ASSERT_EQ(SUNLinSolSolve(S, A, again, b, 0.0), 0);
    for (sunindextype r = 0; r < n; ++r) EXPECT_EQ(NV_Ith_S(again, r), NV_Ith_S(x, r));
    N_VDestroy(again);
  }
  N_VDestroy(x);
  N_VDestroy(b);
  SUNLinSolFree(S);
  SUNMatDestroy(A);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, TridiagonalSolver,
    ::testing::Values(
        Matrix{"dominant", {0, -1, -2, -1, -3, -1}, {4, 5, 6, 4, 7, 3}, {-1, -2, -1, -1, -2, 0}},
        // Row 0 has no pivot of its own, row 2 a tiny one: both need the row below.
        Matrix{"pivoting", {0, 2, 3, -1, 5, 1}, {0, 1, 1e-12, 2, -1, 4}, {1, -3, 2, 1, 2, 0}},
        Matrix{"one", {0}, {2.5}, {0}}, Matrix{"two", {0, 3}, {1e-14, 1}, {2, 0}},
        Matrix{"singular", {0, 1, 1}, {1, 1, 1}, {1, 0, 0}, true}),  // rows 0 and 1 alike
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace slurox::adaptive
