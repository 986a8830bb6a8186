/*
 * Judges whether a run's pace can still bring it to its end, and ends runs that have met a bound.
 * Each stop function writes its own console line, formats the same figures into a message and
 * passes it to a shared helper, which writes the closing line and throws, so control does not come
 * back to the caller.
 */
#include "run/step_bounds.h"

#include <cstdio>
#include <string>

#include "output/record_writer.h"
#include "base/run_stop.h"

namespace slurox::run_control {

namespace {

[[noreturn]] void stop(std::ostream& console, const char* what) {
  output::write_free(console, {" PROGRAM STOPS FOR A NUMERICAL FAILURE!"});
  throw RunStop(StopKind::NumericalFailure, what);
}

}  // namespace

// With a largest step of 2, slow means an advance under 5000 * 2 * 0.001 = 10 per window. If 20000
// steps are left, that is 4 windows, so an advance of 3 covers 12: a remaining 15 gives true, a
// remaining 11 false.
bool is_not_advancing(double advanced, double remaining, std::int32_t steps_left,
                      double largest_step) {
  const double window = kProgressWindow;
  // The negated comparisons make an advance that is NaN count as both slow and out of reach.
  const bool slow = !(advanced >= window * largest_step * kSlowStepFraction);
  const bool out_of_reach = !(advanced * (static_cast<double>(steps_left) / window) >= remaining);
  return slow && out_of_reach;
}

void stop_at_step_bound(std::ostream& console, std::int32_t max_steps, double time) {
  output::write_free(console, {" THE BOUND OF ", max_steps, "STEPS OF THE RUN IS REACHED AT TIME ",
                               time});
  char what[128];
  std::snprintf(what, sizeof what, "the run reached its bound of %d steps at time %.6g",
                static_cast<int>(max_steps), time);
  stop(console, what);
}

void stop_after_halvings(std::ostream& console, std::int32_t halvings, double time) {
  output::write_free(console, {" THE STEP WAS HALVED ", halvings,
                               "TIMES WITHOUT BEING ACCEPTED AT TIME ", time});
  char what[128];
  std::snprintf(what, sizeof what,
                "the step was halved %d times without being accepted at time %.6g",
                static_cast<int>(halvings), time);
  stop(console, what);
}

void stop_for_step_too_small(std::ostream& console, double step, double time) {
  output::write_free(console, {" THE STEP ", step, "IS TOO SMALL TO CHANGE THE TIME ", time});
  char what[128];
  std::snprintf(what, sizeof what, "the step %.6g is too small to change the time %.6g", step,
                time);
  stop(console, what);
}

void stop_not_advancing(std::ostream& console, double window_start, double time,
                        double last_output_time, std::int32_t max_steps) {
  output::write_free(console, {" THE RUN IS NOT ADVANCING: ITS LAST ", kProgressWindow,
                               "STEPS TOOK THE TIME FROM ", window_start, "TO ", time});
  // The fixed text alone is longer than 128 characters, so this message needs the larger buffer;
  // snprintf would cut it short otherwise.
  char what[256];
  std::snprintf(what, sizeof what,
                "the run is not advancing: its last %d steps took the time from %.6g to %.6g, "
                "too slowly to reach its last output time %.6g within its bound of %d steps",
                static_cast<int>(kProgressWindow), window_start, time, last_output_time,
                static_cast<int>(max_steps));
  stop(console, what);
}

}  // namespace slurox::run_control
