#pragma once
// The constants of a soil that the material laws and the numerical routines
// read. A routine reads only the members its formulas use.

namespace slurox::material {

struct SoilConstants {
  double A1 = 0.0;  // e = A1 (sigma' + Z1)^B1
  double B1 = 0.0;
  double Z1 = 0.0;
  double C = 0.0;   // k = C e^D
  double D = 0.0;
  double GS = 0.0;  // specific gravity of the solids
  double GW = 0.0;  // unit weight of water
  double E0 = 0.0;  // A1 Z1^B1, void ratio at zero effective stress
  double K0 = 0.0;  // C E0^D, conductivity at E0
};

// Drying crust: shrinkage law e = A2 (...)^B2, cracking function
// ec(sigma) = 1/(a + b sigma)^c + 1/d, crack-wall loss ETA.
struct CrustConstants {
  double A2 = 0.0;
  double B2 = 0.0;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
  double ETA = 0.0;
};

}  // namespace slurox::material
