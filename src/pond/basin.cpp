#include "pond/basin.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace slurox::pond {
namespace {

// The rise above the foot of a segment at which it holds `volume`, its area
// `a` at the foot and growing by `slope` per unit rise: the root of
// a h + slope h^2 / 2 = volume, written so that a slope near zero loses no
// digits.
double rise_holding(double volume, double a, double slope) {
  const double discriminant = a * a + 2.0 * slope * volume;
  return 2.0 * volume / (a + std::sqrt(std::max(discriminant, 0.0)));
}

}  // namespace

Basin::Basin(std::vector<AreaPoint> points) : points_(std::move(points)) {
  volume_at_point_.assign(points_.size(), 0.0);
  for (std::size_t k = 1; k < points_.size(); ++k) {
    const double rise = points_[k].elevation - points_[k - 1].elevation;
    volume_at_point_[k] =
        volume_at_point_[k - 1] + 0.5 * (points_[k].area + points_[k - 1].area) * rise;
  }
}

std::size_t Basin::segment_of(double elevation) const {
  std::size_t k = 1;
  while (k + 1 < points_.size() && elevation > points_[k].elevation) ++k;
  return k;
}

double Basin::area_at(double elevation) const {
  const std::size_t k = segment_of(elevation);
  const AreaPoint& a = points_[k - 1];
  const AreaPoint& b = points_[k];
  return a.area + (b.area - a.area) * (elevation - a.elevation) / (b.elevation - a.elevation);
}

double Basin::volume_below(double elevation) const {
  const std::size_t k = segment_of(elevation);
  const AreaPoint& a = points_[k - 1];
  const double rise = elevation - a.elevation;
  return volume_at_point_[k - 1] + 0.5 * (a.area + area_at(elevation)) * rise;
}

double Basin::elevation_of(double volume) const {
  std::size_t k = 1;
  while (k + 1 < points_.size() && volume > volume_at_point_[k]) ++k;
  const AreaPoint& a = points_[k - 1];
  const AreaPoint& b = points_[k];
  const double slope = (b.area - a.area) / (b.elevation - a.elevation);
  return a.elevation + rise_holding(volume - volume_at_point_[k - 1], a.area, slope);
}

std::vector<double> Basin::breaks() const {
  std::vector<double> z;
  for (const AreaPoint& p : points_) z.push_back(p.elevation);
  return z;
}

}  // namespace slurox::pond
