#pragma once
// The water flux through a face between two sides of a column of several
// soils, as two resistances in series: the half cell below and the half cell
// above, each of the mobility k/(1 + e) of its own centre, so that the flux
// is continuous through the face while the void ratio jumps there and the
// effective stress does not. With q the flux (upward), m the mobility, h the
// solids of a half cell and s the effective stress of a centre, q h/m is the
// fall of (GS - 1) z + s/GW over the half cell (face_flux.h gives the
// equation), and the two halves add up to
//
//     q = [ (GS_a - 1) h_a + (GS_b - 1) h_b + (s_b - s_a)/GW ] / (h_a/m_a + h_b/m_b):
//
// the conductivity of the face is the harmonic (series) mean of the two
// sides over their half cells. In a column at rest the stress of the centres
// falls by the buoyant weight of the solids between them. A boundary is a
// side of its own, at the state it prescribes, half a cell's half away; a side
// of infinite mobility (a top free of stress whose law has no void ratio at
// zero stress) offers no resistance.

#include "adaptive/cell_soil.h"
#include "adaptive/face_flux.h"

namespace slurox::adaptive {

inline FaceFlux series_flux(const LayeredSide& a, double buoyancy_a, double half_a,
                            const LayeredSide& b, double buoyancy_b, double half_b,
                            double inverse_GW) {
  const double drive = buoyancy_a * half_a + buoyancy_b * half_b + (b.stress - a.stress) * inverse_GW;
  const double resistance_a = half_a / a.mobility;
  const double resistance_b = half_b / b.mobility;
  const double resistance = resistance_a + resistance_b;
  FaceFlux flux;
  flux.q = drive / resistance;
  // dq/de of a side: its stress moves the drive, its mobility the resistance.
  flux.d_lower = (-a.stress_slope * inverse_GW +
                  flux.q * (resistance_a / a.mobility) * a.mobility_slope) /
                 resistance;
  flux.d_upper = (b.stress_slope * inverse_GW +
                  flux.q * (resistance_b / b.mobility) * b.mobility_slope) /
                 resistance;
  return flux;
}

}  // namespace slurox::adaptive
