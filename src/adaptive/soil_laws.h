#pragma once
// The soil as the adaptive scheme reads it: the compression law
// e = A1 (s + Z1)^B1 and the conductivity law k = C e^D, written as functions
// of the void ratio e itself (not divided by E0), with the derivatives the
// Jacobian needs. The powers go through the deterministic real power of the
// material laws, so every platform computes the same digits.

#include "material/real_power.h"
#include "slurox/case.hpp"

namespace slurox::adaptive {

// What a flux needs of one side of a face: the effective stress s and its
// slope ds/de, s + Z1, the conductivity k and the solids fraction 1/(1 + e).
struct SideState {
  double stress = 0.0;
  double stress_slope = 0.0;
  double offset_stress = 0.0;  // s + Z1
  double conductivity = 0.0;
  double solids_fraction = 0.0;
};

class SoilLaws {
 public:
  explicit SoilLaws(const Material& material)
      : A1_(material.A1),
        B1_(material.B1),
        Z1_(material.Z1),
        C_(material.C),
        D_(material.D),
        GS_(material.GS),
        GW_(material.GW),
        compression_power_(material.B1),
        stress_power_(1.0 / material.B1),
        conductivity_power_(material.D) {}

  double unit_weight_of_water() const { return GW_; }
  // (GS - 1): the buoyant weight of the solids in units of the unit weight of water.
  double buoyancy() const { return GS_ - 1.0; }
  double specific_gravity() const { return GS_; }
  double offset() const { return Z1_; }

  // Void ratio at zero effective stress, E0 = A1 Z1^B1.
  double E0() const { return A1_ * material::real_power(Z1_, B1_); }
  // The void ratio in equilibrium with the effective stress s.
  double void_ratio(double stress) const { return A1_ * compression_power_(stress + Z1_); }
  // The effective stress of the void ratio e: s = (e/A1)^(1/B1) - Z1.
  double effective_stress(double e) const { return stress_power_(e / A1_) - Z1_; }

  // The exponent of k in s + Z1: k = C e^D = C A1^D (s + Z1)^(B1 D).
  double conductivity_exponent() const { return B1_ * D_; }

  // Every term of one side at once. ds/de = (e/A1)^(1/B1 - 1)/(B1 A1) is
  // (s + Z1)/(B1 e), from the one power that gives s.
  SideState side(double e) const {
    SideState state;
    state.offset_stress = stress_power_(e / A1_);
    state.stress = state.offset_stress - Z1_;
    state.stress_slope = state.offset_stress / (B1_ * e);
    state.conductivity = C_ * conductivity_power_(e);
    state.solids_fraction = 1.0 / (1.0 + e);
    return state;
  }

 private:
  double A1_, B1_, Z1_, C_, D_, GS_, GW_;
  // The three exponents of the laws, each decided once (material::PowerOf:
  // the powers real_power gives, to the last bit).
  material::PowerOf compression_power_, stress_power_, conductivity_power_;
};

}  // namespace slurox::adaptive
