#include "cli/filling_schedule.h"

#include <algorithm>
#include <cstddef>

namespace slurox::cli {

std::vector<PlacedHeight> placed_heights(const RunInputs& inputs) {
  std::vector<PlacedHeight> corners;
  const auto stages = static_cast<std::size_t>(std::clamp(inputs.NS, 0, 50));
  if (inputs.staged_filling_code != 1 || stages == 0) return corners;
  double placed = 0.0;
  corners.push_back({inputs.starting_time, placed});
  for (std::size_t s = 0; s < stages; ++s) {
    const double begin = inputs.TBF[s];
    const double end = inputs.TEF[s];
    const double rate_or_height = inputs.FRH[s];
    if (!(rate_or_height > 0.0)) continue;  // a pause places nothing
    // The rise of a stage, as the run's reference height adds it: a rate
    // times the stage's duration, or the height of a layer placed at once.
    const double rise = begin == end ? rate_or_height : (end - begin) * rate_or_height;
    if (corners.back().time != begin) corners.push_back({begin, placed});
    placed += rise;
    corners.push_back({end, placed});
  }
  return corners;
}

}  // namespace slurox::cli
