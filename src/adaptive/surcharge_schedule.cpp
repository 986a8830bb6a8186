#include "adaptive/surcharge_schedule.h"

#include <algorithm>
#include <limits>

namespace slurox::adaptive {

SurchargeSchedule::SurchargeSchedule(double start, double initial, std::span<const Load> loads) {
  knots_.push_back({start, initial});
  for (const Load& load : loads) {
    const double before = knots_.back().load;
    // A step is the surcharge before it and after it at its time; a ramp
    // rises from the surcharge before it at its beginning.
    knots_.push_back({load.begin, before});
    knots_.push_back({load.end, load.surcharge});
    for (const double time : {load.begin, load.end}) {
      if (changes_.empty() || changes_.back() < time) changes_.push_back(time);
    }
  }
}

// The last knot at or before `time` (the one after a step at that time), the
// first one for a time before the start; the knots ascend in time.
std::size_t SurchargeSchedule::knot_at(double time) const {
  const auto after = std::upper_bound(knots_.begin() + 1, knots_.end(), time,
                                      [](double t, const Knot& knot) { return t < knot.time; });
  return static_cast<std::size_t>(after - knots_.begin()) - 1;
}

SurchargePiece SurchargeSchedule::piece_at(double time) const {
  const std::size_t k = knot_at(time);
  const Knot& from = knots_[k];
  if (k + 1 == knots_.size()) {
    return {from.time, from.load, std::numeric_limits<double>::infinity(), from.load};
  }
  const Knot& to = knots_[k + 1];
  return {from.time, from.load, to.time, to.load};
}

double SurchargeSchedule::at(double time) const { return piece_at(time).at(time); }

}  // namespace slurox::adaptive
