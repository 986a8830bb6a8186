#pragma once
// Nodal interpolation: the column of a continued run from ND given pairs of
// elevation and void ratio (bottom up). The nodes are spaced evenly in the
// solids coordinate between the lowest and the highest given elevation; their
// void ratios are interpolated linearly in that coordinate and then made
// consistent with the element heights.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/node_storage.h"
#include "base/one_based.h"

namespace slurox::solver {

// Work arrays of nodint, owned by the caller and reused from call to call.
struct NodintScratch {
  NodintScratch() : NodintScratch(kNodeCapacityEntries) {}  // room for the node capacity
  explicit NodintScratch(std::size_t nodes) { grow_to(nodes); }
  void grow_to(std::size_t nodes) { grow_arrays(nodes, ws, sold, snew, enew, xi, dxi, h, z, e); }

  std::vector<double> ws;    // solids height, given interval
  std::vector<double> sold;  // solids coordinate, given point
  std::vector<double> snew;  // solids coordinate, node
  std::vector<double> enew;  // interpolated void ratio, node
  std::vector<double> xi;    // height at E0 from the bottom
  std::vector<double> dxi;   // height at E0, element
  std::vector<double> h;     // height, element
  std::vector<double> z;     // elevation, node
  std::vector<double> e;     // void ratio, node
};

struct InterpolatedColumn {
  double H0 = 0.0;    // height at E0 of the column: the sum of DXI(1..N-1)
  double ZBOT = 0.0;  // elevation of the bottom node: the first given elevation
};

// On entry ZNODE(1..ND) and ERATIO(1..ND) hold the given elevations, rising
// from the bottom, and void ratios e (not normalised); every pair is read
// before any output is written. On return ZNODE(1..N) and ERATIO(1..N) (normalised, e/E0) describe
// the NNODE = N nodes, DXI(1..N-1) the heights at E0 of the elements in length
// units; entries past N are not changed.
//
// The run control refuses ND < 2, elevations that do not rise and void ratios
// at or below -1 before calling. Counts past kNodeCapacity, ND < 2 and spans shorter than the
// counts are programming errors (std::invalid_argument). N = 1 or 2 give a
// column without interior nodes (node N - 1 keeps its own value when it is the
// bottom); N < 1 writes no node and gives H0 = 0.
InterpolatedColumn nodint(double E0, std::span<double> ERATIO, std::span<double> DXI,
                          std::int32_t NNODE, std::span<double> ZNODE, std::int32_t ND,
                          NodintScratch& scratch);

}  // namespace slurox::solver
