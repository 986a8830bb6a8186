/*
 * Turns the climate's rows into interval rates and running sums once, in the constructor; the
 * depths of a span are then the difference of two cumulative depths, each found by binary search.
 * The sums hold potential evaporation, and the factor is applied only to the final difference.
 */
#include "pond/pond_climate.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace slurox::pond {

ClimateSeries::ClimateSeries(const Climate& climate) : factor_(climate.evaporation_factor) {
  const std::vector<ClimateRow>& rows = climate.rows;
  ClimateDepths sum;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    times_.push_back(rows[i].time);
    // The last row opens no interval, so times_ is one longer than rates_ and before_; a single
    // row leaves both of those empty.
    if (i + 1 == rows.size()) break;
    const double span = rows[i + 1].time - rows[i].time;
    // The interval's rates: its first row's for rates, its last row's total
    // over the span for totals.
    ClimateDepths rate;
    if (climate.as == Climate::Given::Rate) {
      rate = {rows[i].rainfall, rows[i].evaporation};
    } else {
      rate = {rows[i + 1].rainfall / span, rows[i + 1].evaporation / span};
    }
    rates_.push_back(rate);
    before_.push_back(sum);
    sum.rain += rate.rain * span;
    sum.evaporation += rate.evaporation * span;
  }
}

ClimateDepths ClimateSeries::fallen_by(double time) const {
  if (rates_.empty() || !(time > times_.front())) return {};
  // The interval that holds the time, the last for one beyond the series.
  const auto after = std::upper_bound(times_.begin(), times_.end(), time);
  // With times 0, 10 and 20, a time of 10 opens interval 1 with nothing yet fallen in it. A time
  // of 25 is held to interval 1 and its span cut at 20, so the sums stop growing there. The early
  // return keeps times before the first row from wrapping the subtraction.
  const std::size_t k = std::min(static_cast<std::size_t>(std::distance(times_.begin(), after)) - 1,
                                 rates_.size() - 1);
  const double within = std::min(time, times_[k + 1]) - times_[k];
  return {before_[k].rain + rates_[k].rain * within,
          before_[k].evaporation + rates_[k].evaporation * within};
}

ClimateDepths ClimateSeries::depths(double from, double to) const {
  const ClimateDepths a = fallen_by(from);
  const ClimateDepths b = fallen_by(to);
  return {std::max(0.0, b.rain - a.rain),
          factor_ * std::max(0.0, b.evaporation - a.evaporation)};
}

}  // namespace slurox::pond
