#pragma once
// Constitutive relations of the soil as closed-form functions of the
// normalised void ratio eps = e/E0. Each formula is evaluated in exactly the
// grouping written, left to right: the grouping is part of the results.
//
// Symbols: S = dsigma'/de (value of ev), ec the crust void ratio, sigma the
// total stress, alpha the crust geometry factor, dxi an element thickness in
// the material coordinate. No function checks its arguments: IEEE infinities
// and NaN pass through unchanged.

#include "material/real_power.h"

namespace slurox::material {

// 2/3 rounded to single precision and widened: the value the crust geometry
// has always been computed with.
inline constexpr double kTwoThirds = 0.6666666865348816;

// Slope dsigma'/de of e = A (sigma' + Z)^B at the void ratio eps*E0.
inline double ev(double eps, double E0, double A, double B) {
  return real_power(eps * E0 / A, 1.0 / B - 1.0) / B / A;
}

// Self-weight term of the flux, (GS - 1) (k/K0) / (1 + e), with the
// normalised conductivity eps^D given: the assembly forms that power once for
// both terms of an element (the results are the same to the last bit).
inline double f_of_conductivity(double GS, double eps, double conductivity, double E0) {
  return (GS - 1.0) * conductivity / (1.0 + eps * E0);
}
inline double f(double GS, double eps, double D, double E0) {
  return f_of_conductivity(GS, eps, real_power(eps, D), E0);
}

// Diffusion coefficient of the governing equation (negative for a soft soil),
// likewise with eps^D given or formed here.
inline double g_of_conductivity(double eps, double conductivity, double E0, double GW, double HREF,
                                double S) {
  return (E0 + 1.0) * (E0 * conductivity / GW / HREF) / (1.0 + eps * E0) * S;
}
inline double g(double eps, double D, double E0, double GW, double HREF, double S) {
  return g_of_conductivity(eps, real_power(eps, D), E0, GW, HREF, S);
}

// Gradient d eps/d xi at a boundary that makes the relative fluid velocity v.
inline double m(double v, double eps, double GS, double D, double E0, double K0, double S,
                double GW, double HREF) {
  return ((1.0 + eps * E0) * (v / K0) / real_power(eps, D) - GS + 1.0) * GW * HREF / E0 /
         (E0 + 1.0) / S;
}

// Relative fluid velocity across one element from its upper and lower node.
inline double v(double eps_upper, double eps_lower, double GS, double E0, double S, double dxi,
                double D, double K0, double eps, double GW, double HREF) {
  return ((eps_upper - eps_lower) * ((E0 + 1.0) * E0 * S / GW / HREF) / dxi + (GS - 1.0)) * K0 *
         real_power(eps, D) / (1.0 + eps * E0);
}

// Geometry factor of the cracked crust; not clamped.
inline double al(double eps, double ec, double E0) {
  return (1.0 + eps * E0) / (eps * E0 / 3.0 + (1.0 + kTwoThirds * ec));
}

// Cracking function: crust void ratio reached under the total stress sigma.
inline double vc(double sigma, double d, double a, double b, double c) {
  return 1.0 / real_power(a + b * sigma, c) + 1.0 / d;
}

// d vc / d sigma.
inline double vct(double a, double b, double c, double sigma) {
  return -b * c / real_power(a + b * sigma, 1.0 + c);
}

// (d vct / d sigma) / vct.
inline double dvct(double c, double sigma, double b, double a) {
  return -(1.0 + c) * b / (b * sigma + a);
}

// Compression slope of the soil less that of the shrinkage law, both at ec.
inline double evc(double A1, double B1, double ec, double A2, double B2) {
  return real_power(ec / A1, 1.0 / B1 - 1.0) / A1 / B1 -
         real_power(ec / A2, 1.0 / B2 - 1.0) / A2 / B2;
}

// d evc / d ec.
inline double devc(double A1, double B1, double ec, double A2, double B2) {
  return (1.0 / B1 - 1.0) * real_power(ec / A1, 1.0 / B1 - 2.0) / B1 / real_power(A1, 2.0) -
         (1.0 / B2 - 1.0) * real_power(ec / A2, 1.0 / B2 - 2.0) / B2 / real_power(A2, 2.0);
}

// Self-weight term of the flux in the crust, with the cracking correction.
inline double f1(double alpha, double eps, double D, double E0, double GS, double Sc, double Kc) {
  return ((GS - 1.0) - (eps * E0 + GS) * Sc * Kc) * alpha * real_power(eps, D) / (1.0 + eps * E0);
}

// Diffusion coefficient in the crust.
inline double g1(double alpha, double eps, double E0, double D, double ec, double S2, double GW,
                 double HREF) {
  return (ec + 1.0) * E0 * real_power(alpha, 2.0) * real_power(eps, D) * S2 / GW / HREF /
         (1.0 + eps * E0);
}

// Boundary gradient in the crust for a prescribed velocity v.
inline double m1(double GW, double HREF, double alpha, double E0, double ec, double S2, double v,
                 double eps, double K0, double D, double GS, double Sc, double Kc) {
  return ((1.0 + eps * E0) * v / K0 / real_power(eps, D) -
          ((GS - 1.0) - (eps * E0 + GS) * Sc * Kc)) *
         GW * HREF / alpha / E0 / (1.0 + ec) / S2;
}

}  // namespace slurox::material
