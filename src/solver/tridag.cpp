/*
 * Solves the tridiagonal rows in two sweeps: the forward one leaves reduced right-hand sides in U
 * and multipliers in the scratch, and the backward one turns U into the solution in place, from
 * the last row up.
 */
#include "solver/tridag.h"

#include "base/boundary_codes.h"

namespace slurox::solver {

std::int32_t tridag_rows(std::int32_t NNODE, std::int32_t top_code, std::int32_t bottom_code) {
  std::int32_t n = NNODE;
  if (prescribes_bottom_void_ratio(bottom_code)) n -= 1;
  if (prescribes_top_void_ratio(top_code)) n -= 1;
  return n;
}

void tridag(std::span<const double> A, std::span<const double> B, std::span<const double> C,
            std::span<const double> R, std::span<double> U, std::int32_t NNODE,
            std::int32_t top_code, std::int32_t bottom_code, TridagScratch& scratch) {
  const OneBased a(A), b(B), c(C), r(R);
  const OneBased u(U);
  const OneBased mult(std::span<double>(scratch.MULT));
  const std::int32_t n = tridag_rows(NNODE, top_code, bottom_code);

  double PIV = b(1);
  u(1) = r(1) / PIV;
  for (std::int32_t j = 2; j <= n; ++j) {
    // PIV still holds the pivot of row j - 1 here, so the multiplier has to be taken before the
    // next line overwrites it.
    mult(j) = c(j - 1) / PIV;
    PIV = b(j) - a(j) * mult(j);
    u(j) = (r(j) - a(j) * u(j - 1)) / PIV;
  }
  for (std::int32_t j = n - 1; j >= 1; --j) u(j) = u(j) - mult(j + 1) * u(j + 1);
}

}  // namespace slurox::solver
