#pragma once
// The steady state of a column through which water seeps, worked out here
// independently of the code under test: the solids are at rest and carry the
// surcharge LT at the top, their buoyant weight and the seepage force, so that
// at the solids depth u below the top (u from 0 to the solids height Hs)
//   d sigma'/du = (GS - 1) GW + GW (1 + e) w / k(e),
//   dz/du       = 1 + e,
//   d head/du   = (1 + e) w / k(e),
// with e = A1 (sigma' + Z1)^B1, k = C e^D and w the seepage velocity relative
// to the solids, positive for water flowing down. The profile is integrated by
// the classical fourth-order Runge-Kutta rule in the solids depth, on a grid
// far finer than the solver's.

#include <cmath>
#include <stdexcept>

#include "slurox/legacy.hpp"

namespace slurox::test {

struct SteadyProfile {
  double height = 0.0;       // of the column
  double head_loss = 0.0;    // total head at the top less that at the base
  double base_stress = 0.0;  // effective stress at the base
  double base_void_ratio = 0.0;
  bool lifted = false;  // some effective stress fell below zero
};

class SteadySeepage {
 public:
  SteadySeepage(const RunInputs& in, double LT, double solids_height)
      : in_(in), LT_(LT), Hs_(solids_height) {}

  SteadyProfile profile(double w, int steps = 20000) const {
    struct Rates {
      double stress, height, head;
    };
    const auto rates = [&](double sigma) {
      const double e = in_.A1 * std::pow(sigma + in_.Z1, in_.B1);
      const double k = in_.C * std::pow(e, in_.D);
      return Rates{(in_.GS - 1.0) * in_.GW + in_.GW * (1.0 + e) * w / k, 1.0 + e,
                   (1.0 + e) * w / k};
    };
    SteadyProfile p;
    double sigma = LT_;
    const double du = Hs_ / steps;
    for (int n = 0; n < steps; ++n) {
      const Rates k1 = rates(sigma);
      const Rates k2 = rates(sigma + 0.5 * du * k1.stress);
      const Rates k3 = rates(sigma + 0.5 * du * k2.stress);
      const Rates k4 = rates(sigma + du * k3.stress);
      sigma += du / 6.0 * (k1.stress + 2.0 * k2.stress + 2.0 * k3.stress + k4.stress);
      p.height += du / 6.0 * (k1.height + 2.0 * k2.height + 2.0 * k3.height + k4.height);
      p.head_loss += du / 6.0 * (k1.head + 2.0 * k2.head + 2.0 * k3.head + k4.head);
      if (!(sigma >= 0.0)) {
        p.lifted = true;
        return p;
      }
    }
    p.base_stress = sigma;
    p.base_void_ratio = in_.A1 * std::pow(sigma + in_.Z1, in_.B1);
    return p;
  }

  // The downward velocity of a base under the pressure head HB with the
  // water standing at the column's top: the head lost through the column is
  // the head between the top and HB at the base. The balance falls as w
  // grows; bisection between a velocity that loses too little and one that
  // loses too much.
  double head_balanced_velocity(double HB) const {
    const auto balance = [&](double w) {
      const SteadyProfile p = profile(w, 4000);
      if (p.lifted) throw std::runtime_error("the column is lifted");
      return p.height - HB - p.head_loss;
    };
    double lo = 0.0, hi = 0.0;
    const double step = 1e-3 * in_.C * std::pow(in_.A1 * std::pow(in_.Z1, in_.B1), in_.D);
    if (balance(0.0) > 0.0) {
      hi = step;
      while (balance(hi) > 0.0) hi *= 2.0;
    } else {
      lo = -step;
      while (balance(lo) < 0.0) lo *= 2.0;
    }
    for (int n = 0; n < 200 && hi - lo > 1e-15 * std::fabs(hi + lo); ++n) {
      const double mid = 0.5 * (lo + hi);
      (balance(mid) > 0.0 ? lo : hi) = mid;
    }
    // The bisection on the coarser grid lands next to the root of the finer
    // one; a secant step on the fine grid closes the remaining gap.
    const auto fine = [&](double w) {
      const SteadyProfile p = profile(w);
      return p.height - HB - p.head_loss;
    };
    const double w0 = 0.5 * (lo + hi), w1 = w0 * (1.0 + 1e-6);
    const double f0 = fine(w0), f1 = fine(w1);
    return w0 - f0 * (w1 - w0) / (f1 - f0);
  }

 private:
  RunInputs in_;
  double LT_;
  double Hs_;
};

}  // namespace slurox::test
