/*
 * Ties the run's state to the solver's staged filling and answers what the time loop asks of the
 * schedule. Filling moves the stage pointer, the flag and the height placed ahead in the loop
 * state; a rejected step restores all three from the copies held for its start, so those must be
 * saved before filling.
 */
#include "run/filling_schedule.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "solver/scheduled_filling.h"

namespace slurox::run_control {

void fill_by_schedule(RunContext& run) {
  auto& col = run.column;
  auto& loop = run.loop;
  const auto& p = run.params;
  solver::fill_by_schedule(col.NNODE, loop.ISTAGEFLAG, loop.TBFN, loop.TEFN, col.ZNODE,
                           loop.TSTEP, loop.DT, col.ERATIO, p.FRH, p.soil.E0, p.soil.K0,
                           loop.TIME, col.ZBOT, col.DXI, loop.ISTAGE, col.HREF, loop.DTMAX,
                           p.NS, loop.placed_ahead, run.scratch.step);
  // Read after the solver call, because filling can move the top node; HMAX never falls here.
  col.HMAX = std::max(col.HMAX, col.ZNODE[static_cast<std::size_t>(col.NNODE) - 1]);
}

void return_to_stage_of_step_start(LoopState& loop) {
  loop.ISTAGE = loop.ISTAGE_START;
  loop.ISTAGEFLAG = loop.ISTAGEFLAG_START;
  loop.placed_ahead = loop.placed_ahead_at_step_start;
}

bool schedule_is_done(const RunContext& run) {
  const auto& p = run.params;
  const auto& loop = run.loop;
  if (p.NS <= 0) return true;
  // With FRH 2, 0, 1, 0 this ends as 3, so ISTAGE must reach 4, and TIME must also reach the
  // beginning of stage 4 although it places nothing.
  std::int32_t last_placing = 0;
  for (std::int32_t s = 1; s <= p.NS; ++s) {
    if (p.FRH[static_cast<std::size_t>(s - 1)] > 0.0) last_placing = s;
  }
  return loop.ISTAGE > last_placing && loop.TIME >= loop.TBFN[static_cast<std::size_t>(p.NS - 1)];
}

double scheduled_height(const RunParameters& p) {
  return solver::scheduled_height(p.TBF, p.TEF, p.FRH, p.NS, p.starting_time);
}

}  // namespace slurox::run_control
