#pragma once
// The relative water flux through one face of the column, and its
// derivatives with respect to the void ratios on both sides.
//
// Derivation. z is the solids coordinate (the volume of solids per unit area
// below a point), x the elevation, so dx = (1 + e) dz. Water moves relative to
// the solids by Darcy's law, q = -(k/GW) (du/dx + GW), upward positive, u the
// pore pressure. Equilibrium of the total stress, ds_total/dx = -GW (GS + e)/(1 + e),
// and s' = s_total - u give du/dx + GW = -GW (GS - 1)/(1 + e) - ds'/dx; with
// d/dx = (1/(1 + e)) d/dz:
//
//     q = k/(1 + e) [ (GS - 1) + (1/GW) ds'/dz ].
//
// The water of the solids between z and z + dz is e dz, so its balance is
// de/dt + dq/dz = 0.
//
// At a face between two sides a (below) and b (above), d apart in z, the
// gradient ds'/dz is (s'_b - s'_a)/d, and k/(1 + e) is the conductivity
// averaged over the stresses between the sides times the mean of 1/(1 + e):
// in a column without weight the flux is the difference of the Kirchhoff
// potential, integral of k ds'/GW, over d, and k, a power of s' + Z1,
// has that mean in closed form,
//
//     k_mean = (k_b t_b - k_a t_a) / (p (s'_b - s'_a)),  t = s' + Z1, p = B1 D + 1,
//
// from the values of the two sides alone. Near a drained boundary, where k
// changes by orders of magnitude within a cell, this mean keeps the flux that
// an arithmetic mean of k would overstate many times. In a column at rest
// (q = 0) the effective stress of the cells falls by exactly the buoyant
// weight (GS - 1) GW of the solids between their centres.

#include <cmath>

#include "adaptive/soil_laws.h"

namespace slurox::adaptive {

struct FaceFlux {
  double q = 0.0;        // relative water flux, upward positive
  double d_lower = 0.0;  // dq/de of the side below the face
  double d_upper = 0.0;  // dq/de of the side above
};

// The mean of k over the stresses from side a to side b, and its derivatives
// with respect to the two stresses. Close sides take the series of the closed
// form in u = (s'_b - s'_a)/t_a, which the difference would lose to rounding.
struct MeanConductivity {
  double value = 0.0;
  double d_lower = 0.0;  // d/ds'_a
  double d_upper = 0.0;  // d/ds'_b
};

inline MeanConductivity mean_conductivity(const SideState& a, const SideState& b, double p) {
  MeanConductivity mean;
  const double ds = b.stress - a.stress;
  const double u = ds / a.offset_stress;
  if (std::fabs(u) < 1e-4) {
    mean.value = a.conductivity * (1.0 + (p - 1.0) * u * (0.5 + (p - 2.0) * u / 6.0));
    // dk/ds' = (p - 1) k / t; each side takes half of it.
    mean.d_lower = 0.5 * (p - 1.0) * mean.value / (a.offset_stress + 0.5 * ds);
    mean.d_upper = mean.d_lower;
    return mean;
  }
  if (std::fabs(p) < 1e-8) {
    mean.value = a.conductivity * a.offset_stress * std::log(b.offset_stress / a.offset_stress) / ds;
  } else {
    mean.value = (b.conductivity * b.offset_stress - a.conductivity * a.offset_stress) / (p * ds);
  }
  mean.d_lower = (mean.value - a.conductivity) / ds;
  mean.d_upper = (b.conductivity - mean.value) / ds;
  return mean;
}

// lower and upper are the two sides; inverse_distance is 1/(GW d), d the
// distance in z between the two centres (half a cell at a boundary);
// exponent_p is B1 D + 1.
inline FaceFlux face_flux(const SideState& lower, const SideState& upper, double buoyancy,
                          double inverse_distance, double exponent_p) {
  const MeanConductivity k = mean_conductivity(lower, upper, exponent_p);
  const double fraction = 0.5 * (lower.solids_fraction + upper.solids_fraction);
  const double mobility = k.value * fraction;
  const double drive = buoyancy + (upper.stress - lower.stress) * inverse_distance;
  FaceFlux flux;
  flux.q = mobility * drive;
  // d(mobility)/de of a side: dk/ds' ds'/de times the fraction, and k times
  // half of d(1/(1 + e))/de = -(1/(1 + e))^2.
  const double mobility_lower = k.d_lower * lower.stress_slope * fraction -
                                k.value * (0.5 * (lower.solids_fraction * lower.solids_fraction));
  const double mobility_upper = k.d_upper * upper.stress_slope * fraction -
                                k.value * (0.5 * (upper.solids_fraction * upper.solids_fraction));
  flux.d_lower = mobility_lower * drive - mobility * lower.stress_slope * inverse_distance;
  flux.d_upper = mobility_upper * drive + mobility * upper.stress_slope * inverse_distance;
  return flux;
}

// The flux alone, for the rates.
inline double face_flux_only(const SideState& lower, const SideState& upper, double buoyancy,
                             double inverse_distance, double exponent_p) {
  const MeanConductivity k = mean_conductivity(lower, upper, exponent_p);
  return k.value * (0.5 * (lower.solids_fraction + upper.solids_fraction)) *
         (buoyancy + (upper.stress - lower.stress) * inverse_distance);
}

// The larger of a rate r and a flux q, smoothed over a width w > 0,
//
//     r + w ln(1 + exp((q - r)/w)),
//
// with its slope in q, the logistic function of (q - r)/w. It is never below
// either, exceeds the larger by at most w ln 2 (where the two are equal) and
// equals it to rounding once they differ by some 30 w; it is written from the
// larger, so that no exponential overflows.
struct SmoothMax {
  double value = 0.0;
  double slope = 0.0;  // d(value)/dq
};

inline SmoothMax smooth_max(double rate, double flux, double width) {
  const double x = (flux - rate) / width;
  const double t = std::exp(-std::fabs(x));
  SmoothMax larger;
  larger.value = (x > 0.0 ? flux : rate) + width * std::log1p(t);
  larger.slope = x > 0.0 ? 1.0 / (1.0 + t) : t / (1.0 + t);
  return larger;
}

}  // namespace slurox::adaptive
