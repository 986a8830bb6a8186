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
inline constexpr double kExactIntegers = 9007199254740992.0;  // 2^53

// x to the power `bits` by binary powering from the lowest bit up.
inline double binary_power(double x, std::uint64_t bits) {
  double result = 1.0;
  double base = x;
  while (bits != 0) {
    if ((bits & 1U) != 0) result *= base;
    bits >>= 1U;
    if (bits != 0) base *= base;
  }
  return result;
}

inline double real_power(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  const double magnitude = std::fabs(y);
  if (magnitude < kExactIntegers && std::trunc(y) == y) {
    if (x == 0.0) return y > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    const double result = binary_power(x, static_cast<std::uint64_t>(magnitude));
    return y < 0.0 ? 1.0 / result : result;
  }
  return std::pow(x, y);
}

// real_power with its exponent fixed, for a loop that raises many bases to
// one exponent: what real_power decides from the exponent alone is decided
// once, and every power is the one real_power gives, to the last bit (the
// same branch, the same operations in the same order).
class PowerOf {
 public:
  explicit PowerOf(double y)
      : y_(y), one_(y == 0.0), integral_(std::fabs(y) < kExactIntegers && std::trunc(y) == y),
        positive_(y > 0.0), negative_(y < 0.0),
        bits_(integral_ ? static_cast<std::uint64_t>(std::fabs(y)) : 0U) {}

  double operator()(double x) const {
    if (one_ || x == 1.0) return 1.0;
    if (integral_) {
      if (x == 0.0) return positive_ ? 0.0 : std::numeric_limits<double>::infinity();
      const double result = bits_ <= 8U ? small_power(x) : binary_power(x, bits_);
      return negative_ ? 1.0 / result : result;
    }
    return std::pow(x, y_);
  }

 private:
  // binary_power of the exponents up to 8 (the laws' common -6, -5 and 4
  // among them) written out: the same products in the same order, without
  // the loop over the bits. Its first product, 1 times the lowest power, is
  // that power exactly.
  double small_power(double x) const {
    const double x2 = x * x;
    const double x4 = x2 * x2;
    switch (bits_) {
      case 1: return x;
      case 2: return x2;
      case 3: return x * x2;
      case 4: return x4;
      case 5: return x * x4;
      case 6: return x2 * x4;
      case 7: return x * x2 * x4;
      default: return x4 * x4;  // 8
    }
  }

  double y_;
  bool one_, integral_, positive_, negative_;
  std::uint64_t bits_;
};

}  // namespace slurox::material
