#pragma once
// The soils of the deposit tests: a foundation clay of power laws with the
// conductivity of a carrier (k = C e^D / (1 + e)), and a marine soil of e–log
// laws (virgin line e = 2.70 − log10(σ′ / 40), Cr 0.1; e − 4.30 =
// 1.3 log10(k / 1.728e-3), in m, kPa, day).

#include "slurox/case.hpp"

namespace slurox::test {

inline MaterialLaws foundation_clay() {
  MaterialLaws m;
  m.GS = 2.70;
  m.compressibility.A = 2.2;
  m.compressibility.B = -0.12;
  m.compressibility.Z = 2.0;
  m.permeability.law = PermeabilityLaw::Kind::Carrier;
  m.permeability.C = 3.0e-5;
  m.permeability.D = 4.5;
  return m;
}

inline MaterialLaws marine_soil(double GS) {
  MaterialLaws m;
  m.GS = GS;
  m.compressibility.law = CompressibilityLaw::Kind::Log;
  m.compressibility.Cc = 1.0;
  m.compressibility.Cr = 0.1;
  m.compressibility.e_ref = 2.70;
  m.compressibility.stress_ref = 40.0;
  m.permeability.law = PermeabilityLaw::Kind::Log;
  m.permeability.Ck = 1.3;
  m.permeability.k_ref = 1.728e-3;
  m.permeability.e_ref = 4.30;
  return m;
}

}  // namespace slurox::test
