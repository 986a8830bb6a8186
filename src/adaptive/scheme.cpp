#include "adaptive/scheme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "adaptive/column_model.h"
#include "adaptive/column_plan.h"
#include "adaptive/deposit_plan.h"
#include "adaptive/integrator.h"
#include "adaptive/layered_steady_state.h"
#include "adaptive/one_material.h"
#include "adaptive/profile.h"
#include "adaptive/progress.h"
#include "adaptive/steady_state.h"
#include "adaptive/surcharge_schedule.h"
#include "material/power_laws.h"

namespace slurox::adaptive {
namespace {

bool finite(double x) { return std::isfinite(x); }

// The least share of the loosest void ratio by which a cell must pass it to
// be taken for drawn apart (Run::go says why).
constexpr double kLeastLoosening = 1e-6;

std::string text_of(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

}  // namespace

std::optional<std::string> tolerance_refusal(const Numerics& n, double E0) {
  if (!(n.rtol >= kLeastRelativeTolerance && n.rtol <= kGreatestRelativeTolerance)) {
    return "numerics.rtol = " + text_of(n.rtol) + " is outside " +
           text_of(kLeastRelativeTolerance) + " to " + text_of(kGreatestRelativeTolerance) +
           ": a tighter one asks for more digits than double arithmetic carries, a looser one "
           "gives no meaningful answer";
  }
  const double least = kLeastAbsoluteToleranceOfE0 * E0;
  const double greatest = kGreatestAbsoluteToleranceOfE0 * E0;
  if (!(n.atol >= least && n.atol <= greatest)) {
    return "numerics.atol = " + text_of(n.atol) + " is outside " + text_of(least) + " to " +
           text_of(greatest) + " (" + text_of(kLeastAbsoluteToleranceOfE0) + " to " +
           text_of(kGreatestAbsoluteToleranceOfE0) + " of the void ratio E0 = " + text_of(E0) +
           "): a smaller one asks for more digits than double arithmetic carries, a larger one "
           "gives no meaningful answer";
  }
  return std::nullopt;
}

namespace {

// Why the scheme cannot follow the case's surcharge schedule, if it cannot.
std::optional<std::string> loads_refusal(const Case& c) {
  if (!c.loads.empty() && c.boundaries.top != TopBoundary::Surcharge) {
    return "a surcharge schedule needs a surcharged top";
  }
  double after = c.times.start;
  for (const Load& load : c.loads) {
    const bool step = load.kind == Load::Kind::Step;
    if (!finite(load.begin) || !finite(load.end) || !finite(load.surcharge) ||
        !(load.surcharge >= 0.0) || load.begin < after ||
        (step ? load.end != load.begin : !(load.end > load.begin))) {
      return "the loads need finite times in order from the start, ramps that end after they "
             "begin and do not overlap, and surcharges of 0 or more";
    }
    after = load.end;
  }
  return std::nullopt;
}

// Why the scheme cannot follow the case's drying crust, if it cannot.
std::optional<std::string> crust_refusal(const Case& c) {
  if (!c.has_desiccation()) return std::nullopt;
  if (!c.paths.crust) return "desiccation needs the constants of the drying crust ([crust])";
  const Crust& k = *c.paths.crust;
  if (!(k.A2 > 0.0) || !(k.B2 < 0.0) || !(k.a > 0.0) || !(k.b >= 0.0) || !finite(k.c) ||
      !(k.d > 0.0) || !(k.ETA >= 0.0) || !finite(k.A2) || !finite(k.B2) || !finite(k.a) ||
      !finite(k.b) || !finite(k.d) || !finite(k.ETA)) {
    return "the drying crust needs A2 > 0, B2 < 0, a > 0, b >= 0, a finite c, d > 0 and "
           "ETA >= 0";
  }
  if (!c.filling.empty()) return "desiccation: the drying crust takes no filling schedule";
  return std::nullopt;
}

// Why the scheme cannot run the case's values, if it cannot.
std::optional<std::string> value_refusal(const Case& c) {
  if (auto reason = crust_refusal(c)) return reason;
  const Numerics& n = c.numerics;
  if (n.elements < kMinimumElements || n.elements > kMaximumElements) {
    return "numerics.elements must be from 10 to 20000, not " + std::to_string(n.elements);
  }
  const Material& m = c.material;
  if (!(m.A1 > 0.0) || !(m.B1 < 0.0) || !(m.Z1 > 0.0) || !(m.C > 0.0) || !(m.GW > 0.0) ||
      !finite(m.A1) || !finite(m.B1) || !finite(m.Z1) || !finite(m.C) || !finite(m.D) ||
      !finite(m.GS) || !finite(m.GW)) {
    return "the material needs A1 > 0, B1 < 0, Z1 > 0, C > 0, GW > 0 and finite D and GS";
  }
  if (auto reason = tolerance_refusal(n, SoilLaws(m).E0())) return reason;
  if (!finite(c.layer.H0) || c.layer.H0 < 0.0) return "layer.H0 must be 0 or more";
  if (!finite(c.layer.ME)) return "layer.ME must be finite";
  const Boundaries& b = c.boundaries;
  if (!finite(b.surcharge) || !finite(b.evaporation_rate) || !finite(b.bottom_head) ||
      !finite(b.bottom_velocity)) {
    return "the boundary values must be finite";
  }
  if (b.top == TopBoundary::Surcharge && !(b.surcharge >= 0.0)) {
    return "the surcharge must be 0 or more: a soil carries no tension";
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
  return loads_refusal(c);
}

SurchargeSchedule surcharge_schedule(const Case& c) {
  const double initial = c.boundaries.top == TopBoundary::Surcharge ? c.boundaries.surcharge : 0.0;
  return SurchargeSchedule(c.times.start, initial, c.loads);
}

// Why the scheme cannot run a deposit of several soils, if it cannot: what
// such a column does not carry as yet (column_model.h, set_soils).
std::optional<std::string> layered_refusal(const Case& c) {
  const std::string what = "a deposit of several soils runs ";
  if (auto reason = crust_refusal(c)) return reason;
  if (c.has_desiccation()) {
    // The drying crust's laws are of a soil of the power laws: the top
    // layer's, in which the crust stays (top_material).
    const std::string top = c.deposit_cells.empty()
                                ? (c.deposit.empty() ? "" : c.deposit.back().material)
                                : c.deposit_cells.back().material;
    const auto found = c.materials.find(top);
    if (found == c.materials.end() ||
        found->second.compressibility.law != CompressibilityLaw::Kind::Power ||
        found->second.permeability.law != PermeabilityLaw::Kind::Power) {
      return what + "with desiccation when its top layer is of the power laws (law = \"power\" "
                    "for both): the drying crust's laws are of such a soil, and the top "
                    "material " + top + " has another law";
    }
  }
  const Numerics& n = c.numerics;
  if (n.elements < kMinimumElements || n.elements > kMaximumElements) {
    return "numerics.elements must be from 10 to 20000, not " + std::to_string(n.elements);
  }
  // A profile gives void ratios and no soil of each point: the cells of an
  // earlier run of a deposit give both.
  if (c.continued() && c.deposit_cells.empty()) {
    return what + "from its layers or continued from the cells of an earlier run of a deposit, "
                  "not from a profile";
  }
  const Boundaries& b = c.boundaries;
  if (b.top == TopBoundary::Evaporation && !c.filling.empty()) {
    return what + "under an evaporating top without a filling schedule";
  }
  if (!finite(b.surcharge) || !(b.surcharge >= 0.0) || !finite(b.evaporation_rate) ||
      !finite(b.bottom_velocity) || !finite(b.bottom_head)) {
    return "the boundary values must be finite, the surcharge 0 or more";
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
  return loads_refusal(c);
}

// The laws of a deposit's top material as one soil's, for its drying crust:
// the crust stays in the cells of the top layer but its lowest (column_model.h,
// set_crust), which is the lowest cell it may crack from.
Material top_material(const Case& c, const ColumnPlan& plan) {
  const auto soil = plan.soil_of.back();
  auto found = c.materials.begin();
  std::advance(found, soil);
  const MaterialLaws& m = found->second;
  const material::PowerCompressibility law =
      m.compressibility.e0 ? material::PowerCompressibility::from_zero_stress_void_ratio(
                                 m.compressibility.A, m.compressibility.B, *m.compressibility.e0)
                           : material::PowerCompressibility(m.compressibility.A,
                                                            m.compressibility.B,
                                                            m.compressibility.Z);
  return Material{law.A(), law.B(), law.Z(), m.permeability.C, m.permeability.D, m.GS,
                  *c.water_unit_weight};
}

std::int32_t lowest_cracking_cell(const ColumnPlan& plan) {
  auto first = static_cast<std::int32_t>(plan.soil_of.size()) - 1;
  while (first > 0 && plan.soil_of[static_cast<std::size_t>(first - 1)] == plan.soil_of.back()) {
    --first;
  }
  return first + 1;
}

// The one soil's laws of a column of several soils give only the unit weight
// of water (column_model.h): a power law that is finite everywhere stands for
// the rest.
Material water_of(const Case& c) {
  if (!c.has_materials()) return c.material;
  Material m;
  m.A1 = 1.0;
  m.B1 = -1.0;
  m.Z1 = 1.0;
  m.C = 1.0;
  m.D = 0.0;
  m.GS = 2.0;
  m.GW = c.water_unit_weight.value_or(1.0);
  return m;
}

// The cells of a case: of its deposit, or of its one soil.
std::optional<ColumnPlan> plan_of(const Case& c, std::int32_t elements, std::string& reason) {
  return c.has_materials() ? plan_deposit(c, elements, reason) : plan_column(c, elements, reason);
}

ColumnBoundaries boundaries_of(const Case& c) {
  ColumnBoundaries b;
  const Boundaries& given = c.boundaries;
  if (given.top == TopBoundary::Evaporation) {
    b.top = TopKind::Evaporating;
    b.evaporation_rate = given.evaporation_rate;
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

// The boundaries the column comes to its steady state under: the last load's.
ColumnBoundaries final_boundaries_of(const Case& c) {
  ColumnBoundaries b = boundaries_of(c);
  if (b.top == TopKind::Drained) b.surcharge = surcharge_schedule(c).final_load();
  return b;
}

// Why the column of the plan cannot start, if it cannot: a pressure head
// that leaves the base of the cells in place at the start (the starting
// column's and those placed at the start) no effective stress. (A cell at or
// below the minimum void ratio ME ends the run at its start, as the legacy
// run ends there.)
std::optional<std::string> starting_refusal(const Case& c, const ColumnPlan& plan) {
  if (!plan.soils.empty()) {
    for (std::size_t i = 0; i < plan.starting_void_ratio.size(); ++i) {
      if (plan.starting_void_ratio[i] <= plan.minimum[i]) {
        return "the deposit starts with cell " + std::to_string(i + 1) +
               " at or below its material's minimum void ratio ME";
      }
    }
    if (c.boundaries.bottom == BottomBoundary::PressureHead) {
      const std::size_t starting = plan.starting_void_ratio.size();
      double weight = 0.0;
      for (std::size_t i = 0; i < starting; ++i) {
        weight += plan.soils[static_cast<std::size_t>(plan.soil_of[i])].buoyancy() *
                  plan.thickness[i];
      }
      const double GW = *c.water_unit_weight;
      if (!(c.boundaries.surcharge + GW * weight +
                GW * (plan.starting_height - c.boundaries.bottom_head) > 0.0)) {
        return "the pressure head at the base leaves no positive effective stress there";
      }
    }
    return std::nullopt;
  }
  std::vector<double> void_ratio = plan.starting_void_ratio;
  for (const Placement& placement : plan.placements) {
    if (placement.begin > c.times.start) break;
    if (placement.grows()) continue;  // its cells start from nothing
    void_ratio.insert(void_ratio.end(), static_cast<std::size_t>(placement.cells), plan.E0);
  }
  double height = 0.0;
  double solids = 0.0;
  for (std::size_t i = 0; i < void_ratio.size(); ++i) {
    height += (1.0 + void_ratio[i]) * plan.thickness[i];
    solids += plan.thickness[i];
  }
  ColumnBoundaries boundaries = boundaries_of(c);
  if (boundaries.top == TopKind::Drained) {
    boundaries.surcharge = surcharge_schedule(c).at(c.times.start);  // a load at the start acts
  }
  if (boundaries.base == BaseKind::PressureHead && !void_ratio.empty()) {
    const ColumnModel model(SoilLaws(c.material), boundaries, plan.thickness);
    if (!(model.base_stress(height, solids) > 0.0)) {
      return "the pressure head at the base leaves no positive effective stress there";
    }
  }
  return std::nullopt;
}

// Why the case cannot run for its steady state, if it cannot: a flow through
// the base that would draw the final column apart (its effective stress below
// zero somewhere) lifts the soil off before it can settle, as the legacy
// scheme finds at its set-up.
std::optional<std::string> steady_refusal(const Case& c, const ColumnPlan& plan) {
  NoSteadyState why;
  if (!plan.soils.empty()) return std::nullopt;  // a deposit at rest comes apart nowhere
  if (steady_state(SoilLaws(c.material), final_boundaries_of(c), plan.thickness, why) ||
      !why.drawn_apart) {
    return std::nullopt;
  }
  return why.reason;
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
        laws_(water_of(c)),
        model_(laws_, boundaries_of(c), plan_.thickness),
        integrator_(model_, c.numerics.rtol, c.numerics.atol,
                    plan_.soils.empty() ? c.layer.ME : 1.0),
        loads_(surcharge_schedule(c)) {
    if (!plan_.soils.empty()) {
      model_.set_soils(plan_.soils, plan_.soil_of, plan_.largest, plan_.minimum);
      if (c.has_desiccation()) {
        model_.set_crust(CrustLaws(top_material(c, plan_), *c.paths.crust),
                         lowest_cracking_cell(plan_));
      }
    } else if (c.has_desiccation()) {
      model_.set_crust(CrustLaws(c.material, *c.paths.crust));
    }
  }

  Solution go();

 private:
  // False when the integrator could not be (re)started: the run is then finished.
  bool place_until(double time);
  // Sets the piece of the surcharge schedule acting from `time` on when one
  // begins at or before it; returns whether it did.
  bool load_until(double time);
  // The time of the next placement, or of the end of the growth in progress
  // (+infinity when none is left).
  double next_event() const;
  double starting_time(const Placement& placement) const;
  double placed_height() const {
    return placed_height_ + (1.0 + growth_void_ratio_) * model_.grown_solids();
  }
  // Each returns the watcher's answer: false to end the run.
  bool record_output(double time);
  bool record_step(std::int64_t iterations_before);
  bool at_steady_state();
  // The steady state of a deposit found again from the largest stresses its
  // cells have carried, once the last load acts: a load lowered leaves the
  // log law's cells on their slope Cr from the stresses they reached.
  void refresh_steady_state();
  ColumnModel model_at_rest(const std::vector<double>& largest) const;
  // Why the state of the integrator cannot go on, if it cannot: a cell drawn
  // apart, or a run that is not advancing.
  std::optional<std::string> unsound_state();
  std::optional<std::string> drawn_apart();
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
  SurchargeSchedule loads_;
  std::size_t next_load_change_ = 0;
  bool loaded_ = false;  // whether the schedule's piece at the start is set
  std::optional<SteadyState> steady_;
  std::optional<SteadyStateEnd> steady_end_;
  ProgressWatch progress_;
  // A cell looser than this has been drawn apart: E0, or the loosest cell of
  // a continued column if that is looser, with a margin for the errors the
  // tolerances allow.
  double loosest_void_ratio_ = 0.0;
  std::vector<double> void_ratio_;  // of the active cells, for that test
  double time_ = 0.0;
  double placed_height_ = 0.0;  // by the placements completed
  double growth_end_ = 0.0;
  double growth_void_ratio_ = 0.0;  // of the soil the growing stage places
  double temporal_error_ = 0.0;  // accumulated local errors of the height
  // The water evaporated by the time t, the top's outflow `top` by then. An
  // evaporating top loses VT, and whatever it passes besides drains off,
  // until the surface cracks; from then on all it passes is evaporated (by
  // the soil's share of the surface and the crack walls).
  double evaporated(double t, double top) const;
  void note_cracks(double top);
  std::optional<double> cracked_at_;  // the time the surface cracked
  double evaporated_at_crack_ = 0.0;
  double top_outflow_at_crack_ = 0.0;
  double height_at_crack_ = 0.0;
  bool crust_stopped_told_ = false;
  bool integrating_ = false;
  Solution solution_;
};

// A growing stage's cells join the column when it has placed a thousandth of
// a cell: they need some solids to have a thickness, and the soil placed that
// late is too little to change the column's history.
double Run::starting_time(const Placement& placement) const {
  if (!placement.grows()) return placement.begin;
  // The quotient is the time one cell takes to fill: 10 cells placed from t = 0 to 100 take 10
  // each, so the stage joins at 0.01.
  return placement.begin + 1e-3 * ((placement.end - placement.begin) / placement.cells);
}

double Run::next_event() const {
  const double load_change = next_load_change_ < loads_.changes().size()
                                 ? loads_.changes()[next_load_change_]
                                 : std::numeric_limits<double>::infinity();
  if (model_.growing()) return std::min(growth_end_, load_change);
  if (next_placement_ < plan_.placements.size()) {
    return std::min(starting_time(plan_.placements[next_placement_]), load_change);
  }
  return load_change;
}

bool Run::load_until(double time) {
  if (model_.boundaries().top != TopKind::Drained) return false;
  const std::vector<double>& changes = loads_.changes();
  bool changed = !loaded_;
  while (next_load_change_ < changes.size() && changes[next_load_change_] <= time) {
    ++next_load_change_;
    changed = true;
  }
  if (changed) {
    model_.set_surcharge(loads_.piece_at(time));
    model_.set_time(time);
    loaded_ = true;
    refresh_steady_state();
  }
  return changed;
}

// The model of the whole column under the last load, to describe its steady
// state: a deposit's cells with their own soils and the largest stresses given.
ColumnModel Run::model_at_rest(const std::vector<double>& largest) const {
  ColumnModel m(laws_, final_boundaries_of(case_), plan_.thickness);
  if (!plan_.soils.empty()) {
    m.set_soils(plan_.soils, plan_.soil_of, largest, plan_.minimum);
    m.set_active(static_cast<std::int32_t>(plan_.thickness.size()));
  }
  return m;
}

void Run::refresh_steady_state() {
  if (!steady_ || !model_.layered() || next_load_change_ < loads_.changes().size()) return;
  NoSteadyState why;
  auto steady = layered_steady_state(plan_, final_boundaries_of(case_),
                                     laws_.unit_weight_of_water(), model_.largest_stresses(), why);
  if (!steady || steady->height == steady_->height) return;
  const ColumnModel final_model = model_at_rest(model_.largest_stresses());
  steady_ = std::move(steady);
  if (steady_end_) steady_end_->retarget(steady_->height);
  Profile p = make_profile(final_model, steady_->void_ratio, plan_.thickness, plan_.base_elevation,
                           std::numeric_limits<double>::infinity());
  solution_.summary.steady_state_height = p.height;
  solution_.steady_state = std::move(p);
}

bool Run::place_until(double time) {
  bool placed = false;
  if (model_.growing() && growth_end_ <= time) {
    model_.set_time(growth_end_);
    placed_height_ += (1.0 + growth_void_ratio_) * model_.grown_solids();
    model_.end_growth();
    placed = true;
  }
  while (!model_.growing() && next_placement_ < plan_.placements.size() &&
         starting_time(plan_.placements[next_placement_]) <= time) {
    const Placement& placement = plan_.placements[next_placement_];
    const std::int32_t before = model_.active();
    const std::int32_t cells = placement.cells;
    const double top_outflow = state_[static_cast<std::size_t>(before + 1)];
    model_.set_active(before + cells);
    double share = 1.0;
    if (placement.grows()) {
      model_.start_growth(cells, placement.begin, placement.end, placement.void_ratio, time);
      growth_void_ratio_ = placement.void_ratio;
      share = model_.growth_fraction();
      growth_end_ = placement.end;
    }
    for (std::int32_t j = 0; j < cells; ++j) {
      state_[static_cast<std::size_t>(before + 1 + j)] = placement.void_ratio * share;
      if (!placement.grows()) {
        placed_height_ +=
            (1.0 + placement.void_ratio) * plan_.thickness[static_cast<std::size_t>(before + j)];
      }
    }
    state_[static_cast<std::size_t>(before + cells + 1)] = top_outflow;
    ++next_placement_;
    placed = true;
  }
  if (load_until(time)) placed = true;
  if (placed || (!integrating_ && model_.active() > 0)) {
    if (model_.active() > 0) {
      if (!integrator_.start(time, state_)) {
        finish(Ending::Stopped, 3, integrator_.failure());
        return false;
      }
      progress_.restart(time);
      integrating_ = true;
    }
  }
  return true;
}

double Run::evaporated(double t, double top) const {
  if (model_.boundaries().top != TopKind::Evaporating) return 0.0;
  if (cracked_at_ && t >= *cracked_at_) return evaporated_at_crack_ + (top - top_outflow_at_crack_);
  return model_.boundaries().evaporation_rate * (t - case_.times.start);
}

void Run::note_cracks(double top) {
  if (model_.crust_stopped() && !crust_stopped_told_) {
    crust_stopped_told_ = true;
    solution_.warnings.push_back(
        "the drying crust reached the base of the top layer at t = " + text_of(time_) +
        " and deepens no further: it stays in the top material, whose laws its own are of "
        "(the layer's lowest cell does not crack)");
  }
  if (cracked_at_ || model_.cracked_cells() == 0) return;
  evaporated_at_crack_ = evaporated(time_, top);
  top_outflow_at_crack_ = top;
  height_at_crack_ = plan_.base_elevation + model_.height(state_);
  cracked_at_ = time_;
}

bool Run::record_output(double time) {
  model_.set_time(time);
  std::vector<double> void_ratio(static_cast<std::size_t>(model_.active()));
  model_.void_ratios(state_, void_ratio);
  Profile p = make_profile(model_, void_ratio, model_.current_thickness(), plan_.base_elevation,
                           time);
  p.height_error = temporal_error_;
  p.bottom_outflow = state_[ColumnModel::kBaseOutflow];
  p.top_outflow = state_[static_cast<std::size_t>(model_.top_outflow_index())];
  p.evaporated = evaporated(time, p.top_outflow);
  solution_.outputs.push_back(std::move(p));
  return options_.watcher == nullptr || options_.watcher->on_output(solution_.outputs.back());
}

bool Run::record_step(std::int64_t iterations_before) {
  const auto state = integrator_.state();
  HistoryRow row;
  row.time = integrator_.time();
  row.height = plan_.base_elevation + model_.height(state);
  row.bottom_outflow = state[ColumnModel::kBaseOutflow];
  row.top_outflow = state[static_cast<std::size_t>(model_.top_outflow_index())];
  row.placed_height = placed_height();
  row.step = integrator_.last_step();
  row.iterations = static_cast<std::int32_t>(integrator_.newton_iterations() - iterations_before);
  row.base_excess_pore_pressure = base_excess_pore_pressure(model_, state);
  row.evaporated = evaporated(row.time, row.top_outflow);
  row.crack_volume = model_.crack_volume(state);
  row.crack_depth = model_.crust_depth(state);
  solution_.history.push_back(row);
  // The step's local error of the height is that of the water of the cells.
  const auto errors = integrator_.local_errors();
  const auto dz = model_.thickness();
  double local = 0.0;
  for (std::int32_t i = 0; i < model_.active(); ++i) {
    local += dz[static_cast<std::size_t>(i)] * errors[static_cast<std::size_t>(i + 1)];
  }
  temporal_error_ += std::fabs(local);
  return options_.watcher == nullptr || options_.watcher->on_step(solution_.history.back());
}

// The column is at its steady state by the test of SteadyStateEnd (loose
// tolerances cannot widen it), once every placement has been made.
bool Run::at_steady_state() {
  if (!steady_end_ || !options_.steady_state_end || next_placement_ < plan_.placements.size() ||
      model_.growing() || next_load_change_ < loads_.changes().size()) {
    return false;
  }
  const auto state = integrator_.state();
  const auto fluxes = model_.boundary_fluxes(state);
  return steady_end_->reached(model_.height(state), fluxes.base - fluxes.top,
                              integrator_.time() - case_.times.start);
}

// The law gives every void ratio an effective stress above -Z1, the stresses
// below zero (void ratios above E0) too; but soil has no strength in tension:
// below zero its grains part, and a column whose stress falls there is
// lifted or drawn apart by its flow. A run that comes there stops, rather
// than follow a column that flies apart to no end. Under a drained top,
// whose surface holds the soil at a stress of its own, every cell is tested.
// Under a flux top the water that the settling solids leave faster than the
// top lets it out collects in the top cells, which grow looser than E0 with
// no soil drawn apart (a layer of clear water the cells do not tell from the
// soil): there the test is of the base cell, where a flow from below lifts
// the column first, and which that water never reaches.
std::optional<std::string> Run::unsound_state() {
  if (auto reason = drawn_apart()) return reason;
  if (!progress_.advancing(time_)) return progress_.why();
  return std::nullopt;
}

std::optional<std::string> Run::drawn_apart() {
  if (model_.active() == 0) return std::nullopt;
  const auto state = integrator_.state();
  if (model_.layered()) {
    // A soil without a void ratio at zero stress carries a positive stress
    // at every void ratio: only the others can be drawn apart.
    void_ratio_.resize(static_cast<std::size_t>(model_.active()));
    model_.void_ratios(state, void_ratio_);
    for (std::int32_t i = 0; i < model_.active(); ++i) {
      const double E = model_.cell_soil(i).zero_stress_void_ratio();
      const double e = void_ratio_[static_cast<std::size_t>(i)];
      const double margin = std::max(10.0 * case_.numerics.rtol, kLeastLoosening);
      if (std::isfinite(E) && e > E * (1.0 + margin) + 10.0 * case_.numerics.atol) {
        return "the column was drawn apart at t = " + text_of(time_) + ": cell " +
               std::to_string(i + 1) + " (from the base) came to the void ratio " + text_of(e) +
               " above its material's void ratio at zero stress " + text_of(E) +
               " (soil carries no tension: the flow through it lifts it off)";
      }
    }
    return std::nullopt;
  }
  void_ratio_.resize(static_cast<std::size_t>(model_.active()));
  model_.void_ratios(state, void_ratio_);
  const bool every_cell = model_.boundaries().top == TopKind::Drained;
  const auto loosest =
      std::max_element(void_ratio_.begin(), every_cell ? void_ratio_.end() : void_ratio_.begin() + 1);
  if (*loosest > loosest_void_ratio_) {
    const auto cell = loosest - void_ratio_.begin();
    return "the column was drawn apart at t = " + text_of(time_) + ": cell " +
           std::to_string(cell + 1) + " (from the base) came to the void ratio " +
           text_of(*loosest) + " above E0 = " + text_of(plan_.E0) + ", an effective stress of " +
           text_of(laws_.effective_stress(*loosest)) +
           " below zero (soil carries no tension: the flow through it lifts it off)";
  }
  return std::nullopt;
}

void Run::finish(Ending ending, std::int32_t status, std::string message) {
  model_.set_time(time_);
  Summary& s = solution_.summary;
  s.ending = ending;
  s.status = status;
  solution_.message = std::move(message);
  s.final_time = time_;
  s.final_height = plan_.base_elevation + height();
  s.solids_height = model_.solids();
  s.placed_height = placed_height();
  s.bottom_outflow = state_[ColumnModel::kBaseOutflow];
  s.top_outflow = state_[static_cast<std::size_t>(model_.top_outflow_index())];
  s.evaporated = evaporated(time_, s.top_outflow);
  s.crack_volume = model_.crack_volume(state_);
  s.crack_time = cracked_at_;
  s.height_at_crack = height_at_crack_;
  s.steps = static_cast<std::int32_t>(integrator_.steps());
  s.solves = static_cast<std::int32_t>(integrator_.newton_iterations());
  s.jacobians = static_cast<std::int32_t>(integrator_.jacobian_evaluations());
  s.cells = model_.active();
  FinalCells& cells = solution_.final_cells;
  cells.void_ratio.resize(static_cast<std::size_t>(model_.active()));
  model_.void_ratios(state_, cells.void_ratio);
  const auto thickness = model_.current_thickness();
  cells.solids.assign(thickness.begin(), thickness.begin() + model_.active());
  cells.soil.assign(cells.solids.size(), 0);
  cells.largest_stress.assign(cells.solids.size(), 0.0);
  for (std::int32_t i = 0; i < model_.active() && model_.layered(); ++i) {
    cells.soil[static_cast<std::size_t>(i)] = plan_.soil_of[static_cast<std::size_t>(i)];
    cells.largest_stress[static_cast<std::size_t>(i)] = model_.largest_stress(i);
  }
}

Solution Run::go() {
  // The state: base outflow, the cells (those not yet placed at E0), top outflow.
  state_.assign(static_cast<std::size_t>(model_.size()), plan_.E0);
  const auto starting = static_cast<std::int32_t>(plan_.starting_void_ratio.size());
  std::copy(plan_.starting_void_ratio.begin(), plan_.starting_void_ratio.end(), state_.begin() + 1);
  state_[ColumnModel::kBaseOutflow] = 0.0;
  state_[static_cast<std::size_t>(starting + 1)] = 0.0;
  model_.set_active(starting);

  // The steady state is that under the last load of the schedule.
  NoSteadyState why;
  const ColumnModel final_model = model_at_rest(plan_.largest);
  steady_ = model_.layered() ? layered_steady_state(plan_, final_model.boundaries(),
                                                    laws_.unit_weight_of_water(), why)
                             : steady_state(laws_, final_model.boundaries(), plan_.thickness, why);
  if (steady_ && model_.has_crust()) {
    // The crust changes the column's laws as it forms: the run goes to its
    // last output time, as the legacy scheme's desiccation path does.
    steady_.reset();
    why.reason = "a column with a drying crust has no steady state";
  }
  if (steady_) {
    steady_end_.emplace(steady_->height, 10.0 * (case_.numerics.rtol * steady_->height +
                                                 case_.numerics.atol));
    Profile p = make_profile(final_model, steady_->void_ratio, plan_.thickness,
                             plan_.base_elevation, std::numeric_limits<double>::infinity());
    solution_.summary.steady_state_height = p.height;
    solution_.steady_state = std::move(p);
  } else {
    solution_.no_steady_state_reason = why.reason;
  }

  if (auto reason = starting_refusal(case_, plan_)) return refused(*reason);
  if (!steady_ && why.drawn_apart) return refused(why.reason);
  loosest_void_ratio_ = plan_.E0;
  for (double e : plan_.starting_void_ratio) loosest_void_ratio_ = std::max(loosest_void_ratio_, e);
  // The error control lets a void ratio stray by about its tolerance, and a
  // growing stage's cells, whose state is their water over their final
  // solids, by that over the share of it they hold (from a thousandth as they
  // join): ten times the tolerance, and at least a millionth (a stress of
  // about -1e-6 Z1/|B1|), above the loosest is the soil's doing, not the
  // integrator's.
  loosest_void_ratio_ =
      loosest_void_ratio_ * (1.0 + std::max(10.0 * case_.numerics.rtol, kLeastLoosening)) +
      10.0 * case_.numerics.atol;
  time_ = case_.times.start;
  model_.crack(state_);  // a continued column may start cracked
  note_cracks(0.0);
  if (!place_until(time_)) return std::move(solution_);
  solution_.history.reserve(4096);
  solution_.outputs.reserve(case_.times.output.size() + 2);
  const bool go_on = record_output(time_);
  if (steady_end_) steady_end_->note(height());
  const std::vector<double>& outputs = case_.times.output;
  if (outputs.empty()) {
    finish(Ending::NoOutputTime, 0, "");
    return std::move(solution_);
  }
  if (!go_on) {
    finish(Ending::Cancelled, 0, "");
    return std::move(solution_);
  }
  if (case_.layer.ME > 0.0 && model_.active() > 0 &&
      model_.lowest_void_ratio(state_) <= case_.layer.ME) {
    finish(Ending::MinimumVoidRatio, 4,
           "a cell of the starting column is at or below the minimum void ratio ME");
    return std::move(solution_);
  }
  std::size_t next_output = 0;
  for (;;) {
    double target = outputs[next_output];
    target = std::min(target, next_event());
    bool cancelled = false;
    bool reached_target = true;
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
        const auto state = integrator_.state();
        if (model_.note_accepted(state)) refresh_steady_state();
        cancelled = !record_step(iterations_before);
        time_ = integrator_.time();
        const HistoryRow& row = solution_.history.back();
        if (!finite(row.height) || !finite(row.top_outflow) || !finite(row.bottom_outflow)) {
          std::copy(state.begin(), state.end(), state_.begin());
          finish(Ending::Stopped, 3, "the column became non-finite at t = " + std::to_string(time_));
          return std::move(solution_);
        }
        if (steady_end_) steady_end_->note(model_.height(state));
        if (outcome == Integrator::Outcome::Cracked) {
          // The crust has reached the next cell: its laws change there, and
          // the integrator starts again from the state it cracked in.
          std::copy(state.begin(), state.end(), state_.begin());
          const bool under_a_crust = cracked_at_.has_value();
          model_.crack(state_, true);
          note_cracks(state_[static_cast<std::size_t>(model_.top_outflow_index())]);
          // The row of the step holds the column as it cracked.
          HistoryRow& row = solution_.history.back();
          row.crack_volume = model_.crack_volume(state_);
          row.crack_depth = model_.crust_depth(state_);
          row.crack_deepened = under_a_crust;
          if (!integrator_.start(time_, state_)) {
            finish(Ending::Stopped, 3, integrator_.failure());
            return std::move(solution_);
          }
          progress_.restart(time_);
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
        if (auto reason = unsound_state()) {
          std::copy(state.begin(), state.end(), state_.begin());
          finish(Ending::Stopped, 3, *reason);
          return std::move(solution_);
        }
        if (static_cast<std::int64_t>(solution_.history.size()) >= case_.times.max_steps) {
          std::copy(state.begin(), state.end(), state_.begin());
          finish(Ending::Stopped, 3, "the run took " + std::to_string(case_.times.max_steps) +
                                         " steps before its end (times.max_steps)");
          return std::move(solution_);
        }
        // A crack found on the stop time itself ends the interval there.
        reached_target = outcome == Integrator::Outcome::ReachedStop ||
                         (outcome == Integrator::Outcome::Cracked && time_ >= target);
        if (cancelled || reached_target) break;
      }
      const auto state = integrator_.state();
      std::copy(state.begin(), state.end(), state_.begin());
      if (reached_target) time_ = target;
    }
    // A cancel ends the run at the state reached, unless that is its last
    // output time, which ends it anyway.
    const bool at_output = outputs[next_output] == time_;
    if (cancelled && !(at_output && next_output + 1 == outputs.size())) {
      record_output(time_);
      finish(Ending::Cancelled, 0, "");
      return std::move(solution_);
    }
    // An output at the time of a placement shows the column before it, as
    // the legacy run lists it.
    if (at_output) {
      const bool carry_on = record_output(time_);
      if (++next_output == outputs.size()) {
        finish(Ending::LastOutputTime, 0, "");
        return std::move(solution_);
      }
      if (!carry_on) {
        finish(Ending::Cancelled, 0, "");
        return std::move(solution_);
      }
    }
    if (!place_until(time_)) return std::move(solution_);
    if (model_.boundaries().base == BaseKind::PressureHead && model_.active() > 0 &&
        !(model_.base_stress(height()) > 0.0)) {
      finish(Ending::Stopped, 3,
             "the pressure head at the base leaves no positive effective stress under the soil "
             "placed at t = " + std::to_string(time_));
      return std::move(solution_);
    }
  }
}

Solution run_on(const Case& c, std::int32_t elements, const Options& options) {
  std::string reason;
  auto plan = plan_of(c, elements, reason);
  if (!plan) return refused(reason);
  Run run(c, std::move(*plan), options);
  return run.go();
}

}  // namespace

std::optional<std::string> refusal(const Case& c) {
  if (c.has_materials()) {
    std::string reason;
    if (const auto one = as_one_material(c, reason)) return refusal(*one);
    if (auto layered = layered_refusal(c)) return layered;
  } else if (auto reason = value_refusal(c)) {
    return reason;
  }
  std::string reason;
  const auto plan = plan_of(c, c.numerics.elements, reason);
  if (!plan) return reason;
  if (c.has_materials()) {
    if (auto tolerance = tolerance_refusal(c.numerics, plan->E0)) return tolerance;
    // Ten cells a layer and a stage may take more than the elements asked.
    if (plan->thickness.size() > static_cast<std::size_t>(kMaximumElements)) {
      return "the deposit needs " + std::to_string(plan->thickness.size()) +
             " cells (at least 10 a layer and a stage), more than the 20000 the scheme takes";
    }
  }
  if (auto start = starting_refusal(c, *plan)) return start;
  return steady_refusal(c, *plan);
}

Solution solve(const Case& c, const Options& options) {
  if (c.has_materials()) {
    std::string reason;
    if (const auto one = as_one_material(c, reason)) {
      // Its cells are of the deposit's one material.
      Solution solution = solve(*one, options);
      const auto soil = std::distance(c.materials.begin(),
                                      c.materials.find(c.deposit.front().material));
      solution.final_cells.soil.assign(solution.final_cells.solids.size(),
                                       static_cast<std::int32_t>(soil));
      return solution;
    }
    if (auto refusal_reason = refusal(c)) return refused(*refusal_reason);
  } else if (auto reason = value_refusal(c)) {
    return refused(*reason);
  }
  Solution solution = run_on(c, c.numerics.elements, options);
  if (!options.estimate_error || !solution.succeeded() ||
      solution.summary.ending == Ending::Cancelled) {
    return solution;
  }

  // The same run on half the cells, to the same times: the scheme is of the
  // second order in the cell size, so the error of the heights on the finer
  // cells is about a third of the difference. A crust's front moves from cell
  // to cell, which makes its heights converge at the first order: their
  // error is about the difference itself (on the drying crust of the
  // examples 2.1e-4 m on 500 cells at day 100, the difference to 250 cells
  // 2.3e-4 m).
  const double share_of_difference = c.has_desiccation() ? 1.0 : 1.0 / 3.0;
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
          std::fabs(solution.outputs[k].height - half.outputs[k].height) * share_of_difference;
      solution.outputs[k].error_estimated = true;
    }
  }
  if (solution.steady_state && half.steady_state) {
    solution.steady_state->height_error =
        std::fabs(solution.steady_state->height - half.steady_state->height) / 3.0;
    solution.steady_state->error_estimated = true;
  }
  return solution;
}

}  // namespace slurox::adaptive
