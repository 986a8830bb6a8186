#pragma once
// The pieces shared by the routines that lay a new set of nodes over a
// column (the interpolation of a given profile, the placing of a filling
// layer, the redistribution onto the base grid): the search for the old
// interval that holds a new node, the work arrays of a remesh in the solids
// coordinate and its steps (nodes spread evenly, void ratios interpolated,
// elevations stacked), the node void ratios made consistent with the element
// heights, and the new nodes written into the column.

#include <cstdint>
#include <limits>
#include <span>

#include "base/one_based.h"

namespace slurox::solver {

// Finds, for a rising coordinate x, the smallest j in 2..count with
// points(j) >= x. That index never falls while x rises, so each search goes on
// from the previous one and starts again at 2 only where x does not rise: the
// index is always the one a search from 2 finds, in O(count) over all nodes.
// Where no point lies at or above x (only with values that are not numbers),
// the top interval (count) is given.
class IntervalSearch {
 public:
  IntervalSearch(std::span<const double> points, std::int32_t count)
      : points_(points), count_(count) {}

  std::int32_t upper(double x) {
    if (!(x >= previous_)) search_ = 2;
    previous_ = x;
    while (search_ <= count_ && !(points_(search_) >= x)) ++search_;
    return search_ <= count_ ? search_ : count_;
  }

 private:
  OneBased<const double> points_;
  std::int32_t count_;
  std::int32_t search_ = 2;
  double previous_ = -std::numeric_limits<double>::infinity();  // the first search starts at 2
};

// Views, numbered from node 1, of the work arrays of a remesh in the solids
// coordinate, from a scratch that holds them under these names.
struct RemeshWork {
  template <class Scratch>
  explicit RemeshWork(Scratch& scratch)
      : ws(std::span<double>(scratch.ws)),
        sold(std::span<double>(scratch.sold)),
        snew(std::span<double>(scratch.snew)),
        enew(std::span<double>(scratch.enew)),
        xi(std::span<double>(scratch.xi)),
        dxi(std::span<double>(scratch.dxi)),
        h(std::span<double>(scratch.h)),
        z(std::span<double>(scratch.z)),
        e(std::span<double>(scratch.e)) {}

  OneBased<double> ws;    // solids height, old interval
  OneBased<double> sold;  // solids coordinate, old point
  OneBased<double> snew;  // solids coordinate, new node
  OneBased<double> enew;  // interpolated void ratio, new node
  OneBased<double> xi;    // height at E0 from the bottom node
  OneBased<double> dxi;   // height at E0, new element
  OneBased<double> h;     // height, new element
  OneBased<double> z;     // elevation, new node
  OneBased<double> e;     // void ratio, new node
};

// Nodes 1..count spaced evenly in the solids coordinate from first to last,
// the last one exactly on last.
inline void spread_evenly(OneBased<double> s, double first, double last, std::int32_t count) {
  s(1) = first;
  if (count >= 2) {
    const double spacing = (last - first) / (count - 1);
    for (std::int32_t i = 2; i <= count - 1; ++i) s(i) = s(i - 1) + spacing;
  }
  s(count) = last;
}

// The void ratio at the solids coordinate s of an old interval, linear in
// that coordinate: the interval begins at s_lower, holds the solids height
// ws_lower and joins the void ratios e_lower and e_upper.
inline double linear_in_solids(double s, double s_lower, double ws_lower, double e_lower,
                               double e_upper) {
  return (s - s_lower) * ((e_upper - e_lower) / ws_lower) + e_lower;
}

// Elevations z(1..top) from the bottom up: each node lies one element height
// h above the node under it.
inline void stack_elevations(OneBased<double> z, OneBased<double> h, double bottom,
                             std::int32_t top) {
  z(1) = bottom;
  for (std::int32_t i = 2; i <= top; ++i) z(i) = z(i - 1) + h(i - 1);
}

// The new nodes 1..N into the column: their elevations, and their void
// ratios normalised by E0. Every old value has been read by then.
inline void write_nodes(std::span<double> ZNODE, std::span<double> ERATIO, const RemeshWork& work,
                        double E0, std::int32_t N) {
  const OneBased ZNODE_out(ZNODE);
  const OneBased ERATIO_out(ERATIO);
  for (std::int32_t i = 1; i <= N; ++i) {
    ZNODE_out(i) = work.z(i);
    ERATIO_out(i) = work.e(i) / E0;
  }
}

// Node void ratios e(1..top) consistent with the element heights h and
// heights at E0 dxi below node top: each element's mean void ratio is
// (1 + E0) h / dxi - 1, taken node by node from e(1) = e_bottom; the two
// elements below node top are solved together, so that node top keeps e_top.
inline void consistent_void_ratios(OneBased<double> e, OneBased<double> h, OneBased<double> dxi,
                                   double E0, std::int32_t top, double e_bottom, double e_top) {
  const double one_e0 = 1.0 + E0;
  e(1) = e_bottom;
  for (std::int32_t i = 2; i <= top - 2; ++i) {
    e(i) = ((one_e0 * h(i - 1)) / dxi(i - 1) - 1.0) * 2.0 - e(i - 1);
  }
  e(top) = e_top;
  if (top >= 3) {
    const double pair = dxi(top - 1) + dxi(top - 2);
    e(top - 1) = (((h(top - 1) + h(top - 2)) * one_e0) / pair - 1.0) * 2.0 -
                 (dxi(top - 1) * e_top + e(top - 2) * dxi(top - 2)) / pair;
  }
}

}  // namespace slurox::solver
