#pragma once
// Cases shared by the tests of the adaptive scheme.

#include <cmath>

#include "slurox/case.hpp"

namespace slurox::adaptive::testing {

// A soft slurry (e = 5 (s' + 0.1)^-0.2, k = 1e-5 e^4, kPa, m, days), 10 m on
// an impervious base under a drained top free of surcharge.
inline Case soft_slurry(std::int32_t elements = 200) {
  Case c;
  c.material = {5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, 9.81};
  c.layer.H0 = 10.0;
  c.layer.ME = 0.5;
  c.times.max_step = 50.0;
  c.times.output = {10.0, 100.0, 1000.0};
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = elements;
  return c;
}

inline double E0_of(const Material& m) { return m.A1 * std::pow(m.Z1, m.B1); }

}  // namespace slurox::adaptive::testing
