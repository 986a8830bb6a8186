#pragma once
// The rules a run of the legacy scheme keeps. The legacy entry runs with the
// system's own, whose files stay as they are; a case file runs with the
// corrected ones, which real boundary values and stages need. The rules are
// chosen once, by the dialogue from RunInputs::legacy_rules, and each place
// where a correction applies reads its own member. A run is given one of the
// two sets below, never a mixture: the members name the corrections, they
// are not options.

namespace slurox::run_control {

struct Rules {
  // The water over a drained base stands at the current top, in the transient
  // and in its steady state (solver::WaterTable::CurrentTop): a pressure-head
  // base drains against HB under the column's own height, its base node
  // following its stress, and a pervious base lying above the datum takes
  // the column's height.
  bool water_at_current_top = false;
  // The steady state solves its equations node by node (steady_seepage):
  // a bounded search for the flow of a pressure-head base, the top node at
  // the void ratio of LT on every path, a stop when the seepage would lift
  // the column; for a staged run, the steady state of the column its whole
  // schedule places.
  bool steady_state_by_nodes = false;
  // A filling schedule places exactly what it asks: each stage its rate
  // times its duration, a layer its height at its time, nothing in the gaps
  // (fill_by_schedule), and a halved step goes back to the stage it began
  // in.
  bool filling_as_scheduled = false;
  // A pond filled from empty holds only what its schedule places: the
  // starting column the set-up gives it is the start of its first stage.
  bool empty_start_within_schedule = false;
  // A staged run ends by quiet steps or by its steady state only once its
  // schedule is done.
  bool staged_run_ends_after_schedule = false;
  // The summary states the solids of the column (the sum over its elements),
  // not the reference height over 1 + E0.
  bool solids_of_column = false;
  // A self-weight switch is reported by whether it happened, so that one at
  // time 0 is reported like any other (not by a switch time other than 0).
  bool switch_at_time_zero_reported = false;
  // An iterate that is not finite is an iteration that failed: it halves the
  // step (the halving bound still applies) instead of stopping the run.
  bool failed_iterate_halves_step = false;
  // A step cut back to an output time it had all but reached goes from its
  // start to that time, never by a step of zero.
  bool step_to_output_time_from_start = false;

  static constexpr Rules legacy() { return {}; }
  static constexpr Rules corrected() {
    return {.water_at_current_top = true,
            .steady_state_by_nodes = true,
            .filling_as_scheduled = true,
            .empty_start_within_schedule = true,
            .staged_run_ends_after_schedule = true,
            .solids_of_column = true,
            .switch_at_time_zero_reported = true,
            .failed_iterate_halves_step = true,
            .step_to_output_time_from_start = true};
  }
  static constexpr Rules of(bool legacy_rules) { return legacy_rules ? legacy() : corrected(); }
};

}  // namespace slurox::run_control
