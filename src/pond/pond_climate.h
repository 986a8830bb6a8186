#pragma once
// The climate over a pond as depths of water over a span of time: the rain
// and the evaporation the supernatant pond is asked to give up (the factor
// times the potential), from a series check_case accepts.

#include "slurox/case.hpp"

namespace slurox::pond {

struct ClimateDepths {
  double rain = 0.0;
  double evaporation = 0.0;  // evaporation_factor times the potential
};

// The depths that fall and are drawn between `from` and `to` (from <= to).
// Rates hold from their row's time until the next row's; totals are spread
// evenly over the interval since the row before. Beyond the series nothing
// falls (check_case has the series cover the run).
ClimateDepths climate_depths(const Climate& climate, double from, double to);

}  // namespace slurox::pond
