#pragma once
// The drying crust as the adaptive scheme reads it.
//
// Cracking. A cell cracks where its void ratio has fallen to the crust void
// ratio its total stress allows, ec(s) = 1/(a + b s)^c + 1/d; the crust grows
// from the surface down (a cell cracks only under a cracked cell, the top
// cell first) and never closes. A cell keeps the void ratio it cracked at as
// its own ec.
//
// Geometry. Below ec the soil shrinks alike in every direction: a cell of
// solids dz keeps a third of its shrinkage in its thickness,
// dz (1 + e/3 + 2 ec/3), and the rest opens cracks beside it; the soil fills
// the share alpha = (1 + e)/(1 + e/3 + 2 ec/3) of the plan area (1 at ec).
//
// Stress. In the crust the soil follows the shrinkage law e = A2 s^B2 from the
// state it cracked in: s'(e) = s'_1(ec) + (e/A2)^(1/B2) - (ec/A2)^(1/B2),
// s'_1 the compression law's stress, so that the stress is continuous as the
// cell cracks and its slope ds'/de is the shrinkage law's.
//
// Flux. The water moves through the soil's share of the plan area, where the
// elevation grows by (1 + e)/alpha per unit of solids: per unit of the whole
// area
//
//     q = alpha k/(1 + e) [ (GS - 1) + (alpha/GW) ds'/dz ],
//
// the flux of the soil (face_flux.h) with the gradient steepened by alpha and
// the whole taken through alpha of the area. An evaporating surface loses
// VT over the soil's share of it, alpha VT, and the crack walls lose ETA VT
// over the area they bare: a cell whose share falls by d(alpha) across it
// bares d(alpha) of wall, so the crust loses ETA VT (1 - alpha_top) in all.

#include <algorithm>

#include "adaptive/face_flux.h"
#include "adaptive/soil_laws.h"
#include "material/real_power.h"
#include "slurox/case.hpp"

namespace slurox::adaptive {

class CrustLaws {
 public:
  CrustLaws(const Material& material, const Crust& crust)
      : soil_(material),
        A2_(crust.A2),
        B2_(crust.B2),
        a_(crust.a),
        b_(crust.b),
        c_(crust.c),
        d_(crust.d),
        ETA_(crust.ETA),
        C_(material.C),
        D_(material.D) {}

  // The void ratio at which soil under the total stress s cracks.
  double cracking_void_ratio(double total_stress) const {
    return 1.0 / material::real_power(a_ + b_ * total_stress, c_) + 1.0 / d_;
  }

  // The share of the plan area the soil of a cracked cell fills, and its
  // slope in e; never above 1 (a cell that comes back above its ec has
  // closed its cracks, not grown beyond its place).
  double area_share(double e, double ec) const {
    return std::min(1.0, (1.0 + e) / (1.0 + e / 3.0 + 2.0 * ec / 3.0));
  }
  double area_share_slope(double e, double ec) const {
    const double spread = 1.0 + e / 3.0 + 2.0 * ec / 3.0;
    if ((1.0 + e) >= spread) return 0.0;
    return (2.0 / 3.0) * (1.0 + ec) / (spread * spread);
  }
  // The thickness of a cracked cell of solids dz.
  double thickness(double e, double ec, double dz) const {
    return dz * (1.0 + e) / area_share(e, ec);
  }

  // The terms of a cracked cell's side of a face (SideState).
  SideState side(double e, double ec) const {
    SideState state;
    const double shrinkage = material::real_power(e / A2_, 1.0 / B2_);
    state.stress =
        soil_.effective_stress(ec) + shrinkage - material::real_power(ec / A2_, 1.0 / B2_);
    state.stress_slope = shrinkage / (B2_ * e);
    state.offset_stress = state.stress + soil_.offset();
    state.conductivity = C_ * material::real_power(e, D_);
    state.solids_fraction = 1.0 / (1.0 + e);
    return state;
  }
  // dk/de of a side at the void ratio e.
  double conductivity_slope(const SideState& side, double e) const {
    return D_ * side.conductivity / e;
  }

  double wall_loss() const { return ETA_; }
  // The soil whose laws the crust's are: the one soil of a column, or a
  // deposit's top material.
  const SoilLaws& soil() const { return soil_; }

 private:
  SoilLaws soil_;
  double A2_, B2_, a_, b_, c_, d_, ETA_, C_, D_;
};


// One side of a face in or at the crust: its terms, its share of the plan
// area (1 for soil that has not cracked) and the slopes in its void ratio.
struct CrustSide {
  SideState state;
  double share = 1.0;
  double share_slope = 0.0;
  double conductivity_slope = 0.0;  // dk/de
};

// The flux through a face with the crust on one side at least, per unit of
// the whole area: the means of the two sides' k, 1/(1 + e) and share (the
// stress of a cracked cell is no power of s' + Z1, so the closed-form mean
// of face_flux.h does not hold there).
inline FaceFlux crust_face_flux(const CrustSide& lower, const CrustSide& upper, double buoyancy,
                                double inverse_distance) {
  const double k = 0.5 * (lower.state.conductivity + upper.state.conductivity);
  const double fraction = 0.5 * (lower.state.solids_fraction + upper.state.solids_fraction);
  const double share = 0.5 * (lower.share + upper.share);
  const double gradient = (upper.state.stress - lower.state.stress) * inverse_distance;
  const double mobility = k * fraction;
  const double drive = buoyancy + share * gradient;
  FaceFlux flux;
  flux.q = share * mobility * drive;
  const auto slope = [&](const CrustSide& side, double stress_sign) {
    const double d_share = 0.5 * side.share_slope;
    const double d_mobility =
        0.5 * side.conductivity_slope * fraction -
        k * (0.5 * (side.state.solids_fraction * side.state.solids_fraction));
    const double d_drive =
        d_share * gradient + share * stress_sign * side.state.stress_slope * inverse_distance;
    return d_share * mobility * drive + share * d_mobility * drive + share * mobility * d_drive;
  };
  flux.d_lower = slope(lower, -1.0);
  flux.d_upper = slope(upper, 1.0);
  return flux;
}

}  // namespace slurox::adaptive
