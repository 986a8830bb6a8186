#pragma once
// The climate over a pond as depths of water over a span of time: the rain
// and the evaporation the supernatant pond is asked to give up (the factor
// times the potential), from a series check_case accepts.

#include <vector>

#include "slurox/case.hpp"

namespace slurox::pond {

struct ClimateDepths {
  double rain = 0.0;
  double evaporation = 0.0;  // evaporation_factor times the potential
};

// The series summed once from its first row, so that the depths of a span
// cost a search of the rows, not a pass over them.
class ClimateSeries {
 public:
  explicit ClimateSeries(const Climate& climate);

  // The depths that fall and are drawn between `from` and `to` (from <= to).
  // Rates hold from their row's time until the next row's; totals are
  // spread evenly over the interval since the row before. Beyond the series
  // nothing falls (check_case has the series cover the run).
  ClimateDepths depths(double from, double to) const;

 private:
  // The depths fallen from the first row's time to `time`.
  ClimateDepths fallen_by(double time) const;

  double factor_ = 1.0;
  std::vector<double> times_;
  // Per interval (from row k to row k + 1): its rates and the depths fallen
  // before it.
  std::vector<ClimateDepths> rates_;
  std::vector<ClimateDepths> before_;
};

}  // namespace slurox::pond
