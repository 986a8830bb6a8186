#pragma once
// The soil of one cell of a column of several materials: its laws of any
// family (material/material_laws.h), and what a flux needs of a cell of it,
// the effective stress and its slope, and the mobility k/(1 + e) of the water
// and its slope, at the void ratio of the cell and the largest stress the
// cell has carried.

#include <cmath>

#include "material/material_laws.h"
#include "slurox/case.hpp"

namespace slurox::adaptive {

struct LayeredSide {
  double stress = 0.0;
  double stress_slope = 0.0;    // ds/de
  double mobility = 0.0;        // k/(1 + e)
  double mobility_slope = 0.0;  // d(k/(1 + e))/de
};

class CellSoil {
 public:
  explicit CellSoil(const MaterialLaws& m)
      : compressibility_(m.compressibility), permeability_(m.permeability), GS_(m.GS),
        E_(compressibility_.zero_stress_void_ratio()) {}

  double specific_gravity() const { return GS_; }
  double buoyancy() const { return GS_ - 1.0; }
  // The void ratio at zero stress: infinite for the laws that have none.
  double zero_stress_void_ratio() const { return E_; }
  bool remembers() const { return compressibility_.remembers(); }

  double void_ratio(double stress, double largest) const {
    return compressibility_.void_ratio(stress, largest);
  }
  double stress(double e, double largest) const { return compressibility_.stress(e, largest); }
  double conductivity(double e) const { return permeability_.conductivity(e); }

  // One power (or exponential) for the stress and its slope, one for the
  // conductivity and its slope.
  LayeredSide side(double e, double largest) const {
    LayeredSide side;
    const material::StressAndSlope s = compressibility_.stress_and_slope(e, largest);
    side.stress = s.stress;
    side.stress_slope = s.slope;
    const material::ConductivityAndSlope k = permeability_.conductivity_and_slope(e);
    const double fraction = 1.0 / (1.0 + e);
    side.mobility = k.conductivity * fraction;
    side.mobility_slope = k.slope * fraction - k.conductivity * (fraction * fraction);
    return side;
  }

 private:
  material::Compressibility compressibility_;
  material::Permeability permeability_;
  double GS_;
  double E_;
};

}  // namespace slurox::adaptive
