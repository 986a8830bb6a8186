#include "run/step_bounds.h"

#include <cstdio>

namespace slurox::run_control {

namespace {

constexpr const char* kStopsLine = " PROGRAM STOPS FOR A NUMERICAL FAILURE!";

}  // namespace

bool is_not_advancing(double advanced, double remaining, std::int32_t steps_left,
                      double largest_step) {
  const double window = kProgressWindow;
  const bool slow = !(advanced >= window * largest_step * kSlowStepFraction);
  const bool out_of_reach = !(advanced * (static_cast<double>(steps_left) / window) >= remaining);
  return slow && out_of_reach;
}

solver::RoutineStop step_bound_reached(std::int32_t max_steps, double time) {
  char what[128];
  std::snprintf(what, sizeof what, "the run reached its bound of %d steps at time %.6g",
                static_cast<int>(max_steps), time);
  return solver::numerical_failure(
      what, {{" THE BOUND OF ", max_steps, "STEPS OF THE RUN IS REACHED AT TIME ", time},
             {kStopsLine}});
}

solver::RoutineStop halvings_exhausted(std::int32_t halvings, double time) {
  char what[128];
  std::snprintf(what, sizeof what,
                "the step was halved %d times without being accepted at time %.6g",
                static_cast<int>(halvings), time);
  return solver::numerical_failure(
      what, {{" THE STEP WAS HALVED ", halvings, "TIMES WITHOUT BEING ACCEPTED AT TIME ", time},
             {kStopsLine}});
}

solver::RoutineStop step_too_small(double step, double time) {
  char what[128];
  std::snprintf(what, sizeof what, "the step %.6g is too small to change the time %.6g", step,
                time);
  return solver::numerical_failure(
      what, {{" THE STEP ", step, "IS TOO SMALL TO CHANGE THE TIME ", time}, {kStopsLine}});
}

solver::RoutineStop not_advancing(double window_start, double time, double last_output_time,
                                  std::int32_t max_steps) {
  char what[256];
  std::snprintf(what, sizeof what,
                "the run is not advancing: its last %d steps took the time from %.6g to %.6g, "
                "too slowly to reach its last output time %.6g within its bound of %d steps",
                static_cast<int>(kProgressWindow), window_start, time, last_output_time,
                static_cast<int>(max_steps));
  return solver::numerical_failure(what, {{" THE RUN IS NOT ADVANCING: ITS LAST ", kProgressWindow,
                                           "STEPS TOOK THE TIME FROM ", window_start, "TO ", time},
                                          {kStopsLine}});
}

}  // namespace slurox::run_control
