#pragma once
// The real power x^y of the material laws, made deterministic so that every
// platform writes the same files.

#include <cmath>
#include <cstdint>
#include <limits>

namespace slurox::material {

// y = 0 or x = 1 gives 1. An integral y is done by binary powering from the
// lowest bit up, and its reciprocal for a negative y; a zero base gives 0 for a
// positive and +Inf for a negative exponent. The common constants (B1 = -0.2
// gives an exponent of -6, D = 4) take this branch, so the order of the
// multiplications shows in the last digits of the results. Every other y goes
// to the C library's pow, whose special values are the ones the laws expect.
inline double real_power(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  const double magnitude = std::fabs(y);
  if (magnitude < kExactIntegers && std::trunc(y) == y) {
    if (x == 0.0) return y > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    auto bits = static_cast<std::uint64_t>(magnitude);
    double result = 1.0;
    double base = x;
    while (bits != 0) {
      if ((bits & 1U) != 0) result *= base;
      bits >>= 1U;
      if (bits != 0) base *= base;
    }
    return y < 0.0 ? 1.0 / result : result;
  }
  return std::pow(x, y);
}

}  // namespace slurox::material
