#pragma once
// Whether a run is advancing. A sound run of a consolidating column takes
// steps that grow with the time since the integrator started (the column
// changes ever more slowly), so it multiplies that time by e in some tens to
// some hundreds of steps: at the tightest tolerances the scheme accepts the
// slowest stretch seen took about 2000 steps (an evaporating top drying to
// ME on 20000 cells; the slurries of bench/README.md and seepage bases
// fewer). A run whose error test is met only by steps that stay small, its
// rounding errors in the way, takes tens of thousands of steps for the same,
// and would run to its step bound for hours.
//
// The measure is the time since the last (re)start of the integrator, over a
// window of accepted steps: a run is not advancing when its last kWindow
// steps multiplied that time by less than exp(kWindow / kStepsPerEFold), that
// is, when it goes at a pace of more than kStepsPerEFold steps per factor e.
// A pace kept from a restart on is caught after about kStepsPerEFold steps,
// one that slows down later within a few windows. It counts steps, never
// the clock, so that a run stops at the same step on every machine.

#include <cstdint>
#include <string>
#include <vector>

namespace slurox::adaptive {

class ProgressWatch {
 public:
  static constexpr std::int32_t kWindow = 1000;
  static constexpr double kStepsPerEFold = 10000.0;

  ProgressWatch();
  // The integrator (re)starts at time.
  void restart(double time);
  // After every accepted step, at the time it reached: false when the run is
  // not advancing (why() says how).
  bool advancing(double time);
  const std::string& why() const { return why_; }

 private:
  std::vector<double> times_;  // the last kWindow times reached, a ring
  std::int64_t steps_ = 0;     // since the restart
  double restart_time_ = 0.0;
  std::string why_;
};

}  // namespace slurox::adaptive
