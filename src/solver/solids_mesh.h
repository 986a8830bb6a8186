#pragma once
// Two pieces shared by the routines that lay a new set of nodes over a
// column (the interpolation of a given profile, the placing of a filling
// layer, the redistribution onto the base grid): the search for the old
// interval that holds a new node, and the node void ratios made consistent
// with the element heights.

#include <cstdint>
#include <limits>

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
