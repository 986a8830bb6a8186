#pragma once
// The height a case's filling schedule places (at E0) on its column: what the
// water balance counts as placed and the settlement figure draws on top of
// the starting column.

#include <vector>

#include "slurox/case.hpp"

namespace slurox::report {

struct PlacedCorner {
  double time = 0.0;
  double height = 0.0;  // placed since the start
};

// The corners of the placed height from the start to `until`: a layer
// placed at once gives two corners at its time; the height is linear between
// corners and holds after the last.
std::vector<PlacedCorner> placed_corners(const Case& c, double until);

// The height placed by time t.
double placed_height_at(const Case& c, double t);

}  // namespace slurox::report
