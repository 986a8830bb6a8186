#pragma once
// The volumes of a pond's periods as the figures stack them: the water the
// period brings (bleed, expelled through the surface and the base, rain)
// stacked up from 0, the water it takes away (evaporation, decant) stacked
// down, each period a bar as wide as the period. Both the report's figure and
// the program's draw these areas.

#include <string>
#include <vector>

#include "slurox/result.hpp"

namespace slurox::report {

struct PeriodVolume {
  const char* name;          // as a legend names it
  double PeriodRow::*field;  // the volume of the period
  bool taken_away;           // stacked below 0
};

// The six volumes in the order they are stacked.
const std::vector<PeriodVolume>& period_volumes();

// One volume's bars as the corners of one closed area, in time and volume
// (taken away: negative): up the bars' tops period by period, back along
// their feet. `start` is the beginning of the first period.
struct StackedArea {
  std::string name;
  bool taken_away = false;
  // No period has any of it: a figure leaves its outline out, which would
  // lie along the top of the area below.
  bool empty = true;
  std::vector<double> time;
  std::vector<double> volume;
};
std::vector<StackedArea> stacked_period_volumes(const std::vector<PeriodRow>& periods,
                                                double start);

}  // namespace slurox::report
