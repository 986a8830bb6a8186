#pragma once
// Terzaghi's degree of consolidation of a layer under a load put on at once,
// the small-strain limit the whole-run tests and the adaptive scheme's tests
// compare with: U(Tv) = 1 - sum over m of 2/M^2 exp(-M^2 Tv), M = (2m + 1)
// pi/2, Tv = cv t / d^2 with d the longest way the water drains (the height
// of a layer drained at one face, half of one drained at both).

#include <cmath>
#include <numbers>

namespace slurox::test {

inline double terzaghi_degree(double Tv) {
  double remaining = 0.0;
  for (int m = 0; m < 200; ++m) {
    const double M = std::numbers::pi * (2 * m + 1) / 2.0;
    remaining += 2.0 / (M * M) * std::exp(-M * M * Tv);
  }
  return 1.0 - remaining;
}

}  // namespace slurox::test
