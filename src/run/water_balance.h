#pragma once
// The water balance of a run: how far the water expelled through the top and
// the base falls short of, or exceeds, the settlement. Both schemes keep the
// solids of their columns, so the settlement (starting height plus the
// height placed at E0 less the height) is the water the soil placed gave up
// less what the column holds: what the outflows must match.

#include <cstdint>
#include <vector>

#include "slurox/legacy.hpp"

namespace slurox::run_control {

// (settlement - expelled) / settlement, the settlement taken as at least a
// millionth of the column (its starting height plus the height placed):
// below that it is lost in the accuracy the schemes solve a column to, and
// a run that should not settle at all (its column at equilibrium) gives a
// ratio of its outflows to its height rather than of rounding to rounding.
double water_balance_error(double settlement, double expelled, double column_height);

// A legacy run's balance, from the inputs as given (before the run rewrites
// them): where its column starts and the height its schedule places by a
// time. What the scheme does with them (a column it starts with that the
// schedule never placed) shows in the error.
class WaterBalance {
 public:
  explicit WaterBalance(const RunInputs& given);

  // The error at real time `time`, the top at elevation `top`, with the
  // cumulated outflows (positive leaving) through the top and the base.
  double error(double time, double top, double top_outflow, double bottom_outflow) const;

  // The height at E0 the schedule has placed by the end of a step that ends
  // at real time `time`.
  double placed_by(double time) const;

 private:
  struct Stage {
    double begin, end, rate_or_height;
    bool layer;
  };
  double base_ = 0.0;       // elevation of the base
  double start_top_ = 0.0;  // elevation of the top at the start
  double start_time_ = 0.0;
  std::vector<Stage> stages_;
};

}  // namespace slurox::run_control
