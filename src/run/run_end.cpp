#include "run/run_end.h"

#include <string>

#include "base/number_text.h"
#include "output/conpro.h"
#include "output/record_writer.h"
#include "run/crust.h"
#include "run/finite_checks.h"
#include "run/postpro.h"
#include "base/run_stop.h"

namespace slurox::run_control {

namespace {

using output::write_free;

// The closing records of "ts.out": the solids height of the column and the
// times at which a self-weight switch gave its boundary back to the flux. The
// legacy rules read a switch time of 0 as no switch.
void write_summary(RunContext& run) {
  const auto& p = run.params;
  const auto& loop = run.loop;
  const double HREF = run.column.HREF;
  write_free(run.files.ts, {"THE TOTAL HEIGHT OF SOIL SOLID IS ", stated_solids_height(run)});
  const bool top_switched = p.legacy_rules ? loop.TDESIC != 0.0 : loop.top_switched;
  const bool bottom_switched = p.legacy_rules ? loop.TSWEND != 0.0 : loop.bottom_switched;
  if (top_switched) {
    write_free(run.files.ts,
               {" THE DESSICATION PROCESS START AT : ", loop.TDESIC * HREF / p.soil.K0});
  }
  if (bottom_switched) {
    write_free(run.files.ts, {" TIME WHEN THE SELF-WEIGHT CONSOLIDATION ENDS AT", " BOTTOM : ",
                              loop.TSWEND * HREF / p.soil.K0});
  }
}

// The final column goes to the echo file with the listed elevations, so that
// each pair joins a void ratio and an elevation of the same node and the final
// height is the top, also after a bottom refinement.
void write_final_column(RunContext& run) {
  output::conpro(run.files.input, run.listing.ZLIST, run.column.EVOID, run.loop.TIME,
                 run.params.soil.K0, run.loop.NLIST, run.column.HREF);
}

}  // namespace

double stated_solids_height(const RunContext& run) {
  const auto& col = run.column;
  const double E0 = run.params.soil.E0;
  if (run.params.legacy_rules) return col.HREF / (1.0 + E0);
  double solids = 0.0;
  for (std::int32_t i = 0; i + 1 < col.NNODE; ++i) {
    solids += col.HREF * col.DXI[static_cast<std::size_t>(i)] / (1.0 + E0);
  }
  return solids;
}

void write_results(RunContext& run) {
  const auto& p = run.params;
  auto& col = run.column;
  auto& loop = run.loop;
  const output::PostproSinks sinks{run.console, run.files.vd, run.files.ts};
  PostproInput in;
  in.ERATIO = col.ERATIO;
  in.ZNODE = col.ZNODE;
  in.DXI = col.DXI;
  in.NNODE = col.NNODE;
  in.HREF = col.HREF;
  in.TIME = loop.TIME;
  in.TSTART = loop.TSTART;
  in.desiccation_code = p.desiccation_code;
  in.IBOTREF = loop.refinement.IBOTREF;
  in.ITOPREF = loop.refinement.ITOPREF;
  in.NADDBOT = loop.refinement.NADDBOT;
  in.NADDTOP = loop.refinement.NADDTOP;
  in.ISTEADY = loop.ISTEADY;
  in.ESS = col.ESS;
  in.ZSS = col.ZSS;
  in.QTOP = loop.QTOP;
  in.QBOT = loop.QBOT;
  in.HT = p.boundary.HT;
  in.ECRUST = col.ECRUST;
  in.ME = p.ME;
  in.ICRACKPREV = loop.ICRACKPREV;
  const output::HostResultArrays host{run.arrays.RNODE, run.arrays.RELEV, run.arrays.RVOID,
                                      run.arrays.RTIME, run.arrays.RHEIGHT};
  // A listing with a figure that is not finite (a pore pressure whose stress
  // overflows, with a column that is finite) is not written: the run stops.
  const output::ListedColumn listed =
      prepare_listing(run.listing, p.soil, in, col.EVOID, loop.NLIST);
  if (auto fault = listing_not_finite(listed)) {
    stop_not_finite(run.console, *fault, loop.TIME * col.HREF / p.soil.K0);
  }
  output::write_listing(listed, sinks, run.listing.counters, host);
  run.listed_time = loop.TIME;
  if (run.listener != nullptr && !run.listener->listed(run, listed)) run.cancelled = true;
}

void end_of_run(RunContext& run) {
  // The closing records are written only when every one of them can be.
  if (run.params.has_desiccation()) check_crack_record(run, CrackRecord::Final);
  write_results(run);
  write_final_column(run);
  if (run.params.has_desiccation()) write_crack_record(run, CrackRecord::Final);
  write_summary(run);
}

void end_of_cancelled_run(RunContext& run) {
  if (!(run.listed_time == run.loop.TIME)) write_results(run);
  write_final_column(run);
  if (run.params.has_desiccation()) write_crack_record(run, CrackRecord::Final);
  write_summary(run);
}

void stop_at_minimum_void_ratio(RunContext& run, std::int32_t node) {
  write_results(run);
  write_final_column(run);
  write_free(run.console, {" REACH THE MINIMUM VOID RATIO AT NODE ", node});
  write_free(run.console, {" PROGRAM STOPS FOR REACHING MINIMUM VOID RATIO!"});
  write_summary(run);
  throw RunStop(StopKind::MinimumVoidRatio,
                "node " + std::to_string(node) + " reached the minimum void ratio ME at time " +
                    number_text(run.loop.TIME * run.column.HREF / run.params.soil.K0));
}

}  // namespace slurox::run_control
