#pragma once
// The case most tests of the case library start from, built in code: the
// example's 10 m slurry (e = 5 (sigma' + 0.1)^-0.2, k = 1e-5 e^4, GS = 2.65,
// GW = 9.81, ME = 0.5) on an impervious base under a drained top, its largest
// step 5, its outputs at 10 and 100.

#include "slurox/case.hpp"

namespace slurox::test {

inline Case slurry_case() {
  Case c;
  c.material = {5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, 9.81};
  c.layer = {10.0, 0.5};
  c.times.max_step = 5.0;
  c.times.output = {10.0, 100.0};
  return c;
}

}  // namespace slurox::test
