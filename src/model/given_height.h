#pragma once
// The height H0 a run is given: the case's own, but for a continued column
// whose H0 is 0, which stands for the height of its profile (the level a
// pervious or pressure-head base takes its water from).

#include "slurox/case.hpp"

namespace slurox::case_file {

inline double given_height(const Case& c) {
  if (!c.continued() || c.layer.H0 != 0.0) return c.layer.H0;
  return c.profile.back().elevation - c.profile.front().elevation;
}

}  // namespace slurox::case_file
