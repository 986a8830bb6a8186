#pragma once
// The surcharge of a drained top as a function of time: the surcharge at the
// start, each step's from its time on, each ramp linear over its span from the
// surcharge acting when it begins. Between two of its changes (a step, the
// beginning or the end of a ramp) it is constant or linear, so the
// integrator runs each piece on its own, stopping at every change as at an
// output time: no step crosses a jump or a kink.

#include <cstddef>
#include <span>
#include <vector>

#include "slurox/case.hpp"

namespace slurox::adaptive {

// The surcharge from `begin` to `end`: from `load` linearly to `end_load`,
// or constant when the two are the same.
struct SurchargePiece {
  double begin = 0.0;
  double load = 0.0;
  double end = 0.0;
  double end_load = 0.0;
  bool constant() const { return end_load == load; }
  double at(double time) const {
    if (constant()) return load;
    return load + (end_load - load) * ((time - begin) / (end - begin));
  }
};

class SurchargeSchedule {
 public:
  // The loads after the start in time order, as check_case passes them.
  SurchargeSchedule(double start, double initial, std::span<const Load> loads);

  // The piece acting from `time` on, a step at `time` already acting (the
  // last piece ends at infinity).
  SurchargePiece piece_at(double time) const;
  // The surcharge acting at `time` (after a step at it).
  double at(double time) const;
  // The times the schedule changes, ascending (a time once), the start's own
  // step included.
  const std::vector<double>& changes() const { return changes_; }
  // The surcharge under which the column comes to its steady state.
  double final_load() const { return knots_.back().load; }

 private:
  // The schedule is linear between consecutive knots; a step is two knots at
  // one time, the surcharge before it and after it.
  struct Knot {
    double time = 0.0;
    double load = 0.0;
  };
  std::size_t knot_at(double time) const;

  std::vector<Knot> knots_;
  std::vector<double> changes_;
};

}  // namespace slurox::adaptive
