#include "pond/pond_climate.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace slurox::pond {
namespace {

// The depths fallen from the series' first time to `time`: the sum of the
// whole intervals before it and the share of the one it falls in.
ClimateDepths fallen_by(const Climate& k, double time) {
  const std::vector<ClimateRow>& rows = k.rows;
  ClimateDepths sum;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double a = rows[i - 1].time;
    const double b = rows[i].time;
    if (!(time > a)) break;
    const double span = b - a;
    const double share = time >= b ? 1.0 : (time - a) / span;
    // The interval's rates: the row at its start's for rates, its total over
    // the span for totals.
    const ClimateRow& given = k.as == Climate::Given::Rate ? rows[i - 1] : rows[i];
    const double per = k.as == Climate::Given::Rate ? span : 1.0;
    sum.rain += share * per * given.rainfall;
    sum.evaporation += share * per * given.evaporation;
  }
  return sum;
}

}  // namespace

ClimateDepths climate_depths(const Climate& climate, double from, double to) {
  const ClimateDepths a = fallen_by(climate, from);
  const ClimateDepths b = fallen_by(climate, to);
  return {std::max(0.0, b.rain - a.rain),
          climate.evaporation_factor * std::max(0.0, b.evaporation - a.evaporation)};
}

}  // namespace slurox::pond
