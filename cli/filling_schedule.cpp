#include "cli/filling_schedule.h"

#include "pond/pond_filling.h"

namespace slurox::cli {

std::vector<PlacedHeight> placed_heights(const Case& given) {
  std::vector<PlacedHeight> corners;
  if (!given.is_staged()) return corners;
  // A pond's stages by the dry tonne as the rate stages the run places.
  const Case c = pond::as_rate_stages(given);
  double placed = 0.0;
  corners.push_back({c.times.start, placed});
  for (const FillingStage& stage : c.filling) {
    // The rise of a stage, as the run's reference height adds it: a rate
    // times the stage's duration, or the height of a layer placed at once;
    // a pause places nothing.
    double begin = stage.begin;
    double end = stage.end;
    double rise = 0.0;
    switch (stage.kind) {
      case FillingStage::Kind::Rate:
        if (!(stage.rate > 0.0)) continue;
        rise = (end - begin) * stage.rate;
        break;
      case FillingStage::Kind::Layer:
        if (!(stage.height > 0.0)) continue;
        end = begin;
        rise = stage.height;
        break;
      case FillingStage::Kind::Pause:
      case FillingStage::Kind::DryMass:  // run as rate stages, above
        continue;
    }
    if (corners.back().time != begin) corners.push_back({begin, placed});
    placed += rise;
    corners.push_back({end, placed});
  }
  return corners;
}

}  // namespace slurox::cli
