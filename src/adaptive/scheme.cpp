#include "adaptive/scheme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "adaptive/column_model.h"
#include "adaptive/column_plan.h"
#include "adaptive/integrator.h"
#include "adaptive/profile.h"
#include "adaptive/steady_state.h"

namespace slurox::adaptive {
namespace {

bool finite(double x) { return std::isfinite(x); }

// Why the scheme cannot run the case, if it cannot.
std::optional<std::string> refusal(const Case& c) {
  if (c.has_desiccation()) {
    return "desiccation (the drying crust) is not part of the adaptive scheme: run the case with "
           "the legacy scheme";
  }
  const Numerics& n = c.numerics;
  if (n.elements < kMinimumElements || n.elements > kMaximumElements) {
    return "numerics.elements must be from 10 to 20000, not " + std::to_string(n.elements);
  }
  if (!(n.rtol > 0.0 && n.rtol < 1.0) || !(n.atol > 0.0) || !finite(n.atol)) {
    return "numerics.rtol must lie between 0 and 1 and numerics.atol be positive";
  }
  const Material& m = c.material;
  if (!(m.A1 > 0.0) || !(m.B1 < 0.0) || !(m.Z1 > 0.0) || !(m.C > 0.0) || !(m.GW > 0.0) ||
      !finite(m.A1) || !finite(m.B1) || !finite(m.Z1) || !finite(m.C) || !finite(m.D) ||
      !finite(m.GS) || !finite(m.GW)) {
    return "the material needs A1 > 0, B1 < 0, Z1 > 0, C > 0, GW > 0 and finite D and GS";
  }
  if (!finite(c.layer.H0) || c.layer.H0 < 0.0) return "layer.H0 must be 0 or more";
  if (!finite(c.layer.ME)) return "layer.ME must be finite";
  const Boundaries& b = c.boundaries;
  if (!finite(b.surcharge) || !finite(b.evaporation_rate) || !finite(b.bottom_head) ||
      !finite(b.bottom_velocity)) {
    return "the boundary values must be finite";
  }
  if (b.top == TopBoundary::Surcharge && !(b.surcharge + m.Z1 > 0.0)) {
    return "the surcharge must be above -Z1";
  }
  const Times& t = c.times;
  if (!finite(t.start)) return "times.start must be finite";
  double previous = t.start;
  for (double time : t.output) {
    if (!finite(time) || !(time > previous)) {
      return "the output times must be finite and ascend after the start";
    }
    previous = time;
  }
  if (t.max_steps < 1) return "times.max_steps must be positive";
  if (c.continued()) {
    if (c.profile.size() < 2 || c.profile.size() > 20000) {
      return "a continued profile needs 2 to 20000 points";
    }
    for (std::size_t k = 0; k < c.profile.size(); ++k) {
      const ProfilePoint& p = c.profile[k];
      if (!finite(p.elevation) || !finite(p.void_ratio) || !(p.void_ratio > 0.0)) {
        return "the profile's elevations and void ratios must be finite, the void ratios positive";
      }
      if (k > 0 && !(p.elevation > c.profile[k - 1].elevation)) {
        return "the profile's elevations must ascend from the bottom up";
      }
    }
  }
  for (const FillingStage& s : c.filling) {
    if (!finite(s.begin) || !finite(s.end) || !finite(s.rate) || !finite(s.height) ||
        s.end < s.begin || s.rate < 0.0 || s.height < 0.0) {
      return "a filling stage needs finite times, end >= begin, and a rate and height of 0 or more";
    }
  }
  return std::nullopt;
}

ColumnBoundaries boundaries_of(const Case& c) {
  ColumnBoundaries b;
  const Boundaries& given = c.boundaries;
  if (given.top == TopBoundary::Evaporation) {
    b.top = TopKind::Flux;
    b.top_flux = given.evaporation_rate;
  } else {
    b.top = TopKind::Drained;
    b.surcharge = given.surcharge;
  }
  switch (given.bottom) {
    case BottomBoundary::Impervious:
      b.base = BaseKind::Flux;
      b.base_flux = 0.0;
      break;
    case BottomBoundary::Velocity:
      b.base = BaseKind::Flux;
      b.base_flux = given.bottom_velocity;
      break;
    case BottomBoundary::Pervious:
      b.base = BaseKind::Pervious;
      break;
    case BottomBoundary::PressureHead:
      b.base = BaseKind::PressureHead;
      b.base_head = given.bottom_head;
      break;
  }
  return b;
}

Solution refused(std::string reason) {
  Solution s;
  s.summary.ending = Ending::Refused;
  s.summary.status = 2;
  s.message = std::move(reason);
  return s;
}

// One run on `elements` cells, without the error estimate's second run.
class Run {
 public:
  Run(const Case& c, ColumnPlan plan, const Options& options)
      : case_(c),
        options_(options),
        plan_(std::move(plan)),
        laws_(c.material),
        model_(laws_, boundaries_of(c), plan_.thickness),
        integrator_(model_, c.numerics.rtol, c.numerics.atol, c.layer.ME) {}

  Solution go();

 private:
  void place_until(double time);
  bool starting_state_refused(std::string& reason);
  void record_output(double time);
  void record_step(std::int64_t iterations_before);
  bool at_steady_state();
  void finish(Ending ending, std::int32_t status, std::string message);
  double height() const { return model_.height(state_); }

  const Case& case_;
  Options options_;
  ColumnPlan plan_;
  SoilLaws laws_;
  ColumnModel model_;
  Integrator integrator_;
  std::vector<double> state_;
  std::size_t next_placement_ = 0;
  std::optional<SteadyState> steady_;
  double time_ = 0.0;
  double placed_height_ = 0.0;
  double temporal_error_ = 0.0;  // accumulated local errors of the height
  bool integrating_ = false;
  Solution solution_;
};

void Run::place_until(double time) {
  bool placed = false;
  while (next_placement_ < plan_.placements.size() && plan_.placements[next_placement_].time <= time) {
    const std::int32_t before = model_.active();
    const std::int32_t cells = plan_.placements[next_placement_].cells;
    const double top_outflow = state_[static_cast<std::size_t>(before + 1)];
    for (std::int32_t j = 0; j < cells; ++j) {
      state_[static_cast<std::size_t>(before + 1 + j)] = plan_.E0;
      placed_height_ += (1.0 + plan_.E0) * plan_.thickness[static_cast<std::size_t>(before + j)];
    }
    model_.set_active(before + cells);
    state_[static_cast<std::size_t>(before + cells + 1)] = top_outflow;
    ++next_placement_;
    placed = true;
  }
  if (placed || (!integrating_ && model_.active() > 0)) {
    if (model_.active() > 0) {
      integrator_.start(time, state_);
      integrating_ = true;
    }
  }
}

void Run::record_output(double time) {
  const auto n = static_cast<std::size_t>(model_.active());
  Profile p = make_profile(model_, std::span<const double>(state_).subspan(1, n), plan_.thickness,
                           plan_.base_elevation, time);
  p.height_error = temporal_error_;
  solution_.outputs.push_back(std::move(p));
}

void Run::record_step(std::int64_t iterations_before) {
  const auto state = integrator_.state();
  HistoryRow row;
  row.time = integrator_.time();
  row.height = plan_.base_elevation + model_.height(state);
  row.bottom_outflow = state[ColumnModel::kBaseOutflow];
  row.top_outflow = state[static_cast<std::size_t>(model_.top_outflow_index())];
  row.placed_height = placed_height_;
  row.step = integrator_.last_step();
  row.iterations = static_cast<std::int32_t>(integrator_.newton_iterations() - iterations_before);
  solution_.history.push_back(row);
  // The step's local error of the height is that of the water of the cells.
  const auto errors = integrator_.local_errors();
  const auto dz = model_.thickness();
  double local = 0.0;
  for (std::int32_t i = 0; i < model_.active(); ++i) {
    local += dz[static_cast<std::size_t>(i)] * errors[static_cast<std::size_t>(i + 1)];
  }
  temporal_error_ += std::fabs(local);
}

// The column is at its steady state when its height is that of the steady
// state within ten times the tolerance, and when the rate of the height,
// kept up for as long as the run has lasted, would change it by no more.
bool Run::at_steady_state() {
  if (!steady_ || !options_.steady_state_end || next_placement_ < plan_.placements.size()) {
    return false;
  }
  const auto state = integrator_.state();
  const double margin = 10.0 * (case_.numerics.rtol * steady_->height + case_.numerics.atol);
  if (!(std::fabs(model_.height(state) - steady_->height) <= margin)) return false;
  const auto fluxes = model_.boundary_fluxes(state);
  const double rate = fluxes.base - fluxes.top;
  return std::fabs(rate) * (integrator_.time() - case_.times.start) <= margin;
}

void Run::finish(Ending ending, std::int32_t status, std::string message) {
  Summary& s = solution_.summary;
  s.ending = ending;
  s.status = status;
  solution_.message = std::move(message);
  s.final_time = time_;
  s.final_height = plan_.base_elevation + height();
  s.solids_height = model_.solids();
  s.placed_height = placed_height_;
  s.bottom_outflow = state_[ColumnModel::kBaseOutflow];
  s.top_outflow = state_[static_cast<std::size_t>(model_.top_outflow_index())];
  s.steps = static_cast<std::int32_t>(integrator_.steps());
  s.solves = static_cast<std::int32_t>(integrator_.newton_iterations());
  s.jacobians = static_cast<std::int32_t>(integrator_.jacobian_evaluations());
  s.cells = model_.active();
}

bool Run::starting_state_refused(std::string& reason) {
  for (std::int32_t i = 0; i < model_.active(); ++i) {
    if (state_[static_cast<std::size_t>(i + 1)] <= case_.layer.ME) {
      reason = "the starting column has a void ratio at or below the minimum void ratio ME";
      return true;
    }
  }
  if (model_.boundaries().base == BaseKind::PressureHead && model_.active() > 0 &&
      !(model_.base_stress(height()) > 0.0)) {
    reason = "the pressure head at the base leaves no positive effective stress there";
    return true;
  }
  return false;
}

Solution Run::go() {
  // The state: base outflow, the cells (those not yet placed at E0), top outflow.
  state_.assign(static_cast<std::size_t>(model_.size()), plan_.E0);
  const auto starting = static_cast<std::int32_t>(plan_.starting_void_ratio.size());
  std::copy(plan_.starting_void_ratio.begin(), plan_.starting_void_ratio.end(), state_.begin() + 1);
  state_[ColumnModel::kBaseOutflow] = 0.0;
  state_[static_cast<std::size_t>(starting + 1)] = 0.0;
  model_.set_active(starting);

  std::string why;
  steady_ = steady_state(laws_, model_.boundaries(), plan_.thickness, why);
  if (steady_) {
    Profile p = make_profile(model_, steady_->void_ratio, plan_.thickness, plan_.base_elevation,
                             std::numeric_limits<double>::infinity());
    solution_.summary.steady_state_height = p.height;
    solution_.steady_state = std::move(p);
  } else {
    solution_.no_steady_state_reason = why;
  }

  time_ = case_.times.start;
  place_until(time_);
  if (std::string reason; starting_state_refused(reason)) return refused(reason);
  solution_.history.reserve(4096);
  solution_.outputs.reserve(case_.times.output.size() + 2);
  record_output(time_);
  const std::vector<double>& outputs = case_.times.output;
  if (outputs.empty()) {
    finish(Ending::NoOutputTime, 0, "");
    return std::move(solution_);
  }
  std::size_t next_output = 0;
  for (;;) {
    double target = outputs[next_output];
    if (next_placement_ < plan_.placements.size()) {
      target = std::min(target, plan_.placements[next_placement_].time);
    }
    if (!integrating_) {
      time_ = target;
    } else {
      for (;;) {
        const std::int64_t iterations_before = integrator_.newton_iterations();
        const Integrator::Outcome outcome = integrator_.step(target);
        if (outcome == Integrator::Outcome::Failed) {
          finish(Ending::Stopped, 3, integrator_.failure());
          return std::move(solution_);
        }
        record_step(iterations_before);
        time_ = integrator_.time();
        const auto state = integrator_.state();
        const HistoryRow& row = solution_.history.back();
        if (!finite(row.height) || !finite(row.top_outflow) || !finite(row.bottom_outflow)) {
          std::copy(state.begin(), state.end(), state_.begin());
          finish(Ending::Stopped, 3, "the column became non-finite at t = " + std::to_string(time_));
          return std::move(solution_);
        }
        if (outcome == Integrator::Outcome::MinimumVoid || at_steady_state()) {
          std::copy(state.begin(), state.end(), state_.begin());
          record_output(time_);
          if (outcome == Integrator::Outcome::MinimumVoid) {
            finish(Ending::MinimumVoidRatio, 4, "a cell reached the minimum void ratio ME");
          } else {
            finish(Ending::SteadyState, 0, "");
          }
          return std::move(solution_);
        }
        if (model_.boundaries().base == BaseKind::PressureHead &&
            !(model_.base_stress(model_.height(state)) > 0.0)) {
          std::copy(state.begin(), state.end(), state_.begin());
          finish(Ending::Stopped, 3,
                 "the pressure head at the base left no positive effective stress there");
          return std::move(solution_);
        }
        if (static_cast<std::int64_t>(solution_.history.size()) >= case_.times.max_steps) {
          std::copy(state.begin(), state.end(), state_.begin());
          finish(Ending::Stopped, 3, "the run took " + std::to_string(case_.times.max_steps) +
                                         " steps before its end (times.max_steps)");
          return std::move(solution_);
        }
        if (outcome == Integrator::Outcome::ReachedStop) break;
      }
      const auto state = integrator_.state();
      std::copy(state.begin(), state.end(), state_.begin());
      time_ = target;
    }
    place_until(time_);
    if (outputs[next_output] == time_) {
      record_output(time_);
      if (++next_output == outputs.size()) {
        finish(Ending::LastOutputTime, 0, "");
        return std::move(solution_);
      }
    }
  }
}

Solution run_on(const Case& c, std::int32_t elements, const Options& options) {
  std::string reason;
  auto plan = plan_column(c, elements, reason);
  if (!plan) return refused(reason);
  Run run(c, std::move(*plan), options);
  return run.go();
}

}  // namespace

Solution solve(const Case& c, const Options& options) {
  if (auto reason = refusal(c)) return refused(*reason);
  Solution solution = run_on(c, c.numerics.elements, options);
  if (!options.estimate_error || !solution.succeeded()) return solution;

  // The same run on half the cells, to the same times: the scheme is of the
  // second order in the cell size, so the error of the heights on the finer
  // cells is about a third of the difference.
  Case coarse = c;
  coarse.times.output.clear();
  for (std::size_t k = 1; k < solution.outputs.size(); ++k) {
    coarse.times.output.push_back(solution.outputs[k].time);
  }
  Options plain;
  plain.estimate_error = false;
  plain.steady_state_end = false;
  const Solution half = run_on(coarse, std::max(5, c.numerics.elements / 2), plain);
  if (half.succeeded() && half.outputs.size() == solution.outputs.size()) {
    for (std::size_t k = 0; k < solution.outputs.size(); ++k) {
      solution.outputs[k].height_error +=
          std::fabs(solution.outputs[k].height - half.outputs[k].height) / 3.0;
    }
  }
  if (solution.steady_state && half.steady_state) {
    solution.steady_state->height_error =
        std::fabs(solution.steady_state->height - half.steady_state->height) / 3.0;
  }
  return solution;
}

}  // namespace slurox::adaptive
