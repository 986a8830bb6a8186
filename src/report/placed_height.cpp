/*
 * Turns a filling schedule into the height it places, as corners for a curve or as the sum at one
 * moment. Both walk the stages and add a layer's height whole and a rate's height by its duration.
 * The corner list first converts stages given by the dry tonne, so its loop can pass over that
 * kind. A separate test on the output times tells whether a logarithmic time axis suits a case.
 */
#include "report/placed_height.h"
#include "pond/pond_filling.h"

#include <algorithm>
#include <vector>

#include "slurox/report.hpp"

namespace slurox::report {

std::vector<PlacedCorner> placed_corners(const Case& given, double until) {
  // A pond's stages by the dry tonne as the rate stages the run places.
  const Case c = pond::as_rate_stages(given);
  std::vector<PlacedCorner> corners{{c.times.start, 0.0}};
  double placed = 0.0;
  for (const FillingStage& stage : c.filling) {
    switch (stage.kind) {
      case FillingStage::Kind::Pause:
      case FillingStage::Kind::DryMass:  // run as rate stages, above
        break;
      case FillingStage::Kind::Layer:
        // With 2.0 placed, a layer of 0.5 at t = 10 gives (10, 2.0) and (10, 2.5), a vertical
        // step.
        corners.push_back({stage.begin, placed});
        placed += stage.height;
        corners.push_back({stage.begin, placed});
        break;
      case FillingStage::Kind::Rate:
        corners.push_back({stage.begin, placed});
        placed += stage.rate * (stage.end - stage.begin);
        corners.push_back({stage.end, placed});
        break;
    }
  }
  if (corners.back().time < until) corners.push_back({until, placed});
  return corners;
}

double placed_height_at(const Case& c, double t) {
  double placed = 0.0;
  for (const FillingStage& stage : c.filling) {
    if (stage.kind == FillingStage::Kind::Layer && stage.begin <= t) placed += stage.height;
    if (stage.kind == FillingStage::Kind::Rate && stage.begin < t) {
      placed += stage.rate * (std::min(t, stage.end) - stage.begin);
    }
  }
  return placed;
}

}  // namespace slurox::report

namespace slurox::inline v1 {

bool log_time_axis_suits(const Case& c) {
  if (c.is_staged()) return false;
  const std::vector<double> times = output_times(c.times);
  if (times.empty()) return true;
  // Measured from the start, where consolidation begins.
  const double first = times.front() - c.times.start;
  const double last = times.back() - c.times.start;
  // A first output at the start gives 0 and stops here, before the division.
  return first > 0.0 && last / first > 10.0;
}

}  // namespace slurox::inline v1
