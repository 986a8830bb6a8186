// The constitutive functions with their by-reference C signatures.

#include "material/constitutive.h"
#include "slurox/slurox.h"

namespace mat = slurox::material;

extern "C" {

// No guard is used here or in the other exports of this group: the formulas are plain arithmetic
// and pow, throw nothing and touch no session. With eps 1, E0 4, A 2 and B -0.2 the base is 2 and
// the exponent -6, so the slope is 1/64 / -0.2 / 2 = -0.0390625.
SLUROX_API double ev_(const double* eps, const double* E0, const double* A, const double* B) {
  return mat::ev(*eps, *E0, *A, *B);
}
SLUROX_API double f_(const double* GS, const double* eps, const double* D, const double* E0) {
  return mat::f(*GS, *eps, *D, *E0);
}
// S is the slope that ev_ gives, so it has to be computed first; with positive constants its sign
// carries over to the result.
SLUROX_API double g_(const double* eps, const double* D, const double* E0, const double* GW,
                     const double* HREF, const double* S) {
  return mat::g(*eps, *D, *E0, *GW, *HREF, *S);
}
// Inverse of v_: with the same eps, S and constants it gives back (eps_upper - eps_lower) / dxi,
// apart from rounding.
SLUROX_API double m_(const double* v, const double* eps, const double* GS, const double* D,
                     const double* E0, const double* K0, const double* S, const double* GW,
                     const double* HREF) {
  return mat::m(*v, *eps, *GS, *D, *E0, *K0, *S, *GW, *HREF);
}
SLUROX_API double v_(const double* eps_upper, const double* eps_lower, const double* GS,
                     const double* E0, const double* S, const double* dxi, const double* D,
                     const double* K0, const double* eps, const double* GW, const double* HREF) {
  return mat::v(*eps_upper, *eps_lower, *GS, *E0, *S, *dxi, *D, *K0, *eps, *GW, *HREF);
}
// When ec equals eps * E0 the factor is 1 up to rounding: with both at 3 it is 4 / (1 + 1 + 2).
SLUROX_API double al_(const double* eps, const double* ec, const double* E0) {
  return mat::al(*eps, *ec, *E0);
}
// The next two exports take a, b, c and sigma in other orders, all as double pointers, so the
// compiler cannot catch a swapped argument.
SLUROX_API double vc_(const double* sigma, const double* d, const double* a, const double* b,
                      const double* c) {
  return mat::vc(*sigma, *d, *a, *b, *c);
}
SLUROX_API double vct_(const double* a, const double* b, const double* c, const double* sigma) {
  return mat::vct(*a, *b, *c, *sigma);
}
SLUROX_API double dvct_(const double* c, const double* sigma, const double* b, const double* a) {
  return mat::dvct(*c, *sigma, *b, *a);
}
SLUROX_API double evc_(const double* A1, const double* B1, const double* ec, const double* A2,
                       const double* B2) {
  return mat::evc(*A1, *B1, *ec, *A2, *B2);
}
SLUROX_API double devc_(const double* A1, const double* B1, const double* ec, const double* A2,
                        const double* B2) {
  return mat::devc(*A1, *B1, *ec, *A2, *B2);
}
// With alpha 1 and Sc * Kc 0 this reduces to f_.
SLUROX_API double f1_(const double* alpha, const double* eps, const double* D, const double* E0,
                      const double* GS, const double* Sc, const double* Kc) {
  return mat::f1(*alpha, *eps, *D, *E0, *GS, *Sc, *Kc);
}
SLUROX_API double g1_(const double* alpha, const double* eps, const double* E0, const double* D,
                      const double* ec, const double* S2, const double* GW, const double* HREF) {
  return mat::g1(*alpha, *eps, *E0, *D, *ec, *S2, *GW, *HREF);
}
// Reduces to m_, up to rounding, when alpha is 1, ec equals E0, S2 equals S and Sc * Kc is 0.
SLUROX_API double m1_(const double* GW, const double* HREF, const double* alpha, const double* E0,
                      const double* ec, const double* S2, const double* v, const double* eps,
                      const double* K0, const double* D, const double* GS, const double* Sc,
                      const double* Kc) {
  return mat::m1(*GW, *HREF, *alpha, *E0, *ec, *S2, *v, *eps, *K0, *D, *GS, *Sc, *Kc);
}

}  // extern "C"
