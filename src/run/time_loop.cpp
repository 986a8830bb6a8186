// The time-marching loop of a run: from the starting time to the last output
// time in steps, each taken as an implicit step in the normalised void ratio
// ERATIO (e / E0) and iterated until it agrees with itself. All times inside
// the loop are normalised (real time times K0 / HREF); the console and the
// files are given real times.
//
// A step. Its end is the time reached plus DT, or the output time it would
// pass. At its start a column without a crust is redistributed onto its base
// grid (after the first step of the run), a staged run places what its
// filling stages give the step, and the boundary elements under a flux are
// refined. Two copies of the column are kept, as the step began and as it was
// refined, so that a step can be taken again.
//
// The iteration. Each iteration assembles the interior rows of the implicit
// equation at the void ratios EMID (the iterate itself in the first
// iteration of a step, the mean of the step's start EOLD and the last iterate
// in every later one), sets the rows of the two boundaries and solves the
// tridiagonal system for the nodes whose void ratio is not prescribed. The
// step has converged when no node's squared change between two successive
// iterates reaches ERROR1.
//
// Clamping. A solved void ratio above E0 is set to E0, one at or below zero
// to half the minimum void ratio ME; without a crust the two boundary nodes
// never end an iteration wetter than the step began them (a base under a
// water table that falls with the top follows its stress instead), and a
// drying crust is nowhere wetter than at the step's start.
//
// Halving. The error level of an iteration is its squared change per node.
// When it rises above that of the iteration before (1 at the start of a
// step, so that a first iteration above 1 halves too), the step is halved,
// to end half-way, and iterated again: from the refined column, or, in a
// staged run or under a crust, from the step's start (a staged run placing
// its filling again for the shorter step).
//
// Damping and acceptance at the iteration limit. A step still not converged
// after kIterationLimit iterations (halvings included) is damped once, the
// last two iterates averaged, and accepted as it stands.
//
// Acceptance. An accepted step takes its boundary velocities and outflows
// (and tests its self-weight switches, which may take it again with the
// flux), places its nodes, and chooses the next step: DT grows by half up to
// MAXDT, except after a step that landed on an output time, which keeps its
// size; the next output interval starts from the last grown step. The
// staged-filling step keeps a step within a twentieth of its stage and cuts
// it back to end where the stage ends (the corrected rules also land it on
// the time of a layer); after the step in which a crack first appears the
// step starts again from the stress-based first step.
//
// The end tests, in this order after every accepted step: more than three
// quiet steps in a row (no node moving faster than ERROR), a runaway
// marching difference after the fifth step of an interval, a node at the
// minimum void ratio (a stop), the top come down to its steady state, and the
// last output time reached. A staged run of the corrected rules ends by quiet
// steps or its steady state only once its schedule is done. An output
// interval is left at its output time, or after kStepLimit steps at the time
// reached; a run whose listener asked it to stop ends after the step.
//
// The guards. Every figure the loop forms (the column of each iterate, the
// prescribed boundary values, the elevations, the velocities and outflows)
// is looked at as it is formed: one that is not finite takes the run back to
// its last accepted step and stops it as a numerical failure. Under the
// corrected rules an iterate that is not finite is an iteration that failed
// instead: it halves the step, which starts again. The bounds of
// step_bounds.h end every run in finite time: the accepted steps of a run,
// the halvings of one step in a row, and a step that can neither change the
// time nor grow until it does, and a run whose steps no longer move its time
// on towards its last output time.

#include "run/time_loop.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "base/boundary_codes.h"
#include "base/one_based.h"
#include "material/constitutive.h"
#include "output/record_writer.h"
#include "run/crust.h"
#include "run/filling_schedule.h"
#include "run/finite_checks.h"
#include "run/run_end.h"
#include "run/set_up.h"
#include "run/step_bounds.h"
#include "solver/bouncon.h"
#include "solver/boundary_conditions.h"
#include "solver/boundmod.h"
#include "solver/matcoe.h"
#include "solver/nodredis.h"
#include "solver/step.h"
#include "solver/tridag.h"

namespace slurox::run_control {

namespace {

using output::FieldList;
using output::write_free;
using output::write_record;

constexpr FieldList kIterationLine{"(' ITERATION NO.= ',I3,'   ERROR LEVEL = ',G10.5)"};
constexpr FieldList kTimeLine{
    "(' TIME = ',G11.5,' MARCHING DIFFERENCE= ',G10.5,' ITERATION NO = ',I3)"};
constexpr FieldList kQuietLine{"(' REACHED THE MINIMUM MARCHING DIFFERENCE = ',G10.5)"};

// An iteration count past this is damped once and accepted.
constexpr std::int32_t kIterationLimit = 600;
// Steps in one output interval before it is closed at the time reached.
constexpr std::int32_t kStepLimit = 10000000;

enum class StepEnd { NextStep, LeaveInterval, EndRun };

// Output times are labels and may be negative or zero: the loop compares the
// time with them. For a positive output time these are the tests TIME/TOUT > 1
// and TIME/TOUT == 1 the loop has always made (the quotient of two positive
// doubles exceeds 1 exactly when the dividend is the larger, and is 1 exactly
// when they are equal), so those runs take the same steps.
bool past(double time, double output_time) { return time > output_time; }
bool on(double time, double output_time) { return time == output_time; }

class TimeLoop {
 public:
  TimeLoop(RunContext& run, RunObserver* observer)
      : run_(run),
        observer_(observer),
        p_(run.params),
        soil_(run.params.soil),
        col_(run.column),
        loop_(run.loop),
        ZNODE_(std::span<double>(col_.ZNODE)),
        ERATIO_(std::span<double>(col_.ERATIO)),
        EVOID_(std::span<double>(col_.EVOID)),
        DXI_(std::span<double>(col_.DXI)),
        EOLD_(std::span<double>(col_.EOLD)),
        EPREV_(std::span<double>(col_.EPREV)),
        EMID_(std::span<double>(col_.EMID)),
        XSOL_(std::span<double>(col_.XSOL)) {}
  TimeLoop(const TimeLoop&) = delete;
  TimeLoop& operator=(const TimeLoop&) = delete;

  RunEnding march() {
    before_first_step();
    loop_.IOUT = 1;
    if (p_.NO < 1) return RunEnding::NoOutputTime;
    if (run_.cancelled) return RunEnding::Cancelled;
    for (loop_.IOUT = 1; loop_.IOUT <= p_.NO; ++loop_.IOUT) {
      // The last grown step of the previous interval replaces the step that
      // was shortened to land on its output time.
      if (loop_.IOUT > 1) loop_.DT = loop_.DTKEEP;
      loop_.DTKEEP = loop_.DT;
      loop_.KSTEP = 1;
      StepEnd end = StepEnd::NextStep;
      while (end == StepEnd::NextStep) end = take_step();
      if (end == StepEnd::EndRun) return ending_;
      write_results(run_);
      if (desiccation() && loop_.ICRACKPREV <= N()) write_crack_record(run_, CrackRecord::Output);
      if (run_.cancelled) return RunEnding::Cancelled;
    }
    return RunEnding::IntervalsExhausted;
  }

 private:
  // ---- the column's codes ---------------------------------------------------
  std::int32_t top_code() const { return p_.boundary.top_code; }
  std::int32_t bottom_code() const { return p_.boundary.bottom_code; }
  // A self-weight switch rewrites a code, and the host sees its variable so.
  void set_top_code(std::int32_t code) {
    p_.boundary.top_code = code;
    run_.inputs.top_code = code;
  }
  void set_bottom_code(std::int32_t code) {
    p_.boundary.bottom_code = code;
    run_.inputs.bottom_code = code;
  }
  std::int32_t N() const { return col_.NNODE; }
  bool desiccation() const { return p_.has_desiccation(); }
  bool staged() const { return p_.places_stages(); }
  double real_time(double normalised) const { return normalised * col_.HREF / soil_.K0; }
  // The output time the interval approaches, and the last of the run.
  double output_time() const { return loop_.TOUT[static_cast<std::size_t>(loop_.IOUT - 1)]; }
  double last_output_time() const { return loop_.TOUT[static_cast<std::size_t>(p_.NO - 1)]; }

  // ---- before the first step -----------------------------------------------
  void before_first_step() {
    loop_.nodes_reached = N();
    loop_.WBASE = base_stress_of_column();
    arm_self_weight_switches();
    refine_boundaries();
    check_starting_column();
    loop_.ICRACK = N() + 1;
    loop_.ICRACKPREV = N() + 1;
    col_.DXIC = col_.DXI;
    col_.EPREV = col_.ERATIO;
    col_.EOLD = col_.ERATIO;
    col_.ESTART = col_.ERATIO;
    loop_.TIME = loop_.TSTART;
    window_start_ = loop_.TIME;
    write_results(run_);
  }

  // Total vertical stress at the base: the weight of solids and water of
  // every element, without a surcharge.
  double base_stress_of_column() const {
    double sum = 0.0;
    for (std::int32_t i = 1; i <= N() - 1; ++i) {
      const double e = soil_.E0 * (ERATIO_(i) + ERATIO_(i + 1)) / 2.0;
      sum += (ZNODE_(i + 1) - ZNODE_(i)) * (e + soil_.GS) * soil_.GW / (1.0 + e);
    }
    return sum;
  }

  // A flux boundary with a non-zero velocity starts as a drained boundary and
  // goes back to its flux once self-weight consolidation no longer dominates.
  void arm_self_weight_switches() {
    if (!p_.without_desiccation()) return;
    if (is_velocity_top(top_code()) && p_.boundary.VT != 0.0) {
      loop_.ITOPSW = 1;
      set_top_code(kSurchargeTop);
    }
    if (is_velocity_bottom(bottom_code()) && p_.boundary.VB != 0.0) {
      loop_.IBOTSW = 1;
      set_bottom_code(kPerviousBottom);
    }
  }

  // A column that is not finite after its first refinement stops the run
  // before anything of it is listed.
  void check_starting_column() {
    if (auto fault = column_not_finite(col_.ERATIO, col_.ZNODE, N())) {
      throw not_finite_stop(*fault, real_time(loop_.TSTART));
    }
  }

  void refine_boundaries() {
    make_room_for_refinement();
    loop_.refinement = solver::boundmod(p_.boundary, soil_, col_.HREF, p_.ME, col_.NNODE,
                                        col_.ZNODE, col_.ERATIO, col_.DXI, col_.SIGEFF);
    solver::write_node_counts(run_.console, loop_.refinement, col_.NNODE);
    note_nodes_reached();
  }

  // A refinement the storage cannot hold makes it grow first (see
  // storage_for_refinement). This is the one place storage grows in a run:
  // before the first step and where a step starts (or, staged, starts
  // again), never within its iterations. A refinement past the capacity is
  // left to boundmod, which refuses it with the column as it came.
  void make_room_for_refinement() {
    const std::size_t held = col_.ZNODE.size();
    const std::int32_t needed =
        solver::refined_node_count(p_.boundary, soil_, col_.HREF, p_.ME, col_.NNODE, col_.ZNODE,
                                   col_.ERATIO, col_.DXI);
    const std::size_t nodes = storage_for_refinement(held, static_cast<std::size_t>(needed));
    if (nodes == held) return;
    grow_node_storage_in_run(run_, nodes);
    view_node_arrays();
  }

  void view_node_arrays() {
    ZNODE_ = OneBased(std::span<double>(col_.ZNODE));
    ERATIO_ = OneBased(std::span<double>(col_.ERATIO));
    EVOID_ = OneBased(std::span<double>(col_.EVOID));
    DXI_ = OneBased(std::span<double>(col_.DXI));
    EOLD_ = OneBased(std::span<double>(col_.EOLD));
    EPREV_ = OneBased(std::span<double>(col_.EPREV));
    EMID_ = OneBased(std::span<double>(col_.EMID));
    XSOL_ = OneBased(std::span<double>(col_.XSOL));
  }

  // The routines that add nodes write ERATIO up to the new count, and a later
  // step may have fewer nodes (see assemble).
  void note_nodes_reached() { loop_.nodes_reached = std::max(loop_.nodes_reached, N()); }

  // ---- copies of the column --------------------------------------------------
  void save(SavedColumn& copy) const {
    const auto n = static_cast<std::ptrdiff_t>(N());
    copy.NNODE = N();
    copy.WBASE = loop_.WBASE;
    std::copy_n(col_.DXI.begin(), n, copy.DXI.begin());
    std::copy_n(col_.SIGEFF.begin(), n, copy.SIGEFF.begin());
    std::copy_n(col_.ZNODE.begin(), n, copy.ZNODE.begin());
  }
  void restore(const SavedColumn& copy) {
    const auto n = static_cast<std::ptrdiff_t>(copy.NNODE);
    col_.NNODE = copy.NNODE;
    loop_.WBASE = copy.WBASE;
    std::copy_n(copy.DXI.begin(), n, col_.DXI.begin());
    std::copy_n(copy.SIGEFF.begin(), n, col_.SIGEFF.begin());
    std::copy_n(copy.ZNODE.begin(), n, col_.ZNODE.begin());
  }
  void copy_nodes(const NodeArray& from, NodeArray& to) const {
    std::copy_n(from.begin(), static_cast<std::ptrdiff_t>(N()), to.begin());
  }

  // ---- a step ------------------------------------------------------------------
  // One step, from its start to the step's end (accepted, or the end of the
  // interval or the run).
  StepEnd take_step() {
    if (loop_.steps >= run_.inputs.max_steps) {
      throw step_bound_reached(run_.inputs.max_steps, real_time(loop_.TIME));
    }
    if (loop_.steps > 0 && loop_.steps % kProgressWindow == 0) check_progress();
    start_step();
    for (;;) {
      if (!iterate()) {
        fail_iteration();
        continue;
      }
      if (!converged()) {
        to_mid_step();
        if (loop_.ITER <= kIterationLimit) {
          prepare_next_iteration();
          continue;
        }
        damp_and_accept();
      }
      if (!desiccation() && !boundary_velocities_hold()) continue;  // a switch went back
      return cancelled_or(accept_step());
    }
  }

  // Every kProgressWindow accepted steps: the time they moved against the
  // largest step and against what is left of the run and of its bound.
  void check_progress() {
    const double advanced = loop_.TIME - window_start_;
    const double remaining = last_output_time() - loop_.TIME;
    const std::int32_t steps_left = run_.inputs.max_steps - loop_.steps;
    if (is_not_advancing(advanced, remaining, steps_left, loop_.DTMAX)) {
      throw not_advancing(real_time(window_start_), real_time(loop_.TIME),
                          real_time(last_output_time()), run_.inputs.max_steps);
    }
    window_start_ = loop_.TIME;
  }

  void start_step() {
    loop_.TSTEP = loop_.TIME;
    last_accepted_ = {loop_.TIME, loop_.QTOP, loop_.QBOT};
    halvings_ = 0;
    advance_to_step_end();
    loop_.REFLAG = 0;
    loop_.ITER = 0;
    loop_.VTOP_START = loop_.VTOP;
    loop_.VBOT_START = loop_.VBOT;
    redistribute_onto_base_grid();
    save_step_start();
    if (desiccation()) {
      // The crust keeps its tip and its nodes: no filling, no refinement.
      copy_nodes(col_.ERATIO, col_.EOLD);
      return;
    }
    fill_and_refine();
  }

  // The step ends DT later, or on the output time it would pass.
  void advance_to_step_end() {
    loop_.TIME += loop_.DT;
    const double target = output_time();
    if (past(loop_.TIME, target)) {
      loop_.DT = loop_.DT + (target - loop_.TIME);
      // Adding to DT what the step passes the output time by loses the
      // step's length when its start lies within rounding of that time: a
      // step of zero (or less) that still moves the time, whose coefficients
      // are no numbers. The corrected rules then take the step from its
      // start to the output time exactly.
      if (p_.rules.step_to_output_time_from_start && !(loop_.DT > 0.0)) {
        loop_.DT = target - loop_.TSTEP;
      }
      loop_.TIME = target;
    }
    if (loop_.TIME == last_accepted_.TIME) stop_unless_the_step_can_grow();
  }

  // Every step but the first of the run begins with a column without a crust
  // taken back onto its base grid, unless it is on it already.
  void redistribute_onto_base_grid() {
    const bool first_step_of_run = loop_.IOUT * loop_.KSTEP == 1;
    if (N() == 10 * col_.NBASE - 9 || !p_.without_desiccation() || first_step_of_run) return;
    // DXI is a height at E0 over HREF: the redistributed thicknesses are
    // divided by HREF, which is H0 except in a staged run, whose HREF holds
    // the stage heights too (dividing by H0 there would multiply its solids).
    solver::nodredis(col_.NBASE, col_.ERATIO, col_.ZNODE, col_.NNODE, soil_.E0, col_.ZBOT,
                     col_.DXI, col_.HREF, run_.scratch.nodredis);
  }

  // The step-start copy of the column, and the stage the step begins in.
  void save_step_start() {
    save(run_.step_start);
    copy_nodes(col_.ERATIO, col_.ESTART);
    copy_nodes(col_.ERATIO, col_.EPREV);
    loop_.ISTAGE_START = loop_.ISTAGE;
    loop_.ISTAGEFLAG_START = loop_.ISTAGEFLAG;
    loop_.placed_ahead_at_step_start = loop_.placed_ahead;
  }

  void fill_and_refine() {
    place_filling();
    refine_boundaries();
    loop_.ICRACK = N() + 1;
    loop_.ICRACKPREV = N() + 1;
    copy_nodes(col_.ERATIO, col_.EPREV);
    copy_nodes(col_.ERATIO, col_.EOLD);
    save(run_.refined);
  }

  // What the stages give the step, which may shorten it.
  void place_filling() {
    if (!staged()) return;
    if (p_.rules.filling_as_scheduled) {
      fill_by_schedule(run_);
      note_nodes_reached();
      return;
    }
    solver::step(N(), loop_.ISTAGEFLAG, loop_.TBFN, loop_.TEFN, col_.ZNODE, loop_.DT,
                 col_.ERATIO, p_.FRH, soil_.E0, soil_.K0, loop_.TIME, col_.ZBOT, col_.DXI,
                 loop_.ISTAGE, col_.HREF, loop_.DTLAST, loop_.DTMAX, p_.NS, run_.scratch.step);
    note_nodes_reached();
    col_.HMAX = std::max(col_.HMAX, ZNODE_(N()));
  }

  // A step too small to change the time is taken all the same: the column
  // moves on, and the step grows from one accepted step to the next until
  // the time moves too. A step of zero never grows, nor does one already at
  // DTMAX: such a run can no longer advance.
  void stop_unless_the_step_can_grow() {
    const double time = loop_.TIME;
    if (loop_.DT != 0.0 && time + loop_.DTMAX != time) return;
    const double step = loop_.DT == 0.0 ? 0.0 : loop_.DTMAX;
    throw step_too_small(real_time(step), real_time(time));
  }

  // Node elevations from the bottom up and the total stress at the base, the
  // mean void ratio of element i being mean_void(i).
  template <class MeanVoid>
  void place_nodes_and_weigh(MeanVoid mean_void) {
    ZNODE_(1) = col_.ZBOT;
    double sum = 0.0;
    for (std::int32_t i = 1; i <= N() - 1; ++i) {
      const double e = mean_void(i);
      ZNODE_(i + 1) = ZNODE_(i) + col_.HREF * DXI_(i) * (1.0 + e) / (1.0 + soil_.E0);
      sum += (ZNODE_(i + 1) - ZNODE_(i)) * (e + soil_.GS) * soil_.GW / (1.0 + e);
    }
    loop_.WBASE = sum + p_.boundary.LT + p_.boundary.WADD;
  }

  // A staged column grows during the step: its elevations and base stress
  // follow the mid-step void ratios before the boundary rows are formed.
  void follow_mid_step() {
    place_nodes_and_weigh(
        [this](std::int32_t i) { return soil_.E0 * (EMID_(i) + EMID_(i + 1)) / 2.0; });
  }

  // One assembly, boundary rows and solve, and the new iterate. An iterate
  // that is not finite (or prescribed boundary values that are not) stops the
  // run with the legacy rules; with the corrected ones it is an iteration
  // that failed, and false is returned.
  bool iterate() {
    if (!assemble()) return false;
    copy_nodes(col_.ERATIO, col_.EPREV);
    solve();
    ++loop_.solves;
    take_solution();
    loop_.SUMIT = change_of_iterate();
    loop_.REFLAG = 0;
    keep_from_wetting();
    refresh_voids_and_elevations();
    if (auto fault = column_not_finite(col_.ERATIO, col_.ZNODE, N())) {
      return not_finite_iterate(*fault);
    }
    return true;
  }

  bool not_finite_iterate(const NotFinite& fault) {
    if (!p_.rules.failed_iterate_halves_step) stop_in_step(fault);
    return false;
  }

  // A failed iteration under the corrected rules counts as an iteration and
  // halves the step, as a rising error does; the shorter step starts again
  // from its start, its first iteration at the start's void ratios (the
  // mid-step ones hold the failed iterate). The halving bound still ends a
  // step that fails every time.
  void fail_iteration() {
    ++loop_.ITER;
    halve_step();
    loop_.REFLAG = 0;
  }

  // The interior rows, then the boundary rows and the void ratios they
  // prescribe; false when those are not finite (see iterate).
  bool assemble() {
    solver::ColumnState state{N(),        loop_.ICRACK, loop_.DT,   col_.HREF,
                                    col_.ZBOT,  col_.HMAX,    loop_.WBASE, col_.ERATIO,
                                    col_.EOLD,  col_.DXI,     col_.DXIC,  col_.ZNODE,
                                    col_.ECRUST, col_.SIGT,   col_.SIGEFF};
    // The first iteration sets EMID from ERATIO. A step taken again after a
    // halving keeps the mid-step EMID, and a staged one places its filling
    // again first: its column can then reach nodes the mid-step did not
    // set, whose EMID is what ERATIO held there at the first iteration. So
    // EMID takes ERATIO up to the most nodes of the run; past them both
    // still hold the set-up's zeros, and EMID is what a copy of every entry
    // would leave.
    note_nodes_reached();
    state.EMID_ENTRIES = loop_.nodes_reached;
    const solver::CoefficientRows rows{col_.ACOEF, col_.BCOEF, col_.CCOEF, col_.RCOEF};
    solver::matcoe(state, col_.EMID, loop_.REFLAG, soil_, p_.crust, p_.boundary, rows);
    if (p_.is_staged() && p_.without_desiccation()) {
      follow_mid_step();
      state.WBASE = loop_.WBASE;  // the boundary rows read the base stress of the mid-step
    }
    solver::bouncon(p_.boundary, state, col_.EMID, soil_, p_.crust, rows, loop_.EBOTBC,
                    loop_.ETOPBC);
    return boundary_values_finite();
  }

  // The sum over the nodes of the squared change from the previous iterate.
  double change_of_iterate() const {
    double sum = 0.0;
    for (std::int32_t i = 1; i <= N(); ++i) {
      const double change = ERATIO_(i) - EPREV_(i);
      sum += change * change;
    }
    return sum;
  }

  // The boundary nodes never end a step wetter than they began it (but a
  // base under a water table that falls with the top follows its stress);
  // under a crust no node does.
  void keep_from_wetting() {
    if (p_.without_desiccation()) {
      if (!solver::base_follows_its_stress(p_.boundary)) {
        ERATIO_(1) = std::min(ERATIO_(1), EOLD_(1));
      }
      ERATIO_(N()) = std::min(ERATIO_(N()), EOLD_(N()));
    }
    if (desiccation()) {
      const OneBased ESTART(std::span<const double>(col_.ESTART));
      for (std::int32_t i = 1; i <= N(); ++i) ERATIO_(i) = std::min(ERATIO_(i), ESTART(i));
    }
  }

  // The prescribed void ratios the boundary rows give the end nodes.
  bool boundary_values_finite() {
    if (prescribes_top_void_ratio(top_code())) {
      if (auto fault = not_finite("VOID RATIO AT THE TOP BOUNDARY", N(), loop_.ETOPBC)) {
        return not_finite_iterate(*fault);
      }
    }
    if (prescribes_bottom_void_ratio(bottom_code())) {
      if (auto fault = not_finite("VOID RATIO AT THE BOTTOM BOUNDARY", 1, loop_.EBOTBC)) {
        return not_finite_iterate(*fault);
      }
    }
    return true;
  }

  // A prescribed bottom leaves node 1 out of the solve: the rows then start
  // at node 2.
  void solve() {
    const std::size_t first = prescribes_bottom_void_ratio(bottom_code()) ? 1 : 0;
    const auto from = [first](NodeArray& a) { return std::span<const double>(a).subspan(first); };
    solver::tridag(from(col_.ACOEF), from(col_.BCOEF), from(col_.CCOEF), from(col_.RCOEF),
                   col_.XSOL, N(), top_code(), bottom_code(), run_.scratch.tridag);
    clamp_solution();
  }

  // A solved void ratio above E0 is set to E0, one at or below zero to half
  // the minimum void ratio.
  void clamp_solution() {
    const double floor = 0.5 * p_.ME / soil_.E0;
    for (std::int32_t i = 1; i <= N(); ++i) {
      if (XSOL_(i) > 1.0) XSOL_(i) = 1.0;
      if (XSOL_(i) <= 0.0) XSOL_(i) = floor;
    }
  }

  // Copies the solution into the column, with the marching difference SUMDE
  // and the count NFAST of nodes that moved faster than ERROR.
  void take_solution() {
    loop_.SUMDE = 0.0;
    loop_.NFAST = 0;
    const auto take = [this](std::int32_t node, double value) {
      const double change = EOLD_(node) - value;
      const double square = change * change;
      loop_.SUMDE += square;
      if ((square / loop_.DT) * soil_.K0 / col_.HREF > p_.ERROR) ++loop_.NFAST;
      ERATIO_(node) = value;
    };
    if (solves_bottom_node(bottom_code())) {
      for (std::int32_t i = 1; i <= N() - 1; ++i) take(i, XSOL_(i));
      if (solves_top_node(top_code())) {
        const double change = EOLD_(N()) - XSOL_(N());
        loop_.SUMDE += change * change;
        ERATIO_(N()) = XSOL_(N());
      } else {
        ERATIO_(N()) = loop_.ETOPBC;
      }
    } else if (solves_top_node(top_code())) {
      ERATIO_(1) = loop_.EBOTBC;
      for (std::int32_t i = N(); i >= 2; --i) take(i, XSOL_(i - 1));
    } else {
      ERATIO_(N()) = loop_.ETOPBC;
      ERATIO_(1) = loop_.EBOTBC;
      for (std::int32_t i = N() - 1; i >= 2; --i) take(i, XSOL_(i - 1));
    }
  }

  // EVOID, the node elevations and the base stress of the current iterate.
  void refresh_voids_and_elevations() {
    for (std::int32_t i = 1; i <= N(); ++i) EVOID_(i) = soil_.E0 * ERATIO_(i);
    if (desiccation()) {
      crust_iteration_geometry(run_);
      return;
    }
    place_nodes_and_weigh([this](std::int32_t i) { return (EVOID_(i) + EVOID_(i + 1)) / 2.0; });
  }

  bool converged() const {
    for (std::int32_t i = 1; i <= N(); ++i) {
      const double change = ERATIO_(i) - EPREV_(i);
      if (!(change * change < p_.ERROR1)) return false;
    }
    return true;
  }

  // A step not converged is iterated again at the mid-step void ratios, the
  // mean of its start and the last iterate.
  void to_mid_step() {
    for (std::int32_t i = 1; i <= N(); ++i) EMID_(i) = (EOLD_(i) + ERATIO_(i)) / 2.0;
  }

  // The error level of the iteration is written; one above that of the
  // iteration before halves the step.
  void prepare_next_iteration() {
    loop_.REFLAG = 1;
    ++loop_.ITER;
    const double level = loop_.SUMIT / N();
    write_record(run_.console, kIterationLine, {loop_.ITER, level});
    if (level > loop_.ERRPREV) {
      halve_step();
    } else {
      loop_.ERRPREV = level;
    }
  }

  // Past the iteration limit the last two iterates are averaged and the step
  // is accepted. The void ratios, elevations and base stress are refreshed
  // from the averaged iterate, so that the accepted step is consistent.
  void damp_and_accept() {
    for (std::int32_t i = 1; i <= N(); ++i) ERATIO_(i) = (EPREV_(i) + ERATIO_(i)) / 2.0;
    write_free(run_.console, {"CONVERGENCE PROBLEM OCCURS!!!!!!"});
    refresh_voids_and_elevations();
  }

  // A rising error level: the step is halved and the refined column restored;
  // the coefficients of the next iteration are still those of the mid-step.
  void halve_step() {
    write_free(run_.console, {" INSTABILITY OCCURS!!!!!!!!"});
    loop_.DT = loop_.DT / 2.0;
    if (++halvings_ >= kHalvingLimit) {
      const double end = real_time(loop_.TIME);
      back_to_last_accepted_state();
      throw halvings_exhausted(halvings_, end);
    }
    loop_.TIME = loop_.TIME - loop_.DT;
    restart_halved_step();
  }

  // A staged step is taken again from its start, its material placed again
  // for the shorter step; a step under a crust from its start too; any other
  // from its refined column.
  void restart_halved_step() {
    if (p_.is_staged()) {
      if (p_.rules.filling_as_scheduled) {
        return_to_stage_of_step_start(loop_);
      } else {
        undo_stage_advance();
      }
      restore_step_start();
      if (!desiccation()) fill_and_refine();  // material is placed again with the shorter step
      return;
    }
    if (desiccation()) {
      restore_step_start();
      return;
    }
    restore(run_.refined);
    copy_nodes(col_.EOLD, col_.EPREV);
    copy_nodes(col_.EOLD, col_.ERATIO);
    loop_.ERRPREV = 1.0;
  }

  // A rejected step that had ended a stage enters it again. Only an advance
  // made in this step is undone: past the last stage the pointer stays where
  // it is, so that an ended stage is never taken up again.
  void undo_stage_advance() {
    if (loop_.ISTAGEFLAG == 0 && loop_.ISTAGE > loop_.ISTAGE_START) {
      loop_.ISTAGEFLAG = 1;
      if (loop_.ISTAGE != 1) --loop_.ISTAGE;
    }
  }

  void restore_step_start() {
    loop_.ERRPREV = 1.0;
    restore(run_.step_start);
    copy_nodes(col_.ESTART, col_.ERATIO);
    copy_nodes(col_.ESTART, col_.EPREV);
    copy_nodes(col_.ESTART, col_.EOLD);
    loop_.ICRACK = loop_.ICRACKPREV;
  }

  // ---- acceptance --------------------------------------------------------------
  double velocity_across(std::int32_t lower) const {
    const double e = (EMID_(lower) + EMID_(lower + 1)) / 2.0;
    const double s = material::ev(e, soil_.E0, soil_.A1, soil_.B1);
    return material::v(EMID_(lower + 1), EMID_(lower), soil_.GS, soil_.E0, s, DXI_(lower),
                       soil_.D, soil_.K0, e, soil_.GW, col_.HREF);
  }

  // The boundary velocities of the step, and the self-weight switches: while
  // the drained boundary lets more water out than its flux would, it stays
  // drained; otherwise the step is taken again with the flux, over the same
  // interval: the switch time is the step's start and TIME stays at its end
  // (moving TIME back to the start as well would take the step over no time,
  // and a halving of it back before the start). Returns false when a switch
  // went back and the step is iterated anew.
  bool boundary_velocities_hold() {
    loop_.VBOT = velocity_across(1);
    loop_.VTOP = velocity_across(N() - 1);
    const SelfWeightSwitch top{loop_.ITOPSW,           p_.boundary.VT, loop_.VTOP,
                               " AT TOP!",              &TimeLoop::set_top_code,
                               kVelocityTop,            loop_.TDESIC,   loop_.top_switched};
    if (!switch_holds(top)) return false;
    const SelfWeightSwitch bottom{loop_.IBOTSW,         p_.boundary.VB, loop_.VBOT,
                                  " AT BOTTOM!",         &TimeLoop::set_bottom_code,
                                  kVelocityBottom,       loop_.TSWEND,   loop_.bottom_switched};
    if (!switch_holds(bottom)) return false;
    integrate_outflows();
    return true;
  }

  // The switch of one boundary: armed while its flag is 1, and what it
  // writes, sets and records when it goes back to the flux.
  struct SelfWeightSwitch {
    std::int32_t& armed;
    double flux;      // VT or VB
    double velocity;  // of the drained boundary in this step
    std::string_view where;
    void (TimeLoop::*set_code)(std::int32_t);
    std::int32_t flux_code;  // the velocity code the boundary goes back to
    double& switched_at;  // TDESIC or TSWEND
    bool& switched;
  };

  // Returns false when the switch went back to the flux and the step is to
  // be iterated anew.
  bool switch_holds(const SelfWeightSwitch& sw) {
    if (sw.armed != 1) return true;
    if (sw.flux < sw.velocity) {
      write_free(run_.console, {"SELF-WEIGHT CONSOLIDATION DOMINATES ", sw.where});
      return true;
    }
    (this->*sw.set_code)(sw.flux_code);
    go_back_to_step_start_for_switch();
    sw.armed = 0;
    sw.switched_at = loop_.TIME - loop_.DT;
    sw.switched = true;
    return false;
  }

  // A boundary under a flux moves water at its flux; the outflows grow by
  // the mean of the step's start and end velocities over the step.
  void integrate_outflows() {
    if (is_velocity_top(top_code()) && loop_.ITOPSW == 0) loop_.VTOP = p_.boundary.VT;
    if (is_velocity_bottom(bottom_code())) loop_.VBOT = p_.boundary.VB;
    loop_.QTOP += (loop_.VTOP + loop_.VTOP_START) / 2.0 * loop_.DT * col_.HREF / soil_.K0;
    loop_.QBOT += (loop_.VBOT + loop_.VBOT_START) / 2.0 * loop_.DT * col_.HREF / soil_.K0;
    check_flows();
  }

  void check_flows() {
    const std::optional<NotFinite> faults[] = {
        not_finite("VELOCITY AT THE TOP", N(), loop_.VTOP),
        not_finite("VELOCITY AT THE BOTTOM", 1, loop_.VBOT),
        not_finite("OUTFLOW THROUGH THE TOP", N(), loop_.QTOP),
        not_finite("OUTFLOW THROUGH THE BOTTOM", 1, loop_.QBOT)};
    for (const auto& fault : faults) {
      if (fault) stop_in_step(*fault);
    }
  }

  // ---- a step that cannot be completed ----------------------------------------
  // The column, the time and the outflows go back to the last accepted state,
  // the one the run's result then reports; the files end with the last output.
  void back_to_last_accepted_state() {
    restore_step_start();
    loop_.TIME = last_accepted_.TIME;
    loop_.QTOP = last_accepted_.QTOP;
    loop_.QBOT = last_accepted_.QBOT;
    loop_.VTOP = loop_.VTOP_START;
    loop_.VBOT = loop_.VBOT_START;
  }

  [[noreturn]] void stop_in_step(const NotFinite& fault) {
    const double time = real_time(loop_.TIME);
    back_to_last_accepted_state();
    throw not_finite_stop(fault, time);
  }

  void go_back_to_step_start_for_switch() {
    copy_nodes(col_.EOLD, col_.EMID);
    copy_nodes(col_.EOLD, col_.EPREV);
    copy_nodes(col_.EOLD, col_.ERATIO);
    restore(run_.refined);
  }

  StepEnd accept_step() {
    ++loop_.ITER;
    write_record(run_.console, kIterationLine, {loop_.ITER, loop_.SUMIT / N()});
    ++loop_.steps;
    place_accepted_nodes();
    loop_.ICRACKPREV = loop_.ICRACK;
    loop_.DTLAST = loop_.DT;
    choose_next_step();
    // Before the end tests, so that the step that ends the run is told too.
    tell_of_step();
    return after_accepted_step();
  }

  // The elevations of the accepted column (and the crust's bookkeeping).
  void place_accepted_nodes() {
    if (desiccation()) {
      if (is_velocity_top(top_code()) && is_velocity_bottom(bottom_code())) {
        crust_evaporation(run_);
      }
      crust_accepted_geometry(run_);
    } else {
      ZNODE_(1) = col_.ZBOT;
      for (std::int32_t i = 1; i <= N() - 1; ++i) {
        const double e = (ERATIO_(i) + ERATIO_(i + 1)) / 2.0;
        ZNODE_(i + 1) = ZNODE_(i) + col_.HREF * DXI_(i) * (1.0 + soil_.E0 * e) / (1.0 + soil_.E0);
      }
    }
    if (auto fault = first_not_finite("ELEVATION", col_.ZNODE, N())) stop_in_step(*fault);
  }

  void tell_of_step() {
    if (observer_ != nullptr) observer_->on_step(real_time(loop_.TIME), ZNODE_(N()), loop_.steps);
    if (run_.listener != nullptr && !run_.listener->step_accepted(run_)) run_.cancelled = true;
  }

  // The end tests of an accepted step in their order, and where the loop
  // goes on.
  StepEnd after_accepted_step() {
    if (quiet_for_long_enough()) return end_run(RunEnding::QuietSteps);
    if (runs_away()) return end_run(RunEnding::Runaway);
    stop_at_minimum_void_ratio_if_reached();
    write_record(run_.console, kTimeLine,
                 {real_time(loop_.TIME), loop_.DIFFM, loop_.ITER});
    if (desiccation() && loop_.ICRACK <= N()) crust_console_lines(run_);
    if (reached_steady_state()) return end_run(RunEnding::SteadyState);
    loop_.ZTOPPREV = ZNODE_(N());
    return next_in_interval();
  }

  // More than three accepted steps in a row in which no node moved faster
  // than ERROR: the line naming ERROR is written.
  bool quiet_for_long_enough() {
    if (loop_.NFAST != 0) {
      loop_.NQUIET = 0;
      return false;
    }
    ++loop_.NQUIET;
    if (!(loop_.NQUIET > 3 && may_end_early())) return false;
    write_record(run_.console, kQuietLine, {p_.ERROR});
    return true;
  }

  // While void ratios are held within (0, 1] this cannot fire; it is the
  // guard the loop has always had against a diverging march.
  bool runs_away() {
    if (!(loop_.SUMDE / N() > static_cast<double>(N()) && loop_.KSTEP > 5)) return false;
    write_free(run_.console, {" CALCULATION TERMINATED FOR UNSTABLE SITUATION!"});
    return true;
  }

  // The first node, from the bottom, at the minimum void ratio stops the run.
  void stop_at_minimum_void_ratio_if_reached() {
    const double minimum = p_.ME / soil_.E0;
    for (std::int32_t i = 1; i <= N(); ++i) {
      if (ERATIO_(i) <= minimum) stop_at_minimum_void_ratio(run_, i);
    }
  }

  // The top came down to the steady-state top in this step. Without a
  // computed steady state its top is a placeholder of 1e-20: never.
  bool reached_steady_state() const {
    const double steady_top = col_.ZSS[static_cast<std::size_t>(N() - 1)];
    const double ratio = ZNODE_(N()) / steady_top;
    return ratio <= 1.0 && loop_.ZTOPPREV >= steady_top && after_last_stage_began() &&
           may_end_early();
  }

  // The interval is left on its output time, the run ends on the last one,
  // and an interval is closed after kStepLimit steps.
  StepEnd next_in_interval() {
    const bool on_output_time = on(loop_.TIME, output_time());
    if (on_output_time && loop_.IOUT < p_.NO) return StepEnd::LeaveInterval;
    if (on(loop_.TIME, last_output_time())) return end_run(RunEnding::LastOutputTime);
    ++loop_.KSTEP;
    if (loop_.KSTEP > kStepLimit) return StepEnd::LeaveInterval;
    return StepEnd::NextStep;
  }

  // With the corrected rules a staged run ends by quiet steps or by its
  // steady state only once its schedule is done.
  bool may_end_early() const {
    return !staged() || !p_.rules.staged_run_ends_after_schedule || schedule_is_done(run_);
  }

  // A staged run reaches its steady state only once its last stage has begun;
  // without a stage, once it has begun at all.
  bool after_last_stage_began() const {
    if (!staged()) return true;
    const double last_begins =
        p_.NS > 0 ? loop_.TBFN[static_cast<std::size_t>(p_.NS - 1)] : loop_.TSTART;
    return loop_.TIME > last_begins;
  }

  // The step in which a crack first appears restarts from the stress-based
  // first step. Otherwise the step grows by half up to DTMAX, except a step
  // that landed on an output time, which keeps its size (the next interval
  // starts from DTKEEP).
  void choose_next_step() {
    if (loop_.ICRACK <= N() && loop_.ICRFIRST == 0) {
      loop_.ICRFIRST = 1;
      loop_.DT = soil_.K0 * soil_.Z1 / (soil_.GW * col_.HREF * col_.HREF * (-soil_.B1));
      return;
    }
    loop_.DIFFM = loop_.SUMDE / N();
    loop_.ERRPREV = 1.0;
    if (!on(loop_.TIME, output_time())) {
      loop_.DT = 1.5 * loop_.DT;
      if (loop_.DT > loop_.DTMAX) loop_.DT = loop_.DTMAX;
      loop_.DTKEEP = loop_.DT;
    }
  }

  // A step after which the run would go on ends it when its listener asked.
  StepEnd cancelled_or(StepEnd end) {
    if (end != StepEnd::EndRun && run_.cancelled) return end_run(RunEnding::Cancelled);
    return end;
  }

  StepEnd end_run(RunEnding why) {
    ending_ = why;
    return StepEnd::EndRun;
  }

  RunContext& run_;
  RunObserver* observer_;
  RunParameters& p_;
  const material::SoilConstants& soil_;
  SoilColumn& col_;
  LoopState& loop_;
  OneBased<double> ZNODE_, ERATIO_, EVOID_, DXI_, EOLD_, EPREV_, EMID_, XSOL_;
  RunEnding ending_ = RunEnding::LastOutputTime;
  // Where the current step began, and its halvings so far.
  struct {
    double TIME = 0.0, QTOP = 0.0, QBOT = 0.0;
  } last_accepted_;
  std::int32_t halvings_ = 0;
  // The time at the start of the window of steps the progress is judged on.
  double window_start_ = 0.0;
};

}  // namespace

RunEnding march(RunContext& run, RunObserver* observer) {
  return TimeLoop(run, observer).march();
}

}  // namespace slurox::run_control
