#pragma once
// The filling schedule of a staged run as the height it places on the column
// against time: soil at E0 placed on top at a rate during a stage, a layer
// placed at once, nothing during a pause. The run writes it as schedule.csv,
// so that the figures can show what was placed beside what the column did.

#include <vector>

#include "slurox/case.hpp"

namespace slurox::cli {

// The height placed on the column since the start, at one time.
struct PlacedHeight {
  double time = 0.0;
  double height = 0.0;
};

// The corners of the placed height, a line through them in time: the start
// (0), then the beginning and the end of every stage that places soil, a
// layer giving two points at its time (before and after). Between two corners
// the height grows linearly; after the last one it stays. Empty when the run
// has no stage.
std::vector<PlacedHeight> placed_heights(const Case& c);

}  // namespace slurox::cli
