#pragma once
// The basin of a pond: its plan area, linear in elevation between the points
// of its table, the volume it holds below an elevation and the elevation at
// which it holds a volume. Beyond the table the area of its last segment
// goes on linearly (check_case keeps a pond's fill within the table).

#include <vector>

#include "slurox/case.hpp"

namespace slurox::pond {

class Basin {
 public:
  // The points are as check_case accepts them: 2 or more, rising in
  // elevation, every area > 0.
  explicit Basin(std::vector<AreaPoint> points);

  double bottom() const { return points_.front().elevation; }
  double top() const { return points_.back().elevation; }
  double area_at(double elevation) const;
  // The volume between the bottom of the table and the elevation (negative
  // below the bottom).
  double volume_below(double elevation) const;
  // The elevation at which the basin holds `volume` above the bottom of the
  // table: the inverse of volume_below.
  double elevation_of(double volume) const;
  // The elevations of the table's points, bottom up.
  std::vector<double> breaks() const;

 private:
  // The segment that holds the elevation, the last for one above the table
  // and the first for one below it.
  std::size_t segment_of(double elevation) const;
  std::vector<AreaPoint> points_;
  std::vector<double> volume_at_point_;  // below each point
};

}  // namespace slurox::pond
