#include "sweep/random_streams.h"

#include <cmath>
#include <limits>

namespace slurox::sweeping {

namespace {

// ln 2 in two parts: k ln2_hi is exact for every exponent k of a double, and
// ln2_lo carries the rest.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kSqrtHalf = 0.70710678118654752440;

// Rejected pairs of the polar method: each pair is accepted with probability
// pi/4, so 200 rejections in a row do not happen (0.22^200 ~ 1e-132).
constexpr int kPolarTries = 200;

}  // namespace

std::uint64_t fnv1a_64(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t splitmix_64(std::uint64_t x) {
  std::uint64_t z = x + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t stream_seed(std::uint64_t seed, std::string_view key) {
  return splitmix_64(seed ^ fnv1a_64(key));
}

// x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s) with
// s = (m - 1) / (m + 1), |s| < 0.172, summed as 2 (s + s^3/3 + s^5/5 + ...) to
// the term s^23/23, below 1e-17 of the sum.
double portable_log(double x) {
  if (std::isnan(x) || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  int e = 0;
  double m = std::frexp(x, &e);  // exact: m in [0.5, 1)
  if (m < kSqrtHalf) {
    m = m * 2.0;  // exact
    e = e - 1;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  double series = 1.0 / 23.0;
  for (int k = 10; k >= 0; --k) series = series * z + 1.0 / (2.0 * k + 1.0);
  const double ln_m = 2.0 * s * series;
  const double k = static_cast<double>(e);
  return k * kLn2Hi + (ln_m + k * kLn2Lo);
}

// e^x = 2^k e^r with k the nearest integer to x / ln 2 and |r| <= ln2 / 2,
// e^r summed as its Taylor series to the term r^17/17!, below 1e-19 of it.
double portable_exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.8) return std::numeric_limits<double>::infinity();
  if (x < -745.2) return 0.0;
  const double k = std::floor(x / (kLn2Hi + kLn2Lo) + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double series = 1.0;
  for (int n = 17; n >= 1; --n) series = 1.0 + series * r / static_cast<double>(n);
  return std::ldexp(series, static_cast<int>(k));
}

SampleStream::SampleStream(std::uint64_t seed, std::string_view key)
    : engine_(stream_seed(seed, key)) {}

double SampleStream::uniform() {
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

double SampleStream::open_uniform() {
  return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1.0p-53;
}

double SampleStream::normal() {
  if (spare_) {
    const double z = *spare_;
    spare_.reset();
    return z;
  }
  for (int tries = 0; tries < kPolarTries; ++tries) {
    const double u = 2.0 * uniform() - 1.0;
    const double v = 2.0 * uniform() - 1.0;
    const double s = u * u + v * v;
    if (s >= 1.0 || s == 0.0) continue;
    const double factor = std::sqrt(-2.0 * portable_log(s) / s);
    spare_ = v * factor;
    return u * factor;
  }
  return 0.0;  // beyond any chance: see kPolarTries
}

}  // namespace slurox::sweeping
