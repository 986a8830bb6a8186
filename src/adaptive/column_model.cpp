#include "adaptive/column_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace slurox::adaptive {

ColumnModel::ColumnModel(const SoilLaws& laws, const ColumnBoundaries& boundaries,
                         std::span<const double> thickness)
    : laws_(laws),
      boundaries_(boundaries),
      thickness_(thickness.begin(), thickness.end()),
      current_(thickness.begin(), thickness.end()),
      inverse_half_(thickness.size()),
      inverse_between_(thickness.size()),
      sides_(thickness.size()),
      void_ratio_(thickness.size()),
      exponent_p_(laws.conductivity_exponent() + 1.0) {
  set_distances(0);
  top_state_ = laws_.side(laws_.void_ratio(top_load()));
  // Over a thousandth of the rate the top passes at most 7e-4 of the rate
  // more than the larger flux, and the larger flux itself to rounding once
  // the two differ by 3 % of the rate. The floor, far below the fluxes of the
  // soil (1e-9 K0), gives a zero rate a width: that top passes what drains
  // off and takes nothing in.
  const double K0 = laws_.side(laws_.E0()).conductivity;
  evaporation_width_ = 1e-3 * std::fabs(boundaries_.evaporation_rate) + 1e-9 * K0;
}

// The distances between the centres of the cells from `from` up, and from
// the one below it.
void ColumnModel::set_distances(std::size_t from) {
  const double GW = laws_.unit_weight_of_water();
  // Entry i depends on cells i - 1 and i, so starting at the lowest changed cell also renews its
  // face with the unchanged cell below.
  for (std::size_t i = from; i < current_.size(); ++i) {
    inverse_half_[i] = 1.0 / (GW * (0.5 * current_[i]));
    if (i > 0) inverse_between_[i] = 1.0 / (GW * (0.5 * (current_[i - 1] + current_[i])));
  }
}

void ColumnModel::set_active(std::int32_t active) {
  if (active < 0 || active > capacity()) throw std::invalid_argument("active cells beyond capacity");
  // The growth record holds the first growing cell and the solids beneath it, both worked out from
  // the active count, so a new count would leave them stale.
  if (growing()) throw std::logic_error("the active cells change while cells grow");
  active_ = active;
  solids_ = 0.0;
  for (std::int32_t i = 0; i < active_; ++i) solids_ += current_[static_cast<std::size_t>(i)];
}

void ColumnModel::start_growth(std::int32_t cells, double zero_time, double full_time,
                               double void_ratio, double time) {
  // The negated comparison also turns away a NaN time.
  if (cells < 1 || cells > active_ || !(full_time > zero_time)) {
    throw std::invalid_argument("no cells to grow");
  }
  // set_time gives the growing cells one common width taken from the first of them, so their final
  // thicknesses must be identical, compared here without tolerance.
  for (std::int32_t i = active_ - cells + 1; i < active_; ++i) {
    if (thickness_[static_cast<std::size_t>(i)] != thickness_[static_cast<std::size_t>(i - 1)]) {
      throw std::invalid_argument("the cells of a stage share its solids equally");
    }
  }
  // With 10 active cells and 3 to grow, first is 7: cells 7 to 9 grow and the solids of cells 0 to
  // 6 are summed as fixed.
  growth_.first = active_ - cells;
  growth_.cells = cells;
  growth_.zero_time = zero_time;
  growth_.full_time = full_time;
  growth_.void_ratio = void_ratio;
  growth_.fixed_solids = 0.0;
  for (std::int32_t i = 0; i < growth_.first; ++i) {
    growth_.fixed_solids += current_[static_cast<std::size_t>(i)];
  }
  // Comes last because it reads the whole growth record to set the widths, distances and solids.
  set_time(time);
}

void ColumnModel::end_growth() {
  if (!growing()) return;
  const auto first = static_cast<std::size_t>(growth_.first);
  for (std::size_t i = first; i < current_.size(); ++i) current_[i] = thickness_[i];
  set_distances(first);
  // The record is cleared before set_active, which throws while cells grow and here sums the
  // solids again from the final thicknesses.
  growth_ = Growth{};
  set_active(active_);
}

void ColumnModel::set_surcharge(const SurchargePiece& piece) {
  surcharge_ = piece;
  boundaries_.surcharge = piece.load;
  top_state_ = laws_.side(laws_.void_ratio(top_load()));
}

void ColumnModel::set_time(double time) {
  if (!surcharge_.constant()) {
    // The top's state follows a ramp through every evaluation of a step.
    boundaries_.surcharge = surcharge_.at(time);
    top_state_ = laws_.side(laws_.void_ratio(top_load()));
  }
  if (!growing()) return;
  const auto first = static_cast<std::size_t>(growth_.first);
  // g reaches 1 exactly at full_time.
  growth_.fraction = (time - growth_.zero_time) / (growth_.full_time - growth_.zero_time);
  growth_.width = growth_.fraction * thickness_[first];
  for (std::int32_t j = 0; j < growth_.cells; ++j) {
    current_[first + static_cast<std::size_t>(j)] = growth_.width;
  }
  set_distances(first);
  solids_ = growth_.fixed_solids + growth_.cells * growth_.width;
}

// A growing cell's state is g e.
double ColumnModel::void_ratio_of(std::span<const double> y, std::int32_t cell) const {
  // Entry 0 is the base outflow, hence the shift by one. At a fraction of 0.25, a stored 0.5 means
  // a void ratio of 2.
  const double state = y[static_cast<std::size_t>(cell + 1)];
  return growing() && cell >= growth_.first ? state / growth_.fraction : state;
}

void ColumnModel::void_ratios(std::span<const double> y, std::span<double> void_ratio) const {
  for (std::int32_t i = 0; i < active_; ++i) {
    void_ratio[static_cast<std::size_t>(i)] = void_ratio_of(y, i);
  }
}

double ColumnModel::lowest_void_ratio(std::span<const double> y) const {
  if (layered()) return layered_lowest_margin(y);
  double lowest = INFINITY;
  for (std::int32_t i = 0; i < active_; ++i) lowest = std::min(lowest, void_ratio_of(y, i));
  return lowest;
}

double ColumnModel::top_load() const {
  return boundaries_.top == TopKind::Drained ? boundaries_.surcharge : 0.0;
}

double ColumnModel::height(std::span<const double> y) const {
  double water = 0.0;
  for (std::int32_t i = 0; i < active_; ++i) {
    water += y[static_cast<std::size_t>(i + 1)] * thickness_[static_cast<std::size_t>(i)];
  }
  return solids_ + water + crack_volume(y);
}

// The total stress at the base is the load on the surface and the weight
// GW (GS + e) dz of every cell; a pervious base has the hydrostatic pore
// pressure GW height, a pressure-head base GW head.
double ColumnModel::base_stress(double height, double solids) const {
  if (layered()) return layered_base_stress(height);
  const double GW = laws_.unit_weight_of_water();
  const double buoyant = top_load() + laws_.buoyancy() * GW * solids;
  if (boundaries_.base == BaseKind::PressureHead) {
    return buoyant + GW * (height - boundaries_.base_head);
  }
  return buoyant;
}

bool ColumnModel::load_sides(std::span<const double> y) {
  if (growing() && !(growth_.fraction > 0.0)) return false;
  void_ratios(y, void_ratio_);
  for (std::int32_t i = 0; i < active_; ++i) {
    const double e = void_ratio_[static_cast<std::size_t>(i)];
    if (!(e > 0.0) || !std::isfinite(e)) return false;
    const auto c = static_cast<std::size_t>(i);
    if (cracked(c)) {
      const double ec = crust_void_ratio_[c];
      CrustSide& side = crust_sides_[c];
      side.state = crust_->side(e, ec);
      side.share = crust_->area_share(e, ec);
      side.share_slope = crust_->area_share_slope(e, ec);
      side.conductivity_slope = crust_->conductivity_slope(side.state, e);
      sides_[c] = side.state;
    } else {
      sides_[c] = laws_.side(e);
    }
  }
  return true;
}

void ColumnModel::set_crust(const CrustLaws& laws, std::int32_t lowest_cracking) {
  crust_ = laws;
  crust_floor_ = std::max<std::int32_t>(0, lowest_cracking);
  crust_void_ratio_.assign(thickness_.size(), 0.0);
  crust_sides_.assign(thickness_.size(), CrustSide{});
}

// The load on the surface and the weight of the solids and the water of the
// cells above the centre (the cracks hold no water).
double ColumnModel::total_stress_at_centre(std::span<const double> y, std::int32_t cell) const {
  const double GW = laws_.unit_weight_of_water();
  double stress = top_load();
  for (std::int32_t j = active_ - 1; j > cell; --j) {
    stress += GW * (cell_specific_gravity(j) + void_ratio_of(y, j)) *
              current_[static_cast<std::size_t>(j)];
  }
  return stress + 0.5 * GW * (cell_specific_gravity(cell) + void_ratio_of(y, cell)) *
                      current_[static_cast<std::size_t>(cell)];
}

double ColumnModel::crack_margin(std::span<const double> y) const {
  const std::int32_t next = std::min(crust_from_, active_) - 1;
  if (!crust_ || next < crust_floor_) return 1.0;
  return void_ratio_of(y, next) - crust_->cracking_void_ratio(total_stress_at_centre(y, next));
}

std::int32_t ColumnModel::crack(std::span<const double> y, bool at_root) {
  if (!crust_) return 0;
  std::int32_t cracked_now = 0;
  // At the root the integrator found, the next cell cracks whatever the
  // rounding of its margin; the cells below it crack as far as they have
  // come to their crust void ratios too.
  for (std::int32_t next = std::min(crust_from_, active_) - 1; next >= crust_floor_; --next) {
    const double e = void_ratio_of(y, next);
    if (!(at_root && cracked_now == 0) && !(crack_margin(y) <= 0.0)) break;
    crust_void_ratio_[static_cast<std::size_t>(next)] = e;
    crust_from_ = next;
    ++cracked_now;
  }
  return cracked_now;
}

double ColumnModel::cell_thickness(std::size_t cell, double e) const {
  if (cracked(cell)) return crust_->thickness(e, crust_void_ratio_[cell], current_[cell]);
  return (1.0 + e) * current_[cell];
}

double ColumnModel::cell_stress(std::size_t cell, double e) const {
  if (cracked(cell)) return crust_->side(e, crust_void_ratio_[cell]).stress;
  return cell_stress(static_cast<std::int32_t>(cell), e);
}

double ColumnModel::area_share(std::size_t cell, double e) const {
  return cracked(cell) ? crust_->area_share(e, crust_void_ratio_[cell]) : 1.0;
}

double ColumnModel::crack_volume(std::span<const double> y) const {
  double cracks = 0.0;
  for (std::int32_t i = std::min(crust_from_, active_); i < active_; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const double e = void_ratio_of(y, i);
    cracks += cell_thickness(c, e) - (1.0 + e) * current_[c];
  }
  return cracks;
}

double ColumnModel::crust_depth(std::span<const double> y) const {
  double depth = 0.0;
  for (std::int32_t i = std::min(crust_from_, active_); i < active_; ++i) {
    depth += cell_thickness(static_cast<std::size_t>(i), void_ratio_of(y, i));
  }
  return depth;
}

double ColumnModel::evaporation(std::span<const double> y) const {
  if (boundaries_.top != TopKind::Evaporating) return 0.0;
  const double rate = boundaries_.evaporation_rate;
  if (cracked_cells() == 0) return rate;
  const auto top = static_cast<std::size_t>(active_ - 1);
  const double share = crust_->area_share(void_ratio_of(y, active_ - 1), crust_void_ratio_[top]);
  return rate * (share + crust_->wall_loss() * (1.0 - share));
}

CrustSide ColumnModel::crust_side(std::size_t cell) const {
  if (cracked(cell)) return crust_sides_[cell];
  CrustSide side;
  side.state = sides_[cell];
  side.conductivity_slope = crust_->conductivity_slope(side.state, void_ratio_[cell]);
  return side;
}

FaceFlux ColumnModel::crust_face(std::size_t lower) const {
  return crust_face_flux(crust_side(lower), crust_side(lower + 1), crust_->soil().buoyancy(),
                         inverse_between_[lower + 1]);
}

// A cracked surface: an evaporating one passes VT over the soil's share of
// it, a drained one its flux to the surface's state (no cracks there).
FaceFlux ColumnModel::top_crust_face() const {
  const auto top = static_cast<std::size_t>(active_ - 1);
  const CrustSide& side = crust_sides_[top];
  if (boundaries_.top == TopKind::Evaporating) {
    FaceFlux flux;
    flux.q = boundaries_.evaporation_rate * side.share;
    flux.d_lower = boundaries_.evaporation_rate * side.share_slope;
    return flux;
  }
  // A deposit's surface is of its top material, the soil of the crust's laws.
  const SoilLaws& soil = layered() ? crust_->soil() : laws_;
  CrustSide surface;
  surface.state = layered() ? soil.side(soil.void_ratio(top_load())) : top_state_;
  surface.conductivity_slope = crust_->conductivity_slope(surface.state, soil.void_ratio(top_load()));
  return crust_face_flux(side, surface, soil.buoyancy(), inverse_half_[top]);
}

double ColumnModel::share_below(std::size_t cell) const {
  if (static_cast<std::int32_t>(cell) == crust_from_) return 1.0;  // the crack tip
  return 0.5 * (crust_sides_[cell - 1].share + crust_sides_[cell].share);
}

double ColumnModel::share_above(std::size_t cell) const {
  if (static_cast<std::int32_t>(cell) == active_ - 1) return crust_sides_[cell].share;
  return 0.5 * (crust_sides_[cell].share + crust_sides_[cell + 1].share);
}

// The crack walls of cell i evaporate ETA VT over the share of the area the
// cracks widen by across it.
void ColumnModel::add_wall_loss(std::span<double> rates) const {
  const double loss = crust_->wall_loss() * boundaries_.evaporation_rate;
  if (loss == 0.0) return;
  for (std::int32_t i = crust_from_; i < active_; ++i) {
    const auto c = static_cast<std::size_t>(i);
    rates[c + 1] -= loss * (share_below(c) - share_above(c)) / thickness_[c];
  }
}

void ColumnModel::add_wall_loss_jacobian(const Tridiagonal& jacobian) const {
  const double loss = crust_->wall_loss() * boundaries_.evaporation_rate;
  if (loss == 0.0) return;
  for (std::int32_t i = crust_from_; i < active_; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const std::size_t r = c + 1;
    const double scale = loss / thickness_[c];
    const double own = crust_sides_[c].share_slope;
    if (i > crust_from_) {
      jacobian.lower[r] -= scale * 0.5 * crust_sides_[c - 1].share_slope;
      jacobian.diagonal[r] -= scale * 0.5 * own;
    }
    if (i < active_ - 1) {
      jacobian.diagonal[r] += scale * 0.5 * own;
      jacobian.upper[r] += scale * 0.5 * crust_sides_[c + 1].share_slope;
    } else {
      jacobian.diagonal[r] += scale * own;
    }
  }
}

// The soil crossing the faces of the growing cells: face j of the m moves up
// at j w' in solids, w' = dz/(full_time - zero_time), the soil crossing it
// brings the mean void ratio of its two cells into the cell below, and the
// top face brings in new soil at the rate m w'.
void ColumnModel::add_growth_rates(std::span<double> rates) const {
  const auto first = static_cast<std::size_t>(growth_.first);
  const auto m = static_cast<std::size_t>(growth_.cells);
  // w' over the final dz: the rates are of the water over dz.
  const double speed = 1.0 / (growth_.full_time - growth_.zero_time);
  // With two growing cells and mean ratio a between them, the lower gains a and the upper 2 E - a,
  // times the speed, E being the new soil's ratio. The sum is 2 E: what crosses an inner face
  // cancels.
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t i = first + j;
    const double in_above =
        j + 1 < m ? 0.5 * (void_ratio_[i] + void_ratio_[i + 1]) : growth_.void_ratio;
    const double out_below = j > 0 ? 0.5 * (void_ratio_[i - 1] + void_ratio_[i]) : 0.0;
    rates[i + 1] +=
        (in_above * static_cast<double>(j + 1) - out_below * static_cast<double>(j)) * speed;
  }
}

void ColumnModel::add_growth_jacobian(const Tridiagonal& jacobian) const {
  const auto first = static_cast<std::size_t>(growth_.first);
  const auto m = static_cast<std::size_t>(growth_.cells);
  const double half_speed = 0.5 / (growth_.full_time - growth_.zero_time);
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t r = first + j + 1;
    if (j + 1 < m) {
      jacobian.diagonal[r] += half_speed * static_cast<double>(j + 1);
      jacobian.upper[r] += half_speed * static_cast<double>(j + 1);
    }
    if (j > 0) {
      jacobian.diagonal[r] -= half_speed * static_cast<double>(j);
      jacobian.lower[r] -= half_speed * static_cast<double>(j);
    }
  }
}

// The Jacobian so far is in the void ratios; a growing cell's state is g e.
void ColumnModel::scale_growth_columns(const Tridiagonal& jacobian) const {
  const double scale = 1.0 / growth_.fraction;
  for (std::int32_t j = 0; j < growth_.cells; ++j) {
    const auto column = static_cast<std::size_t>(growth_.first + j + 1);
    jacobian.upper[column - 1] *= scale;
    jacobian.diagonal[column] *= scale;
    if (column + 1 < jacobian.lower.end()) jacobian.lower[column + 1] *= scale;
  }
}

FaceFlux ColumnModel::base_face(double height) const {
  if (boundaries_.base == BaseKind::Flux) {
    // A prescribed flux depends on no cell, so just q is set, and jacobian leaves the derivatives
    // of such a face unread.
    FaceFlux flux;
    flux.q = boundaries_.base_flux;
    return flux;
  }
  // The base side takes the void ratio in equilibrium with the effective stress there, half a cell
  // below the centre of cell 0.
  const SideState base = laws_.side(laws_.void_ratio(base_stress(height)));
  return face_flux(base, sides_[0], laws_.buoyancy(), inverse_half_[0], exponent_p_);
}

FaceFlux ColumnModel::top_face() const {
  const std::size_t top = static_cast<std::size_t>(active_ - 1);
  const FaceFlux drained =
      face_flux(sides_[top], top_state_, laws_.buoyancy(), inverse_half_[top], exponent_p_);
  if (boundaries_.top == TopKind::Drained) return drained;
  const SmoothMax larger = smooth_max(boundaries_.evaporation_rate, drained.q, evaporation_width_);
  FaceFlux flux;
  flux.q = larger.value;
  flux.d_lower = larger.slope * drained.d_lower;
  return flux;
}

bool ColumnModel::top_drains(double e) const {
  if (boundaries_.top == TopKind::Drained) return true;
  if (active_ == 0 || cracked_cells() > 0) return false;
  const std::size_t top = static_cast<std::size_t>(active_ - 1);
  return face_flux_only(laws_.side(e), top_state_, laws_.buoyancy(), inverse_half_[top],
                        exponent_p_) >= boundaries_.evaporation_rate;
}

ColumnModel::BoundaryFluxes ColumnModel::boundary_fluxes(std::span<const double> y) {
  BoundaryFluxes fluxes;
  if (layered()) {
    if (active_ == 0 || !load_layered_sides(y)) return fluxes;
    fluxes.base = layered_base_face(height(y)).q;
    if (cracked_cells() == 0) {
      fluxes.top = layered_top_face().q;
    } else {
      fluxes.top = boundaries_.top == TopKind::Evaporating ? evaporation(y) : top_crust_face().q;
    }
    return fluxes;
  }
  if (active_ == 0 || !load_sides(y)) return fluxes;
  fluxes.base = base_face(height(y)).q;
  if (cracked_cells() == 0) {
    fluxes.top = top_face().q;
  } else {
    fluxes.top = boundaries_.top == TopKind::Evaporating ? evaporation(y) : top_crust_face().q;
  }
  return fluxes;
}

bool ColumnModel::rates(std::span<const double> y, std::span<double> rates) {
  if (layered()) return layered_rates(y, rates);
  for (double& rate : rates) rate = 0.0;
  if (active_ == 0) return true;
  if (!load_sides(y)) return false;
  const double buoyancy = laws_.buoyancy();
  const double q_base = base_face(height(y)).q;
  double below = q_base;
  for (std::int32_t i = 0; i + 1 < active_; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const double above = i + 1 >= crust_from_
                             ? crust_face(c).q
                             : face_flux_only(sides_[c], sides_[c + 1], buoyancy,
                                              inverse_between_[c + 1], exponent_p_);
    rates[c + 1] = (below - above) / thickness_[c];
    below = above;
  }
  const bool crust_top = cracked_cells() > 0;
  const double q_top = crust_top ? top_crust_face().q : top_face().q;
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

bool ColumnModel::jacobian(std::span<const double> y, const Tridiagonal& jacobian) {
  if (jacobian.size() != static_cast<std::size_t>(size())) {
    throw std::invalid_argument("a Jacobian of another size than the column's state");
  }
  if (layered()) return layered_jacobian(y, jacobian);
  jacobian.lower.fill(0.0);
  jacobian.diagonal.fill(0.0);
  jacobian.upper.fill(0.0);
  rank_one_ = 0.0;
  if (active_ == 0) return true;
  if (!load_sides(y)) return false;
  const double buoyancy = laws_.buoyancy();
  const Diagonal& sub = jacobian.lower;
  const Diagonal& diag = jacobian.diagonal;
  const Diagonal& sup = jacobian.upper;

  // Row r = i + 1 is cell i.
  const FaceFlux base = base_face(height(y));
  if (boundaries_.base != BaseKind::Flux) {
    diag[1] += base.d_upper / thickness_[0];
    sup[kBaseOutflow] = -base.d_upper;
    if (boundaries_.base == BaseKind::PressureHead) {
      // d(q_base)/d(s_base) d(s_base)/d(height): the base side's
      // d q/d e over its ds/de is dq/ds.
      const SideState base_side = laws_.side(laws_.void_ratio(base_stress(height(y))));
      rank_one_ = base.d_lower / base_side.stress_slope * laws_.unit_weight_of_water();
    }
  }
  for (std::int32_t i = 0; i + 1 < active_; ++i) {
    const auto a = static_cast<std::size_t>(i);
    const FaceFlux face = i + 1 >= crust_from_ ? crust_face(a)
                                               : face_flux(sides_[a], sides_[a + 1], buoyancy,
                                                           inverse_between_[a + 1], exponent_p_);
    const std::size_t ra = a + 1, rb = a + 2;
    diag[ra] -= face.d_lower / thickness_[a];
    sup[ra] -= face.d_upper / thickness_[a];
    sub[rb] += face.d_lower / thickness_[a + 1];
    diag[rb] += face.d_upper / thickness_[a + 1];
  }
  const auto top = static_cast<std::size_t>(active_ - 1);
  const bool crust_top = cracked_cells() > 0;
  const FaceFlux top_flux = crust_top ? top_crust_face() : top_face();
  diag[top + 1] -= top_flux.d_lower / thickness_[top];
  sub[static_cast<std::size_t>(top_outflow_index())] = top_flux.d_lower;
  if (crust_top) {
    sub[static_cast<std::size_t>(top_outflow_index())] -=
        crust_->wall_loss() * boundaries_.evaporation_rate * crust_sides_[top].share_slope;
    add_wall_loss_jacobian(jacobian);
  }
  if (growing()) {
    add_growth_jacobian(jacobian);
    scale_growth_columns(jacobian);
  }
  for (const Diagonal* d : {&sub, &diag, &sup}) {
    for (std::size_t r = d->first(); r < d->end(); ++r) {
      if (!std::isfinite((*d)[r])) return false;
    }
  }
  return std::isfinite(rank_one_);
}

}  // namespace slurox::adaptive
