// The column of several soils: the part of ColumnModel that reads each
// cell's own soil (column_model.h, set_soils).

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "adaptive/column_model.h"
#include "adaptive/series_flux.h"

namespace slurox::adaptive {

// Gives every cell its own soil and stress history. All sizes and indices are checked before the
// first member is assigned, so a call refused with invalid_argument leaves the column as it was.
// soil_of holds indices into soils, several cells may share one soil, and layered_sides_ gets one
// slot per cell, which load_layered_sides fills later.
void ColumnModel::set_soils(std::vector<CellSoil> soils, std::vector<std::int32_t> soil_of,
                            std::vector<double> largest, std::vector<double> minimum) {
  const std::size_t cells = thickness_.size();
  if (soils.empty() || soil_of.size() != cells || largest.size() != cells ||
      minimum.size() != cells) {
    throw std::invalid_argument("a soil, a largest stress and a minimum for every cell");
  }
  for (std::int32_t index : soil_of) {
    if (index < 0 || static_cast<std::size_t>(index) >= soils.size()) {
      throw std::invalid_argument("a cell of no soil");
    }
  }
  soils_ = std::move(soils);
  soil_of_ = std::move(soil_of);
  largest_ = std::move(largest);
  minimum_ = std::move(minimum);
  layered_sides_.resize(cells);
}

double ColumnModel::cell_stress(std::int32_t cell, double e) const {
  if (!layered()) return laws_.effective_stress(e);
  return cell_soil(cell).stress(e, largest_stress(cell));
}

double ColumnModel::cell_void_ratio(std::int32_t cell, double s) const {
  if (!layered()) return laws_.void_ratio(s);
  // A stress above the cell's largest counts as its new largest for this reading: with a largest
  // of 50, s = 80 is read with 80 and s = 30 with 50. Nothing is stored; only note_accepted raises
  // largest_.
  return cell_soil(cell).void_ratio(s, std::max(largest_stress(cell), s));
}

double ColumnModel::cell_specific_gravity(std::int32_t cell) const {
  return layered() ? cell_soil(cell).specific_gravity() : laws_.specific_gravity();
}

// Raises the stress memory from a state, so y should be one the integration has accepted: trial
// states of a step would leave their peaks behind for good. True means that the laws behind the
// rates have changed for at least one cell.
bool ColumnModel::note_accepted(std::span<const double> y) {
  if (!layered()) return false;
  bool raised = false;
  for (std::int32_t i = 0; i < active_; ++i) {
    const CellSoil& soil = cell_soil(i);
    if (!soil.remembers()) continue;
    auto& largest = largest_[static_cast<std::size_t>(i)];
    const double s = soil.stress(void_ratio_of(y, i), largest);
    // Memory only rises. A NaN fails the comparison and an infinite stress the second test, so
    // neither can enter largest_.
    if (s > largest && std::isfinite(s)) {
      largest = s;
      raised = true;
    }
  }
  return raised;
}

double ColumnModel::layered_lowest_margin(std::span<const double> y) const {
  double lowest = INFINITY;
  for (std::int32_t i = 0; i < active_; ++i) {
    lowest = std::min(lowest, void_ratio_of(y, i) - minimum_[static_cast<std::size_t>(i)]);
  }
  // The margin is shifted by one, so the result is 1 when the closest cell sits exactly on its own
  // minimum, whatever that minimum is. Void ratios 0.9 and 0.7 over minima 0.6 and 0.5 give
  // margins 0.3 and 0.2, hence 1.2. With no active cell it is infinite.
  return 1.0 + lowest;
}

// The load on the surface and the buoyant weight of every active cell; at a
// pressure-head base less the pore pressure above the hydrostatic one there,
// as for one soil (base_stress).
double ColumnModel::layered_base_stress(double height) const {
  double weight = 0.0;
  for (std::int32_t i = 0; i < active_; ++i) {
    weight += cell_soil(i).buoyancy() * current_[static_cast<std::size_t>(i)];
  }
  const double GW = laws_.unit_weight_of_water();
  const double buoyant = top_load() + GW * weight;
  if (boundaries_.base == BaseKind::PressureHead) {
    // A head equal to the column's height changes nothing; a lower one adds to the stress. With
    // height 3 and base_head 1 the base carries 2 GW more than the buoyant weight and the load.
    return buoyant + GW * (height - boundaries_.base_head);
  }
  return buoyant;
}

// Fills the per-cell values that the face functions read, so it has to succeed on the same y
// before any of them is called. False means that the state cannot be evaluated, and the sides may
// then be only partly renewed.
bool ColumnModel::load_layered_sides(std::span<const double> y) {
  if (growing() && !(growth_.fraction > 0.0)) return false;
  void_ratios(y, void_ratio_);
  for (std::int32_t i = 0; i < active_; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const double e = void_ratio_[c];
    // Written as a negated comparison so that a NaN is refused too.
    if (!(e > 0.0) || !std::isfinite(e)) return false;
    layered_sides_[c] = cell_soil(i).side(e, largest_[c]);
    const LayeredSide& side = layered_sides_[c];
    if (!std::isfinite(side.stress) || !(side.mobility > 0.0) || !std::isfinite(side.mobility)) {
      return false;
    }
  }
  load_layered_crust_sides();
  return true;
}

// The cells in and just below a deposit's crust, all of its top material,
// as the crust's laws see them (load_sides for one soil).
void ColumnModel::load_layered_crust_sides() {
  if (!crust_ || cracked_cells() == 0) return;
  const SoilLaws& soil = crust_->soil();
  // Starts one cell below crust_from_, because the face under that cell is already given to
  // crust_face: with crust_from_ 8 and crust_floor_ 5 the loop begins at 7. It never goes below
  // crust_floor_, as crust_ holds the laws of a single soil.
  for (std::int32_t i = std::max(crust_floor_, crust_from_ - 1); i < active_; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const double e = void_ratio_[c];
    if (!cracked(c)) {
      sides_[c] = soil.side(e);
      continue;
    }
    const double ec = crust_void_ratio_[c];
    CrustSide& side = crust_sides_[c];
    side.state = crust_->side(e, ec);
    side.share = crust_->area_share(e, ec);
    side.share_slope = crust_->area_share_slope(e, ec);
    side.conductivity_slope = crust_->conductivity_slope(side.state, e);
    sides_[c] = side.state;
  }
}

FaceFlux ColumnModel::layered_internal_face(std::size_t below) const {
  const std::size_t above = below + 1;
  // Each cell brings its own soil and the half of its current thickness between its centre and the
  // shared face, so a change of soil needs no special case.
  return series_flux(layered_sides_[below], cell_soil(static_cast<std::int32_t>(below)).buoyancy(),
                     0.5 * current_[below], layered_sides_[above],
                     cell_soil(static_cast<std::int32_t>(above)).buoyancy(), 0.5 * current_[above],
                     1.0 / laws_.unit_weight_of_water());
}

// A drained boundary is a side at the stress it prescribes, on the law of the
// cell next to it, a quarter of that cell from its centre.
namespace {
LayeredSide boundary_side(const CellSoil& soil, double stress, double largest) {
  const double carried = std::max(largest, stress);
  const double e = soil.void_ratio(stress, carried);
  // A stress at which the law has no finite void ratio cannot be passed to soil.side. The infinite
  // mobility stands for no resistance on the boundary's part of the path, which leaves the cell's
  // own part to limit the flow.
  if (!std::isfinite(e)) {
    LayeredSide side;
    side.stress = stress;
    side.mobility = std::numeric_limits<double>::infinity();
    return side;
  }
  return soil.side(e, carried);
}
}  // namespace

// d_lower is the slope in the void ratio of the base's state, which moves
// only with the height at a pressure-head base (the Jacobian's rank-one part).
FaceFlux ColumnModel::layered_base_face(double height) const {
  if (boundaries_.base == BaseKind::Flux) {
    FaceFlux flux;
    flux.q = boundaries_.base_flux;
    return flux;
  }
  const CellSoil& soil = cell_soil(0);
  const LayeredSide base = boundary_side(soil, layered_base_stress(height), largest_[0]);
  // The half cell between centre and boundary is split in two: one quarter has the boundary's
  // mobility and the other the cell's.
  const double quarter = 0.25 * current_[0];
  return series_flux(base, soil.buoyancy(), quarter, layered_sides_[0], soil.buoyancy(), quarter,
                     1.0 / laws_.unit_weight_of_water());
}

FaceFlux ColumnModel::layered_top_face() const {
  const auto top = static_cast<std::size_t>(active_ - 1);
  const CellSoil& soil = cell_soil(active_ - 1);
  const LayeredSide surface = boundary_side(soil, top_load(), largest_[top]);
  const double quarter = 0.25 * current_[top];
  FaceFlux drained = series_flux(layered_sides_[top], soil.buoyancy(), quarter, surface,
                                 soil.buoyancy(), quarter, 1.0 / laws_.unit_weight_of_water());
  // The surface stress is the prescribed load and no component of the state, so its slope must not
  // reach the Jacobian.
  drained.d_upper = 0.0;
  if (boundaries_.top == TopKind::Drained) return drained;
  // An evaporating top passes the larger of the rate and what the top would
  // drain free of load, smoothed as for one soil.
  const SmoothMax larger = smooth_max(boundaries_.evaporation_rate, drained.q, evaporation_width_);
  FaceFlux flux;
  flux.q = larger.value;
  flux.d_lower = larger.slope * drained.d_lower;
  return flux;
}

// Sweeps from the base upwards, positive flux being upward. Each face is evaluated once and serves
// as outflow of one cell and inflow of the next, so what leaves one enters the other exactly.
// Component i + 1 of the state belongs to cell i; inactive cells keep the zero rate set first.
bool ColumnModel::layered_rates(std::span<const double> y, std::span<double> rates) {
  for (double& rate : rates) rate = 0.0;
  if (active_ == 0) return true;
  if (!load_layered_sides(y)) return false;
  const double q_base = layered_base_face(height(y)).q;
  double below = q_base;
  for (std::int32_t i = 0; i + 1 < active_; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const double above = i + 1 >= crust_from_ ? crust_face(c).q : layered_internal_face(c).q;
    // With -1 through the base, 2 through the face above and a thickness of 0.5, the first cell's
    // rate is (-1 - 2) / 0.5 = -6, while the base outflow grows at 1.
    rates[c + 1] = (below - above) / thickness_[c];
    below = above;
  }
  const bool crust_top = cracked_cells() > 0;
  const double q_top = crust_top ? top_crust_face().q : layered_top_face().q;
  const auto top = static_cast<std::size_t>(active_ - 1);
  rates[top + 1] = (below - q_top) / thickness_[top];
  rates[kBaseOutflow] = -q_base;
  // The water the crack walls lose leaves through the top too.
  const double walls =
      crust_top ? crust_->wall_loss() * boundaries_.evaporation_rate * (1.0 - crust_sides_[top].share)
                : 0.0;
  rates[static_cast<std::size_t>(top_outflow_index())] = q_top + walls;
  if (crust_top) add_wall_loss(rates);
  if (growing()) add_growth_rates(rates);
  for (double rate : rates) {
    if (!std::isfinite(rate)) return false;
  }
  return true;
}

// Differentiates layered_rates term by term, with the same choice of face laws; a change to one
// needs the same change in the other.
bool ColumnModel::layered_jacobian(std::span<const double> y, const Tridiagonal& jacobian) {
  jacobian.lower.fill(0.0);
  jacobian.diagonal.fill(0.0);
  jacobian.upper.fill(0.0);
  rank_one_ = 0.0;
  if (active_ == 0) return true;
  if (!load_layered_sides(y)) return false;
  const Diagonal& sub = jacobian.lower;
  const Diagonal& diag = jacobian.diagonal;
  const Diagonal& sup = jacobian.upper;
  const FaceFlux base = layered_base_face(height(y));
  // A prescribed flux does not depend on the state, so it adds no entry.
  if (boundaries_.base != BaseKind::Flux) {
    diag[1] += base.d_upper / thickness_[0];
    sup[kBaseOutflow] = -base.d_upper;
    if (boundaries_.base == BaseKind::PressureHead) {
      // dq/ds of the base's state times GW, ds/d(height): the base side's
      // dq/de over its ds/de.
      const double s = layered_base_stress(height(y));
      const CellSoil& soil = cell_soil(0);
      const LayeredSide side = soil.side(soil.void_ratio(s, std::max(largest_[0], s)),
                                         std::max(largest_[0], s));
      // The height depends on every cell, so this slope would fill entries far outside the three
      // diagonals. It is kept as one coefficient, and stays zero at the other bases.
      rank_one_ = base.d_lower / side.stress_slope * laws_.unit_weight_of_water();
    }
  }
  for (std::int32_t i = 0; i + 1 < active_; ++i) {
    const auto a = static_cast<std::size_t>(i);
    const FaceFlux face = i + 1 >= crust_from_ ? crust_face(a) : layered_internal_face(a);
    const std::size_t ra = a + 1, rb = a + 2;
    // One face touches two rows, with opposite signs. Slopes d_lower 2 and d_upper -3 between
    // thicknesses 0.5 and 1 add -4 and 6 to the lower cell's row, 2 and -3 to the upper one's.
    diag[ra] -= face.d_lower / thickness_[a];
    sup[ra] -= face.d_upper / thickness_[a];
    sub[rb] += face.d_lower / thickness_[a + 1];
    diag[rb] += face.d_upper / thickness_[a + 1];
  }
  const auto top = static_cast<std::size_t>(active_ - 1);
  const bool crust_top = cracked_cells() > 0;
  const FaceFlux top_flux = crust_top ? top_crust_face() : layered_top_face();
  diag[top + 1] -= top_flux.d_lower / thickness_[top];
  sub[static_cast<std::size_t>(top_outflow_index())] = top_flux.d_lower;
  if (crust_top) {
    // The wall term of the rates holds 1 - share, hence the minus sign.
    sub[static_cast<std::size_t>(top_outflow_index())] -=
        crust_->wall_loss() * boundaries_.evaporation_rate * crust_sides_[top].share_slope;
    add_wall_loss_jacobian(jacobian);
  }
  if (growing()) {
    // Keep this order: the growth terms must be in the diagonals before the columns are scaled.
    add_growth_jacobian(jacobian);
    scale_growth_columns(jacobian);
  }
  for (const Diagonal* d : {&sub, &diag, &sup}) {
    // The lower diagonal has no first row and the upper no last one, so each brings its own range.
    for (std::size_t r = d->first(); r < d->end(); ++r) {
      if (!std::isfinite((*d)[r])) return false;
    }
  }
  return true;
}

}  // namespace slurox::adaptive
