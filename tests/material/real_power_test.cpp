#include "material/real_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using slurox::material::real_power;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct PowerCase {
  double x;
  double y;
  double expected;
};

TEST(RealPower, SpecialValuesAndIntegralExponents) {
  const PowerCase cases[] = {
      {0.0, 0.0, 1.0},       // 0^0 = 1
      {-3.0, 0.0, 1.0},      // y = 0 whatever x
      {kInf, 0.0, 1.0},
      {1.0, kInf, 1.0},      // x = 1 whatever y
      {1.0, std::nan(""), 1.0},
      {0.0, 3.0, 0.0},
      {0.0, -2.0, kInf},
      {0.0, 0.5, 0.0},       // library pow for non-integral y
      {0.0, -0.5, kInf},
      {-2.0, 3.0, -8.0},     // a negative base keeps the sign of (-1)^y
      {-2.0, -2.0, 0.25},
      {2.0, 10.0, 1024.0},
      {2.0, -1.0, 0.5},
      {4.0, 0.5, 2.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(real_power(c.x, c.y), c.expected) << c.x << "^" << c.y;
  }
}

TEST(RealPower, NegativeBaseWithNonIntegralExponentIsNaN) {
  EXPECT_TRUE(std::isnan(real_power(-2.0, 0.5)));
}

// The integral branch multiplies from the lowest bit up; the result differs
// from pow in the last digits for some bases, and the files show those digits.
TEST(RealPower, IntegralExponentUsesBinaryPoweringOrder) {
  const double bases[] = {1.1, 0.73, 3.7, 0.999, 1.0000001};
  for (double x : bases) {
    // 6 = 110b: b = x^2 (bit 1) then b = x^4 (bit 2): r = x^2 * x^4
    const double x2 = x * x;
    const double x4 = x2 * x2;
    EXPECT_EQ(real_power(x, 6.0), x2 * x4) << x;
    EXPECT_EQ(real_power(x, -6.0), 1.0 / (x2 * x4)) << x;
    // 5 = 101b: r = x * x^4
    EXPECT_EQ(real_power(x, 5.0), x * x4) << x;
  }
}

// A power with its exponent fixed is real_power to the last bit, over the
// exponents of every branch (zero, every integral one written out and some
// beyond, of either sign, the 2^53 limit, non-integral, NaN) and the bases of
// the special values, of overflow and underflow and of ordinary digits.
TEST(RealPower, FixedExponentGivesTheSameBits) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double exponents[] = {0.0,  -0.0, 1.0,  2.0,  3.0,  4.0,  5.0,  6.0,  7.0,  8.0,  9.0,
                              16.0, -1.0, -2.0, -3.0, -4.0, -5.0, -6.0, -7.0, -8.0, -13.0,
                              9007199254740992.0, 1e300, 4.3, -6.5555555555555554, 0.5, -0.5, kInf,
                              -kInf, kNaN};
  const double bases[] = {0.0,  -0.0,  1.0,   -1.0,  0.63, 1.7,       -2.5,  0.73,  3.7,
                          0.999, 1.0000001, 1e-300, 1e300, 1e-40, 7.9245, kInf, -kInf, kNaN};
  for (const double y : exponents) {
    const slurox::material::PowerOf power(y);
    for (const double x : bases) {
      const double expected = real_power(x, y);
      const double got = power(x);
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << x << "^" << y << ": " << got
                                                             << " against " << expected;
    }
  }
}

}  // namespace
