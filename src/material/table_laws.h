#pragma once
// The laws of a soil given as tables of test results:
//
//   compressibility: e piecewise linear in log10 s between the points, the
//     stresses ascending and the void ratios descending;
//   conductivity: log10 k piecewise linear in e, the void ratios and the
//     conductivities ascending.
//
// Beyond its ends a table keeps the slope of its end segment: above its
// largest stress the void ratio goes on falling along the last segment's
// line in log10 s, below its smallest it goes on rising along the first, and
// so without bound as s falls to 0 (like the log law, a table has no
// zero-stress state); the conductivity beyond the void ratios of its table
// goes on along the end segment's line in log10 k. A run therefore never
// leaves a table's domain: it only trusts the end segments as far as the
// test did, and the description of a case says where its tables end.
//
// At a point of a table the slope is that of the segment above the point
// (in the stress of the compressibility table, in e of the conductivity one),
// so that a value and its slope always come from the same segment.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

#include "material/law_values.h"

namespace slurox::material {

// y piecewise linear in x, x strictly ascending, with at least two points;
// the end segments continue beyond the ends.
class PiecewiseLine {
 public:
  PiecewiseLine(std::vector<double> x, std::vector<double> y) : x_(std::move(x)), y_(std::move(y)) {}

  std::size_t points() const { return x_.size(); }
  double front_x() const { return x_.front(); }
  double back_x() const { return x_.back(); }

  // The segment that holds x: the one above a point, the end segments beyond.
  std::size_t segment_of(double x) const {
    std::size_t low = 0, high = x_.size() - 1;  // x_[low] <= x < x_[high], or beyond
    if (!(x > x_[0])) return 0;
    if (x >= x_[high - 1]) return high - 1;
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      (x_[middle] <= x ? low : high) = middle;
    }
    return low;
  }
  double slope(std::size_t segment) const {
    return (y_[segment + 1] - y_[segment]) / (x_[segment + 1] - x_[segment]);
  }
  double value(double x) const { return value(x, segment_of(x)); }
  double value(double x, std::size_t segment) const {
    return y_[segment] + slope(segment) * (x - x_[segment]);
  }

  // The inverse, for y strictly monotone: the segment whose y span holds y.
  std::size_t segment_of_value(double y) const {
    const bool ascending = y_.back() > y_.front();
    const auto before = [ascending](double a, double b) { return ascending ? a < b : a > b; };
    std::size_t low = 0, high = y_.size() - 1;
    if (!before(y_[0], y)) return 0;
    if (!before(y, y_[high - 1])) return high - 1;
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      (before(y, y_[middle]) ? high : low) = middle;
    }
    return low;
  }
  double inverse(double y) const { return inverse(y, segment_of_value(y)); }
  double inverse(double y, std::size_t segment) const {
    return x_[segment] + (y - y_[segment]) / slope(segment);
  }

 private:
  std::vector<double> x_, y_;
};

inline std::vector<double> log10_of(const std::vector<double>& values) {
  std::vector<double> logs;
  logs.reserve(values.size());
  for (double v : values) logs.push_back(std::log10(v));
  return logs;
}

class TableCompressibility {
 public:
  // stress ascending (> 0), void_ratio descending, as many of each, two or more.
  TableCompressibility(const std::vector<double>& stress, std::vector<double> void_ratio)
      : line_(log10_of(stress), std::move(void_ratio)) {}

  double void_ratio(double stress) const { return line_.value(std::log10(stress)); }
  double stress(double e) const { return std::pow(10.0, line_.inverse(e)); }
  // ds/de = ln(10) s / (de/dlog10 s) on the segment of e, found once for both.
  StressAndSlope stress_and_slope(double e) const {
    const std::size_t segment = line_.segment_of_value(e);
    const double s = std::pow(10.0, line_.inverse(e, segment));
    return {s, std::numbers::ln10 * s / line_.slope(segment)};
  }
  double stress_slope(double e) const { return stress_and_slope(e).slope; }
  // The stresses the table was measured over.
  double smallest_stress() const { return std::pow(10.0, line_.front_x()); }
  double largest_stress() const { return std::pow(10.0, line_.back_x()); }

 private:
  PiecewiseLine line_;  // e against log10 s
};

class TablePermeability {
 public:
  // void_ratio ascending, conductivity ascending (> 0), two or more of each.
  TablePermeability(std::vector<double> void_ratio, const std::vector<double>& conductivity)
      : line_(std::move(void_ratio), log10_of(conductivity)) {}

  double conductivity(double e) const { return std::pow(10.0, line_.value(e)); }
  // dk/de = ln(10) k dlog10 k/de, the segment of e found once for both.
  ConductivityAndSlope conductivity_and_slope(double e) const {
    const std::size_t segment = line_.segment_of(e);
    const double k = std::pow(10.0, line_.value(e, segment));
    return {k, std::numbers::ln10 * k * line_.slope(segment)};
  }
  double conductivity_slope(double e) const { return conductivity_and_slope(e).slope; }
  double smallest_void_ratio() const { return line_.front_x(); }
  double largest_void_ratio() const { return line_.back_x(); }

 private:
  PiecewiseLine line_;  // log10 k against e
};

}  // namespace slurox::material
