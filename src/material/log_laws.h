#pragma once
// The laws of a soil that are straight lines against the logarithm of the
// effective stress s or of the conductivity k, as an oedometer or a
// seepage-induced consolidation test is plotted.
//
// Compressibility: the virgin line e = e_ref - Cc log10(s / s_ref). Below the
// largest stress p the soil has carried, it unloads and reloads on the line of
// slope Cr through the virgin line at p,
//
//     e = e_v(p) - Cr log10(s / p),   s < p,
//
// so that the void ratio is continuous at p and the soil that passes p goes on
// along the virgin line. The void ratio grows without bound as s falls to 0:
// the law has no zero-stress state, and a column at rest under it needs a
// stress at its top.
//
// Conductivity: e - e_ref = Ck log10(k / k_ref), k = k_ref 10^((e - e_ref)/Ck).

#include <cmath>
#include <numbers>

#include "material/law_values.h"

namespace slurox::material {

class LogCompressibility {
 public:
  LogCompressibility(double Cc, double Cr, double e_ref, double stress_ref)
      : Cc_(Cc), Cr_(Cr), e_ref_(e_ref), stress_ref_(stress_ref) {}

  double Cc() const { return Cc_; }
  double Cr() const { return Cr_; }

  // The void ratio of the virgin line at s.
  double virgin_void_ratio(double stress) const {
    return e_ref_ - Cc_ * std::log10(stress / stress_ref_);
  }
  // The void ratio at s of a soil that has carried at most `largest`: on the
  // virgin line at or above it, on the unloading line below.
  double void_ratio(double stress, double largest) const {
    if (stress >= largest) return virgin_void_ratio(stress);
    return virgin_void_ratio(largest) - Cr_ * std::log10(stress / largest);
  }
  // The stress of the void ratio e: on the virgin line when e is at or below
  // the virgin void ratio at `largest`, else on the unloading line.
  double stress(double e, double largest) const { return stress_and_slope(e, largest).stress; }
  // ds/de = -ln(10) s / Cc on the virgin line, / Cr on the unloading line:
  // the line and its power are found once for both.
  StressAndSlope stress_and_slope(double e, double largest) const {
    const double at_largest = virgin_void_ratio(largest);
    if (e <= at_largest) {
      const double s = stress_ref_ * std::pow(10.0, (e_ref_ - e) / Cc_);
      return {s, -std::numbers::ln10 * s / Cc_};
    }
    const double s = largest * std::pow(10.0, (at_largest - e) / Cr_);
    return {s, -std::numbers::ln10 * s / Cr_};
  }
  double stress_slope(double e, double largest) const {
    return stress_and_slope(e, largest).slope;
  }

 private:
  double Cc_, Cr_, e_ref_, stress_ref_;
};

class LogPermeability {
 public:
  LogPermeability(double Ck, double k_ref, double e_ref) : Ck_(Ck), k_ref_(k_ref), e_ref_(e_ref) {}
  double conductivity(double e) const { return k_ref_ * std::pow(10.0, (e - e_ref_) / Ck_); }
  // dk/de = ln(10) k / Ck.
  ConductivityAndSlope conductivity_and_slope(double e) const {
    const double k = conductivity(e);
    return {k, std::numbers::ln10 * k / Ck_};
  }
  double conductivity_slope(double e) const { return conductivity_and_slope(e).slope; }

 private:
  double Ck_, k_ref_, e_ref_;
};

}  // namespace slurox::material
