#pragma once
// The power laws of a soil: compressibility e = A (s + Z)^B, and the
// conductivity k = C e^D with its variant k = C e^D / (1 + e), which fits
// many clays better at low void ratios. s is the effective stress, e the void
// ratio. The powers are the deterministic real power, formed as the adaptive
// scheme has always formed them, so that a soil given by these laws computes
// the same digits as before.

#include <cmath>

#include "material/law_values.h"
#include "material/real_power.h"

namespace slurox::material {

class PowerCompressibility {
 public:
  PowerCompressibility(double A, double B, double Z)
      : A_(A), B_(B), Z_(Z), compression_power_(B), stress_power_(1.0 / B) {}
  // The law given by its void ratio e0 at zero stress in place of Z: a
  // calibration that varies A and B then keeps the zero-stress state, and so
  // the solids of a column placed at it.
  static PowerCompressibility from_zero_stress_void_ratio(double A, double B, double e0) {
    return PowerCompressibility(A, B, real_power(e0 / A, 1.0 / B));
  }

  double A() const { return A_; }
  double B() const { return B_; }
  double Z() const { return Z_; }
  // The void ratio at zero effective stress, E0 = A Z^B.
  double zero_stress_void_ratio() const { return A_ * real_power(Z_, B_); }

  double void_ratio(double stress) const { return A_ * compression_power_(stress + Z_); }
  // s = (e/A)^(1/B) - Z; a void ratio above E0 gives a negative stress.
  double stress(double e) const { return stress_power_(e / A_) - Z_; }
  // ds/de = (s + Z)/(B e): s + Z is the power that gives s.
  StressAndSlope stress_and_slope(double e) const {
    const double offset_stress = stress_power_(e / A_);
    return {offset_stress - Z_, offset_stress / (B_ * e)};
  }
  double stress_slope(double e) const { return stress_and_slope(e).slope; }

 private:
  double A_, B_, Z_;
  // The exponents B and 1/B decided once (PowerOf: real_power's digits).
  PowerOf compression_power_, stress_power_;
};

class PowerPermeability {
 public:
  PowerPermeability(double C, double D) : C_(C), D_(D), power_(D) {}
  double C() const { return C_; }
  double D() const { return D_; }
  double conductivity(double e) const { return C_ * power_(e); }
  // dk/de = D k / e.
  ConductivityAndSlope conductivity_and_slope(double e) const {
    const double k = conductivity(e);
    return {k, D_ * k / e};
  }
  double conductivity_slope(double e) const { return conductivity_and_slope(e).slope; }

 private:
  double C_, D_;
  PowerOf power_;  // e^D, its exponent decided once
};

// k = C e^D / (1 + e).
class CarrierPermeability {
 public:
  CarrierPermeability(double C, double D) : C_(C), D_(D), power_(D) {}
  double conductivity(double e) const { return C_ * power_(e) / (1.0 + e); }
  // dk/de = k (D/e - 1/(1 + e)).
  ConductivityAndSlope conductivity_and_slope(double e) const {
    const double k = conductivity(e);
    return {k, k * (D_ / e - 1.0 / (1.0 + e))};
  }
  double conductivity_slope(double e) const { return conductivity_and_slope(e).slope; }

 private:
  double C_, D_;
  PowerOf power_;  // e^D, its exponent decided once
};

}  // namespace slurox::material
