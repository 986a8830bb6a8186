#pragma once
// Node redistribution: takes a column whose node count boundary refinement has
// changed back to the base grid of 10 NBASE - 9 nodes, evenly spaced in
// elevation between the bottom and the top. Void ratios are interpolated
// linearly in elevation and the element thicknesses follow from the new
// spacing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/node_storage.h"
#include "base/one_based.h"

namespace slurox::solver {

// Work arrays of nodredis, owned by the caller and reused from call to call.
struct NodredisScratch {
  NodredisScratch() : NodredisScratch(kNodeCapacityEntries) {}  // room for the node capacity
  explicit NodredisScratch(std::size_t nodes) { grow_to(nodes); }
  void grow_to(std::size_t nodes) { grow_arrays(nodes, zr, er, tk); }

  std::vector<double> zr;  // new elevations
  std::vector<double> er;  // new normalised void ratios
  std::vector<double> tk;  // new thicknesses
};

// Redistributes the column of NNODE = N nodes (ZNODE rising from node 1 at
// ZBOT) onto NN = 10 NBASE - 9 nodes; every old value is read before any array
// is written. On return NNODE = NN, ZNODE(1..NN), ERATIO(1..NN) and DXI(1..NN-1)
// describe the new column, DXI(k) being the height at E0 of element k divided
// by H0, and DXI(NN) = 0.0.
//
// NBASE from 2 to the count whose grid fits the node capacity, N from 2 to the
// capacity and arrays holding both columns are the caller's part; anything
// else is a programming error (std::invalid_argument).
void nodredis(std::int32_t NBASE, std::span<double> ERATIO, std::span<double> ZNODE,
              std::int32_t& NNODE, double E0, double ZBOT, std::span<double> DXI, double H0,
              NodredisScratch& scratch);

}  // namespace slurox::solver
