#include "run/set_up.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "base/one_based.h"
#include "material/constitutive.h"
#include "material/real_power.h"
#include "output/record_writer.h"
#include "run/filling_schedule.h"
#include "run/finite_checks.h"
#include "run/session_files.h"
#include "base/run_stop.h"
#include "solver/nodint.h"
#include "solver/ssc.h"
#include "solver/steady_height_record.h"
#include "solver/steady_seepage.h"

namespace slurox::run_control {

namespace {

using output::write_free;

// ZSS of the nodes the steady state does not reach: the single-precision
// value of 1e-20, which keeps the end test of the loop from firing.
constexpr double kNoSteadyElevation = 9.999999682655225e-21;

// The nodes a run starts with: the base grid (and the elevation above its
// top that the uniform layout writes) and the given pairs of a continued run.
// A run whose flux boundary (a top or a bottom code 1) is refined, by as many
// nodes as the void ratio there comes close to ME, grows its storage before
// each refinement that needs more (grow_node_storage_in_run).
std::size_t nodes_needed(const RunParameters& p) {
  std::size_t nodes = static_cast<std::size_t>(kBaseNodes) + 1;
  if (p.continue_code == 1) nodes = std::max(nodes, static_cast<std::size_t>(p.ND));
  return nodes;
}

void refuse(std::ostream& console, std::string_view line, const char* what) {
  write_free(console, {line});
  throw RunStop(StopKind::RefusedInput, what);
}

// The desiccation path needs a cracking function and a shrinkage law with
// finite values: with the crust constants left at zero every figure of the
// run would be NaN, so such a run is refused instead of writing files of NaN.
void refuse_desiccation_without_crust(const RunParameters& p, std::ostream& console) {
  if (!p.has_desiccation()) return;
  const auto& crust = p.crust;
  const double crust_void_ratio = material::vc(0.0, crust.d, crust.a, crust.b, crust.c);
  if (!std::isfinite(crust_void_ratio) || crust.A2 == 0.0 || crust.B2 == 0.0) {
    refuse(console,
           "THE CRUST CONSTANTS (A2, B2, a, b, c, d) ARE NOT GIVEN: 3-D DESSICATION CANNOT BE "
           "COMPUTED!",
           "crust constants not given");
  }
}

// The reference height of a staged run holds every stage's height: a rate
// over the stage's duration, or the layer of a stage of no duration. A pause
// places nothing, whatever the sign of its entry.
double staged_reference_height(const RunParameters& p) {
  double HREF = p.H0;
  for (std::size_t s = 0; s < static_cast<std::size_t>(p.NS); ++s) {
    if (p.FRH[s] <= 0.0) continue;
    HREF += (p.TEF[s] - p.TBF[s]) * p.FRH[s];
    if (p.TBF[s] == p.TEF[s]) HREF += p.FRH[s];
  }
  return HREF;
}

void open_result_files(SessionFiles& files, std::ostream& console) {
  open_once(files, files.vd, "vd.out", console);
  open_once(files, files.heights, "heights.out", console);
  open_once(files, files.voids, "voids.out", console);
  open_once(files, files.ts, "ts.out", console);
  write_free(files.ts, {"                        AVERAGE   CUMULATED  CUMULATED"});
  write_free(files.ts,
             {"              SOIL        DRY      OUTFLOW    OUTFLOW          CRUST\t"});
  write_free(files.ts,
             {"  -TIME-    -HEIGHT-   -DENSITY-    -TOP-     -BOTTOM-      -THINKNESS-"});
  open_once(files, files.tc, "tc.out", console);
  write_free(files.tc, {"              CRACK     SOIL     TOTAL     CRACK",
                        "     FLUID SIDE-WALL SIMULATED"});
  write_free(files.tc, {"   -TIME-    -DEPTH-  -HEIGHT-",
                        "  -VOLUME-  -VOLUME-  -VOLUME- -LOSS-  -RATE-"});
}

bool finite_positive(double x) { return std::isfinite(x) && x > 0.0; }

// E0 and K0 scale every length and time of the run: both must be finite and
// positive, which the checks of the dialogue do not quite guarantee (an
// exponent can overflow them).
void form_reference_values(RunParameters& p, std::ostream& console) {
  auto& soil = p.soil;
  soil.E0 = soil.A1 * material::real_power(soil.Z1, soil.B1);
  soil.K0 = soil.C * material::real_power(soil.E0, soil.D);
  write_free(console, {"E0 = ", soil.E0});
  write_free(console, {"K0 = ", soil.K0});
  if (!finite_positive(soil.E0) || !finite_positive(soil.K0)) {
    refuse(console, "THE CONSTANTS GIVE NO FINITE POSITIVE E0 AND K0!",
           "E0 or K0 not finite and positive");
  }
}

// The column of a continued run from the given pairs, bottom up.
void build_continued_column(RunContext& run) {
  auto& col = run.column;
  auto& p = run.params;
  for (std::int32_t j = 0; j < p.ND; ++j) {
    col.ZNODE[static_cast<std::size_t>(j)] = run.inputs.given_ZNODE[static_cast<std::size_t>(j)];
    col.ERATIO[static_cast<std::size_t>(j)] = run.inputs.given_ERATIO[static_cast<std::size_t>(j)];
  }
  const auto built = solver::nodint(p.soil.E0, col.ERATIO, col.DXI, col.NNODE, col.ZNODE, p.ND,
                                    run.scratch.nodint);
  p.H0 = built.H0;
  run.inputs.H0 = built.H0;  // the host sees the height at E0 of its profile
  col.ZBOT = built.ZBOT;
}

// A uniform slurry at E0 in NNODE - 1 elements of equal height. The spacing
// 1/(NNODE - 1) is formed in single precision, as the column has always been
// laid out: its top lies at about 1.0000000474974513 H0.
void build_uniform_column(RunContext& run) {
  auto& col = run.column;
  const OneBased ZNODE(std::span<double>(col.ZNODE));
  const OneBased ERATIO(std::span<double>(col.ERATIO));
  const OneBased DXI(std::span<double>(col.DXI));
  const double f = static_cast<double>(1.0F / static_cast<float>(col.NNODE - 1));
  ZNODE(1) = col.ZBOT;
  for (std::int32_t i = 1; i <= col.NNODE; ++i) {
    DXI(i) = (f * run.params.H0) / col.HREF;
    ERATIO(i) = 1.0;
    ZNODE(i + 1) = ZNODE(i) + col.HREF * DXI(i);
  }
}

void normalise_times(RunContext& run, double first_step) {
  auto& loop = run.loop;
  const auto& p = run.params;
  const double K0 = p.soil.K0;
  const double HREF = run.column.HREF;
  loop.DT = first_step * K0 / HREF;
  loop.DTMAX = K0 * p.MAXDT / HREF;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kTableCapacity); ++i) {
    loop.TEFN[i] = p.TEF[i] * K0 / HREF;
    loop.TOUT[i] = p.OPT[i] * K0 / HREF;
    loop.TBFN[i] = p.TBF[i] * K0 / HREF;
  }
}

// The starting values of the node arrays from entry `first` on: those of
// the whole arrays at the set-up, and of the entries that storage grown
// during the run adds, so that a run finds past its column what storage of
// that size from the set-up would hold.
void initialise_node_entries(RunContext& run, std::size_t first) {
  auto& col = run.column;
  const double E0 = run.params.soil.E0;
  const auto from = [first](NodeArray& array, double value) {
    std::fill(array.begin() + static_cast<std::ptrdiff_t>(first), array.end(), value);
  };
  from(col.SIGT, 0.0);
  from(col.EMID, 0.0);
  from(col.EVOID, E0);
  from(col.RCOEF, 0.0);
  from(col.ESS, E0);
  from(col.XSOL, 1.0);
  from(col.CCOEF, 0.0);
  from(col.BCOEF, 0.0);
  from(col.ACOEF, 0.0);
  from(col.ECRUST, 0.0);
  from(col.ZSS, kNoSteadyElevation);
  const auto column = static_cast<std::size_t>(col.NNODE);
  const auto beyond = static_cast<std::ptrdiff_t>(std::max(first, column));
  std::fill(col.ZNODE.begin() + beyond, col.ZNODE.end(), 0.0);
  std::fill(col.DXI.begin() + beyond, col.DXI.end(), 0.0);
  std::fill(col.ERATIO.begin() + beyond, col.ERATIO.end(), 0.0);
}

void initialise_node_arrays(RunContext& run) { initialise_node_entries(run, 0); }

// Every scalar the loop starts from. NQUIET, ZTOPPREV and DTLAST are set
// here too, so that a run does not depend on an earlier run of the session.
void initialise_loop(RunContext& run) {
  auto& loop = run.loop;
  const auto& p = run.params;
  loop.ISTAGEFLAG = 0;
  loop.ISTAGE = 1;
  loop.QTOP = 0.0;
  loop.QBOT = 0.0;
  loop.ISTEADY = 0;
  loop.ICRFIRST = 0;
  loop.ICRSTART = 0;
  loop.ITOPSW = 0;
  loop.IBOTSW = 0;
  loop.TDESIC = 0.0;
  loop.TSWEND = 0.0;
  loop.top_switched = false;
  loop.bottom_switched = false;
  loop.TSTART = p.soil.K0 * p.starting_time / run.column.HREF;
  loop.TCRACK0 = loop.TSTART;
  loop.VTOP = p.boundary.VT;
  loop.VBOT = p.boundary.VB;
  loop.ERRPREV = 1.0;
  loop.NQUIET = 0;
  loop.ZTOPPREV = 0.0;
  loop.DTLAST = 0.0;
  // The desiccation volumes too: a run does not depend on an earlier one.
  loop.VSOIL = 0.0;
  loop.VCRACK = 0.0;
  loop.VEVTOP = 0.0;
  loop.VEVBOT = 0.0;
  loop.VEVAP = 0.0;
  loop.ZCRACK0 = 0.0;
  loop.steps = 0;
  loop.solves = 0;
  loop.placed_ahead = 0.0;
  loop.placed_ahead_at_step_start = 0.0;
}

// Height at E0 of the column: (1 + E0) times its solids.
double height_at_E0(const SoilColumn& col) {
  double sum = 0.0;
  for (std::int32_t i = 0; i + 1 < col.NNODE; ++i) {
    sum += col.HREF * col.DXI[static_cast<std::size_t>(i)];
  }
  return sum;
}

// The head path of the steady state writes its velocity and head loss to
// "vd.out"; they reach the file only once the steady state is known to be
// finite, so that a steady state that is not a number leaves none of its
// figures there.
void compute_steady_state(RunContext& run) {
  auto& col = run.column;
  auto& p = run.params;
  std::ostringstream records;
  try {
    if (p.rules.steady_state_by_nodes) {
      // A staged run tends to the steady state of the column its whole schedule
      // places: each step places exactly its share, so that column is known now,
      // and the run may end by the steady state only once it is all in place.
      double placed = height_at_E0(col) - run.loop.placed_ahead;
      if (p.is_staged()) placed += scheduled_height(p);
      const auto n = static_cast<std::size_t>(col.NNODE);
      const solver::SteadyColumn column{col.NNODE, col.ZBOT, placed,
                                        std::span<const double>(col.ERATIO).first(n),
                                        std::span<const double>(col.ZNODE).first(n)};
      solver::steady_seepage(column, p.soil, p.boundary, col.ESS, col.ZSS, run.loop.ISTEADY,
                             run.scratch.steady, records);
    } else {
      const solver::SscColumn column{col.ERATIO, col.DXI,  col.ZNODE, col.NNODE,
                                     col.ZBOT,   col.HREF, p.H0,      col.HMAX};
      const solver::SscResult result{col.ESS, col.ZSS, col.SIGEFF};
      solver::ssc(column, p.soil, p.boundary, p.desiccation_code, p.ME, result, run.loop.ISTEADY,
                  run.scratch.ssc, records);
    }
  } catch (...) {
    run.files.vd << records.str();
    throw;
  }
  const double steady_top = col.ZSS[static_cast<std::size_t>(col.NNODE) - 1];
  solver::write_steady_state_height(run.console, steady_top);
  if (run.loop.ISTEADY == 1) {
    auto fault = first_not_finite("STEADY-STATE VOID RATIO", col.ESS, col.NNODE);
    if (!fault) fault = first_not_finite("STEADY-STATE ELEVATION", col.ZSS, col.NNODE);
    if (fault) throw not_finite_stop(*fault, p.starting_time);
  }
  run.files.vd << records.str();
}

// The candidate of the first step that keeps it within the first output
// time: that time itself, which is its distance from a start at 0. A first
// output time at or before 0 (after a negative start) gives its distance from
// the start instead, so that the first step goes forward.
double first_output_candidate(const RunParameters& p) {
  if (p.NO >= 1 && !(p.OPT[0] > 0.0)) return p.OPT[0] - p.starting_time;
  return p.OPT[0];
}

}  // namespace

void grow_node_storage_in_run(RunContext& run, std::size_t nodes) {
  const std::size_t held = run.column.ZNODE.size();
  if (nodes <= held) return;
  grow_node_storage(run, nodes);
  initialise_node_entries(run, held);
}

void set_up(RunContext& run) {
  auto& p = run.params;
  auto& col = run.column;
  grow_node_storage(run, nodes_needed(p));
  refuse_desiccation_without_crust(p, run.console);
  open_result_files(run.files, run.console);
  form_reference_values(p, run.console);

  const bool staged = p.is_staged();
  bool starts_ahead_of_schedule = false;
  col.HMAX = p.H0;
  col.NBASE = kResultRows;
  col.NNODE = kBaseNodes;
  col.ZBOT = 0.0;
  if (p.continue_code == 1) build_continued_column(run);
  col.HREF = staged ? staged_reference_height(p) : p.H0;
  if (p.continue_code == 1) {
    for (std::int32_t i = 0; i < col.NNODE; ++i) col.DXI[static_cast<std::size_t>(i)] /= col.HREF;
  }

  const double stress_candidate = -((p.soil.Z1 / p.soil.GW) / col.HREF) / p.soil.B1;
  double first_step = std::min(std::min(stress_candidate, p.MAXDT), first_output_candidate(p));
  if (staged) {
    // The first stage's duration joins the candidates when there is a stage
    // of some duration: without one the step would be 0 and never advance.
    const double stage_candidate = p.TEF[0] - p.TBF[0];
    if (p.NS > 0 && stage_candidate > 0.0) first_step = std::min(first_step, stage_candidate);
    // A run that starts from nothing starts from a twentieth of what the
    // first stage places in the first step. The corrected rules count that
    // column as the start of what the schedule places (placed_ahead, set
    // with the loop), so that the pond holds what its schedule places.
    if (p.H0 == 0.0) {
      p.H0 = first_step * 0.05000000074505806 * p.FRH[0];
      run.inputs.H0 = p.H0;
      starts_ahead_of_schedule = p.rules.empty_start_within_schedule;
    }
  }

  if (p.continue_code == 2) {
    if (staged && p.TBF[0] == p.TEF[0]) {
      output::write_free(run.console, {"PLEASE SPECIFY INITIAL HEIGHT INSTEAD OF INSTANEOUS",
                                       " FILLING!"});
      throw RunStop(StopKind::RefusedInput, "instantaneous first stage on a new column");
    }
    build_uniform_column(run);
  }
  // A column that is not finite is no column: the run reports none.
  if (auto fault = column_not_finite(col.ERATIO, col.ZNODE, col.NNODE)) {
    throw not_finite_stop(*fault, p.starting_time);
  }
  run.column_built = true;

  normalise_times(run, first_step);
  initialise_node_arrays(run);
  initialise_loop(run);
  if (starts_ahead_of_schedule) run.loop.placed_ahead = height_at_E0(col);
  if (!p.has_desiccation() && p.continue_code != 1) compute_steady_state(run);
}

}  // namespace slurox::run_control
