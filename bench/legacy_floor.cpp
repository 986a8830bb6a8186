// The compute floor of a legacy iteration (bench/README.md): per node, the two
// powers an element needs (the slope (e/A1)^(1/B1 - 1) and the conductivity
// eps^D, through the scheme's own power with its exponent fixed, as the
// assembly forms them: binary powering for the integral
// exponents of the default constants, the C library's pow with
// --non-integral) and the Thomas solve of the tridiagonal system they make,
// nothing else. Its time per node-iteration,
// and its instructions under callgrind, are what an iteration cannot go
// below without fewer powers.
//
//   slurox_legacy_floor [NODES] [ITERATIONS] [--non-integral]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "material/real_power.h"
#include "timing.h"

namespace {

// Volatile exponents keep the compiler from knowing them, as the scheme does not.
volatile double g_inverse_slope_exponent = 1.0 / -0.2 - 1.0;
volatile double g_conductivity_exponent = 4.0;

double one_iteration(std::vector<double>& e, std::vector<double>& a, std::vector<double>& b,
                     std::vector<double>& c, std::vector<double>& r, std::vector<double>& x) {
  const slurox::material::PowerOf slope_power(g_inverse_slope_exponent);
  const slurox::material::PowerOf conductivity_power(g_conductivity_exponent);
  const std::size_t n = e.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double slope = slope_power(e[i] / 5.0);
    const double k = conductivity_power(e[i] / 7.92);
    a[i] = -k * slope;
    c[i] = -k * slope;
    b[i] = 1.0 + 2.0 * k * slope;
    r[i] = e[i];
  }
  // Thomas: forward elimination, back substitution.
  for (std::size_t i = 1; i < n; ++i) {
    const double m = a[i] / b[i - 1];
    b[i] -= m * c[i - 1];
    r[i] -= m * r[i - 1];
  }
  x[n - 1] = r[n - 1] / b[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) x[i] = (r[i] - c[i] * x[i + 1]) / b[i];
  return x[n / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t nodes = 501;
  int iterations = 20000;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--non-integral") {
      g_inverse_slope_exponent = 1.0 / -0.18 - 1.0;
      g_conductivity_exponent = 4.3;
    } else if (positional++ == 0) {
      nodes = static_cast<std::size_t>(std::atol(argv[i]));
    } else {
      iterations = std::atoi(argv[i]);
    }
  }
  std::vector<double> e(nodes), a(nodes), b(nodes), c(nodes), r(nodes), x(nodes);
  for (std::size_t i = 0; i < nodes; ++i) e[i] = 3.0 + 4.0 * static_cast<double>(i) / nodes;
  double sum = 0.0;
  const auto timing = slurox::bench::seconds_of(
      [&] {
        for (int k = 0; k < iterations; ++k) sum += one_iteration(e, a, b, c, r, x);
      },
      1);
  std::printf("%zu nodes, %d iterations: %.2f ns CPU per node-iteration (%g)\n", nodes,
              iterations, 1e9 * timing.cpu / (static_cast<double>(nodes) * iterations), sum);
  return 0;
}
