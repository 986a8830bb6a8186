#pragma once
// The Jacobian a column model forms at y against central differences of its
// rates, column by column: the tridiagonal part, and the rank-one part a
// pressure-head base adds through the column's height (row 0 by
// -beta dz[j-1], row 1 by beta dz[j-1] / dz[0]). Each entry within a
// millionth of the difference plus a millionth of `floor`.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "adaptive/column_model.h"
#include "adaptive/tridiagonal.h"

namespace slurox::test {

inline void expect_jacobian_of_the_rates(adaptive::ColumnModel& model, const std::vector<double>& y,
                                         const adaptive::Tridiagonal& J, const std::vector<double>& dz,
                                         double floor) {
  const double beta = model.rank_one_coefficient();
  const std::size_t n = y.size();
  std::vector<double> up(n), down(n);
  for (std::size_t j = 1; j + 1 < n; ++j) {
    const double h = 1e-6 * y[j];
    std::vector<double> yp = y, ym = y;
    yp[j] += h;
    ym[j] -= h;
    ASSERT_TRUE(model.rates(yp, up));
    ASSERT_TRUE(model.rates(ym, down));
    for (std::size_t r = 0; r < n; ++r) {
      const double difference = (up[r] - down[r]) / (2.0 * h);
      double analytic = 0.0;
      if (r == j) analytic = J.diagonal[r];
      if (r + 1 == j) analytic = J.upper[r];
      if (r == j + 1) analytic = J.lower[r];
      if (r == 0) analytic += -beta * dz[j - 1];
      if (r == 1) analytic += beta * dz[j - 1] / dz[0];
      EXPECT_NEAR(analytic, difference, 1e-6 * (std::fabs(difference) + floor))
          << "row " << r << ", column " << j;
    }
  }
}

}  // namespace slurox::test
