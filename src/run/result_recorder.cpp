#include "run/result_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/one_based.h"
#include "material/real_power.h"
#include "run/postpro.h"

namespace slurox::run_control {
namespace {

// Water leaving through the base, positive: the bottom column of "ts.out"
// counts velocities upward (0.0 - x rather than -x: no water reads 0, not -0).
double expelled_through_base(double QBOT) { return 0.0 - QBOT; }

// The effective stress of the compression law e = A1 (sigma' + Z1)^B1.
double effective_stress(double e, const material::SoilConstants& soil) {
  return material::real_power(e / soil.A1, 1.0 / soil.B1) - soil.Z1;
}

// Rows reserved at most: a run of more steps (a very small MAXDT) grows its
// history beyond them rather than holding storage for a run it may not make.
constexpr double kMostReservedSteps = 65536.0;

// Accepted steps the case's step sizes give: growth by half from the first
// step up to MAXDT, then MAXDT steps to the last output time, and one more for
// each output time landed on.
std::size_t expected_steps(const RunContext& run) {
  const LoopState& loop = run.loop;
  const RunParameters& p = run.params;
  if (p.NO < 1) return 0;
  const double span = loop.TOUT[static_cast<std::size_t>(p.NO - 1)] - loop.TSTART;
  double covered = 0.0;
  double dt = loop.DT;
  double steps = 0.0;
  while (dt > 0.0 && dt < loop.DTMAX && covered < span && steps < 1000.0) {
    covered += dt;
    dt *= 1.5;
    steps += 1.0;
  }
  if (loop.DTMAX > 0.0 && covered < span) steps += std::ceil((span - covered) / loop.DTMAX);
  steps += static_cast<double>(p.NO);
  const double bound = std::min(static_cast<double>(run.inputs.max_steps), kMostReservedSteps);
  return static_cast<std::size_t>(std::clamp(steps, 0.0, std::max(bound, 0.0)));
}

// The real time of the loop's time. On the start and on the output time of
// the interval in progress it is the time the case gave: the normalised time
// lands exactly on them, but scaling back by HREF / K0 may leave it a
// rounding away (100.00000000000001 for 100). Between them, the scaled one.
double reported_time(const RunContext& run, double scaled) {
  const LoopState& loop = run.loop;
  const RunParameters& p = run.params;
  if (loop.TIME == loop.TSTART) return p.starting_time;
  const std::int32_t k = loop.IOUT - 1;
  if (k >= 0 && k < std::min(p.NO, kTableCapacity) &&
      loop.TIME == loop.TOUT[static_cast<std::size_t>(k)]) {
    return p.OPT[static_cast<std::size_t>(k)];
  }
  return scaled;
}

// The water evaporated through the top since the start: the crust path's
// evaporated volume (VT over the soil's share of the surface); elsewhere an
// evaporating top loses VT all along, whether it drains a surplus besides
// (its switch armed) or evaporation controls.
double evaporated(const RunContext& run) {
  const LoopState& loop = run.loop;
  const RunParameters& p = run.params;
  if (p.has_desiccation()) return loop.VEVAP;
  const bool evaporating = p.boundary.top_code == 1 || loop.ITOPSW == 1;
  if (!evaporating) return 0.0;
  return p.boundary.VT * (loop.TIME - loop.TSTART) * run.column.HREF / p.soil.K0;
}

Profile empty_profile(std::size_t rows) {
  Profile p;
  for (auto* column : {&p.elevation, &p.void_ratio, &p.solid_content, &p.effective_stress,
                       &p.pore_pressure, &p.excess_pore_pressure}) {
    column->reserve(rows);
  }
  p.node.reserve(rows);
  return p;
}

}  // namespace

void ResultRecorder::reserve(const RunContext& run) {
  const std::size_t outputs = static_cast<std::size_t>(std::max(run.params.NO, 0)) + 2;
  result_.outputs.reserve(outputs);
  spare_.reserve(outputs);
  while (spare_.size() < outputs) spare_.push_back(empty_profile(kResultRows));
  result_.history.reserve(expected_steps(run));
}

bool ResultRecorder::step_accepted(const RunContext& run) {
  const LoopState& loop = run.loop;
  const SoilColumn& col = run.column;
  const material::SoilConstants& soil = run.params.soil;
  HistoryRow row;
  row.time = reported_time(run, loop.TIME * col.HREF / soil.K0);
  row.height = col.ZNODE[static_cast<std::size_t>(col.NNODE) - 1];
  row.top_outflow = loop.QTOP;
  row.bottom_outflow = expelled_through_base(loop.QBOT);
  row.step = loop.steps;
  row.iterations = loop.ITER;
  row.time_step = loop.DTLAST * col.HREF / soil.K0;
  row.evaporated = evaporated(run);
  if (run.params.has_desiccation()) {
    // The loop counts no flow through a drying top: the water that leaves
    // there is evaporated, and the height counts the open cracks. The balance
    // is that of the soil: its settlement against the water evaporated and
    // drained.
    crust_ = CrustFigures{loop.VEVAP, col.ZBOT + loop.VSOIL};
    row.top_outflow += crust_->evaporated;
  }
  const double balanced_top = crust_ ? crust_->soil_top : row.height;
  row.water_balance_error =
      balance_.error(row.time, balanced_top, row.top_outflow, row.bottom_outflow);
  if (run.params.without_desiccation()) {
    row.base_excess_pore_pressure = base_excess_pore_pressure(
        {col.ERATIO, col.ZNODE, col.DXI, col.NNODE, col.HREF}, soil);
  }
  result_.history.push_back(row);
  return observer_ == nullptr || observer_->on_step(row) == Decision::Continue;
}

bool ResultRecorder::listed(const RunContext& run, const output::ListedColumn& listed) {
  if (listed.initial) reserve(run);
  const material::SoilConstants& soil = run.params.soil;
  const bool pressures = run.params.without_desiccation();
  const OneBased ZLIST(listed.ZLIST);
  const OneBased EVOID(listed.EVOID);
  const OneBased SOLIDC(listed.SOLIDC);
  const OneBased PWATER(listed.PWATER);
  const OneBased EXCESS(std::span<const double>(run.listing.EXCESS));
  const std::size_t rows = static_cast<std::size_t>(std::max(listed.NLIST + 9, 0) / 10);

  Profile profile = spare_.empty() ? empty_profile(rows) : std::move(spare_.back());
  if (!spare_.empty()) spare_.pop_back();
  profile.time = reported_time(run, listed.time);
  for (std::int32_t i = listed.NLIST; i >= 1; i -= 10) {
    profile.node.push_back(output::listing_label(i));
    profile.elevation.push_back(ZLIST(i));
    profile.void_ratio.push_back(EVOID(i));
    profile.solid_content.push_back(SOLIDC(i));
    if (pressures) {
      profile.effective_stress.push_back(effective_stress(EVOID(i), soil));
      profile.pore_pressure.push_back(PWATER(i));
      profile.excess_pore_pressure.push_back(EXCESS(i));
    }
  }

  // The initial listing shows the steady state beside the column.
  if (listed.initial && run.loop.ISTEADY == 1) {
    const OneBased ZSS(listed.ZSS);
    const OneBased ESS(listed.ESS);
    Profile steady = empty_profile(rows);
    steady.time = std::numeric_limits<double>::infinity();
    for (std::int32_t i = listed.NLIST; i >= 1; i -= 10) {
      steady.node.push_back(output::listing_label(i));
      steady.elevation.push_back(ZSS(i));
      steady.void_ratio.push_back(ESS(i));
      steady.solid_content.push_back(soil.GS / (soil.GS + ESS(i)));
      steady.effective_stress.push_back(effective_stress(ESS(i), soil));
    }
    result_.steady_state = std::move(steady);
  }

  result_.outputs.push_back(std::move(profile));
  return observer_ == nullptr || observer_->on_output(result_.outputs.back()) == Decision::Continue;
}

void ResultRecorder::run_ended(const RunContext& run) {
  const SoilColumn& col = run.column;
  const auto n = static_cast<std::size_t>(std::max(col.NNODE, 0));
  const double E0 = run.params.soil.E0;
  FinalColumn& final_column = result_.final_column;
  final_column.elevation.assign(col.ZNODE.begin(), col.ZNODE.begin() + static_cast<std::ptrdiff_t>(n));
  final_column.void_ratio.resize(n);
  for (std::size_t i = 0; i < n; ++i) final_column.void_ratio[i] = E0 * col.ERATIO[i];
  result_.summary.final_height = n > 0 ? col.ZNODE[n - 1] : 0.0;
  final_time_ = reported_time(run, run.loop.TIME * col.HREF / run.params.soil.K0);
  spare_.clear();

  // The output times reached: the loop lands exactly on each one it reaches.
  const RunParameters& p = run.params;
  for (std::size_t k = 0; k < static_cast<std::size_t>(std::clamp(p.NO, 0, kTableCapacity)); ++k) {
    if (run.loop.TOUT[k] <= run.loop.TIME) result_.rewritten.output_times_reached.push_back(p.OPT[k]);
  }
}

Result ResultRecorder::finish(const RunResult& figures, const RunInputs& rewritten) {
  Summary& s = result_.summary;
  s.ending = figures.ending;
  s.status = figures.status;
  // The session's figure when the run stopped before its column was built.
  s.final_time = final_time_ ? *final_time_ : figures.final_time;
  s.steady_state_height = figures.steady_state_height;
  s.solids_height = figures.solids_height;
  s.top_outflow = figures.top_outflow + (crust_ ? crust_->evaporated : 0.0);
  s.bottom_outflow = expelled_through_base(figures.bottom_outflow);
  // A run stopped before its column was built has no balance to speak of.
  s.water_balance_error =
      result_.final_column.elevation.empty()
          ? 0.0
          : balance_.error(s.final_time, crust_ ? crust_->soil_top : s.final_height,
                           s.top_outflow, s.bottom_outflow);
  s.steps = figures.steps;
  s.solves = figures.solves;
  result_.message = figures.message;
  result_.write_error = figures.write_error;
  result_.rewritten.top_code = rewritten.top_code;
  result_.rewritten.bottom_code = rewritten.bottom_code;
  result_.rewritten.desiccation_code = rewritten.desiccation_code;
  result_.rewritten.H0 = rewritten.H0;
  return std::move(result_);
}

}  // namespace slurox::run_control
