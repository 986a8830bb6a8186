#pragma once
// The tridiagonal solve that ends every iteration of a step: Gaussian
// elimination without pivoting (the Thomas algorithm) over the rows
//   A(j) x(j-1) + B(j) x(j) + C(j) x(j+1) = R(j),  j = 1..n.
//
// A boundary with a prescribed void ratio (code 2 or more) has already been
// moved into the right-hand side of its neighbour, so it leaves the solve: n is
// NNODE less one for each such boundary. When the bottom is prescribed the
// caller hands the arrays over from node 2, so row 1 here is node 2 of the
// column; the spans start wherever the caller points.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/node_storage.h"
#include "base/one_based.h"

namespace slurox::solver {

// The multipliers of the elimination, owned by the caller and allocated once;
// no value carries over from one solve to the next.
struct TridagScratch {
  TridagScratch() : TridagScratch(kNodeCapacityEntries) {}  // room for the node capacity
  explicit TridagScratch(std::size_t nodes) { grow_to(nodes); }
  void grow_to(std::size_t nodes) { grow_arrays(nodes, MULT); }

  std::vector<double> MULT;
};

// Rows solved for a column of NNODE nodes under the two boundary codes.
std::int32_t tridag_rows(std::int32_t NNODE, std::int32_t top_code, std::int32_t bottom_code);

// Writes U(1..n). A(1) and C(n) are never read; a zero pivot gives IEEE
// infinities or NaN in U, unchecked. U(1) = R(1)/B(1) is formed even when
// no row is left to solve (n < 1), as the elimination always starts so.
void tridag(std::span<const double> A, std::span<const double> B, std::span<const double> C,
            std::span<const double> R, std::span<double> U, std::int32_t NNODE,
            std::int32_t top_code, std::int32_t bottom_code, TridagScratch& scratch);

}  // namespace slurox::solver
