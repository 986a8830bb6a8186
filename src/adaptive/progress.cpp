#include "adaptive/progress.h"

#include <cmath>
#include <cstdio>

namespace slurox::adaptive {

ProgressWatch::ProgressWatch() : times_(static_cast<std::size_t>(kWindow), 0.0) {}

void ProgressWatch::restart(double time) {
  restart_time_ = time;
  steps_ = 0;
}

bool ProgressWatch::advancing(double time) {
  const auto slot = static_cast<std::size_t>(steps_ % kWindow);
  ++steps_;
  if (steps_ <= kWindow) {
    times_[slot] = time;
    return true;
  }
  // The slot holds the time of kWindow steps ago.
  const double before = times_[slot] - restart_time_;
  const double now = time - restart_time_;
  times_[slot] = time;
  // A time that stands still does not advance; one that moves on from the
  // restart itself (before = 0) does.
  if (now > before && (!(before > 0.0) || std::log(now / before) * kStepsPerEFold >= kWindow)) {
    return true;
  }
  char text[200];
  std::snprintf(text, sizeof text,
                "the run is not advancing: its last %d steps took the time since t = %.6g "
                "from %.6g to %.6g (more than %.0f steps for a factor e)",
                kWindow, restart_time_, before, now, kStepsPerEFold);
  why_ = text;
  return false;
}

}  // namespace slurox::adaptive
