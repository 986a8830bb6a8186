#pragma once
// The cells of the column and the rates of their void ratios: the
// right-hand side of the ordinary differential equations the integrator
// solves, and their tridiagonal Jacobian.
//
// The state vector holds, from the bottom up: the water that has left through
// the base since the start (a volume per unit area), the water of every
// active cell over its solids thickness dz_i (its volume of solids per unit
// area), which is its void ratio e_i, and the water that has left through
// the top. Cells above the active ones (a filling schedule's cells not yet
// placed) follow and do not change. A cell keeps its solids, so
//
//     d(e_i)/dt = (q_below - q_above) / dz_i,
//
// and the sum of e_i dz_i changes by exactly the water that crosses the two
// boundaries: the water balance holds by construction.
//
// Growth: while a rate stage places soil, its m cells at the top share the
// solids it has placed, S(t) = r (t - t0), each holding w = S/m of its final
// dz (in every one of them, w = g dz). Their faces move up through the soil as
// it thickens, face j of the m at the speed j dw/dt in solids, so the soil
// crossing a face takes its water (the void ratio there, the mean of the two
// cells) into the cell below, and the top face takes in new soil at E0 at the
// rate r. Their state is still water over the final dz, g e, so that the sum
// of the state's water and the outflows grows by exactly E0 r: a linear
// invariant, which the integrator keeps to rounding.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "adaptive/crust_laws.h"
#include "adaptive/cell_soil.h"
#include "adaptive/face_flux.h"
#include "adaptive/tridiagonal.h"
#include "adaptive/soil_laws.h"
#include "adaptive/surcharge_schedule.h"

namespace slurox::adaptive {

// An evaporating top passes the larger of the evaporation rate and the flux
// a drained top free of load would pass. While the soil below expels more
// water than evaporates, the surplus runs off the surface, which stays at
// zero effective stress as under a drained top; once the soil can no longer
// supply the rate, evaporation controls: the top face passes the rate and the
// top cell dries. The larger of the two is smoothed over a thousandth of the
// rate (smooth_max, face_flux.h), so that the rates stay smooth in the state
// and their Jacobian exact through the change of regime: there is no switch
// for the integrator to locate, and none to chatter.
enum class TopKind {
  Drained,      // the effective stress of the surface is the surcharge
  Evaporating,  // evaporation at a rate, and the surplus a drained top would pass runs off
};
enum class BaseKind {
  Flux,          // a prescribed upward flux; zero for an impervious base
  Pervious,      // drained, the water table at the surface
  PressureHead,  // drained at a prescribed pore-pressure head
};

struct ColumnBoundaries {
  TopKind top = TopKind::Drained;
  double surcharge = 0.0;  // the effective stress at a drained top
  double evaporation_rate = 0.0;  // upward, at an evaporating top
  BaseKind base = BaseKind::Flux;
  double base_flux = 0.0;  // upward, at a flux base
  double base_head = 0.0;  // the pressure head at a pressure-head base
};

class ColumnModel {
 public:
  // thickness: the solids of every cell the run will have, bottom up.
  ColumnModel(const SoilLaws& laws, const ColumnBoundaries& boundaries,
              std::span<const double> thickness);

  // Cells 0..active-1 take part; the capacity is the thickness list's length.
  void set_active(std::int32_t active);
  std::int32_t active() const { return active_; }
  std::int32_t capacity() const { return static_cast<std::int32_t>(thickness_.size()); }
  // Length of the state vector: the cells of the capacity and the two outflows.
  std::int32_t size() const { return capacity() + 2; }
  static constexpr std::int32_t kBaseOutflow = 0;
  std::int32_t top_outflow_index() const { return active_ + 1; }

  std::span<const double> thickness() const { return thickness_; }
  double solids() const { return solids_; }  // of the active cells
  const SoilLaws& laws() const { return laws_; }
  const ColumnBoundaries& boundaries() const { return boundaries_; }

  // The top `cells` active cells grow at a steady rate, from nothing at
  // zero_time to their thickness at full_time, the new soil at `void_ratio`,
  // from `time` on; end_growth leaves them at their thickness. set_time gives
  // the time of the state the next rates, Jacobian and heights are of.
  void start_growth(std::int32_t cells, double zero_time, double full_time, double void_ratio,
                    double time);
  void end_growth();
  bool growing() const { return growth_.cells > 0; }
  // The surcharge of a drained top over the piece of its schedule, from the
  // time set on (a ramp follows the time). A new piece is a jump of the
  // top's state or of its rate: the integrator starts again after it.
  void set_surcharge(const SurchargePiece& piece);
  void set_time(double time);
  // The solids the growing cells hold at the time set (zero when none grow),
  // and the share g of their final solids.
  double grown_solids() const { return growing() ? growth_.cells * growth_.width : 0.0; }
  double growth_fraction() const { return growth_.fraction; }

  // The drying crust (crust_laws.h): with its laws given, the top cells
  // crack as their void ratios fall to the crust void ratio of their total
  // stress, from the surface down. crack_margin is the root the integrator
  // watches, e - ec(s) of the next cell to crack (1 when none can), and
  // crack cracks every cell that has come there, returning how many did.
  // No cell below lowest_cracking cracks: a deposit's crust stays in the
  // cells of its top layer but the lowest, whose soil its laws are of, and
  // its front stops there (crust_stopped).
  void set_crust(const CrustLaws& laws, std::int32_t lowest_cracking = 0);
  bool crust_stopped() const { return crust_ && crust_floor_ > 0 && crust_from_ <= crust_floor_; }
  bool has_crust() const { return crust_.has_value(); }
  double crack_margin(std::span<const double> y) const;
  std::int32_t crack(std::span<const double> y, bool at_root = false);
  // The cracked cells, the top ones from crust_from() up to the active.
  std::int32_t cracked_cells() const { return crust_from_ < active_ ? active_ - crust_from_ : 0; }
  std::int32_t crust_from() const { return crust_from_; }
  bool cracked(std::size_t cell) const { return static_cast<std::int32_t>(cell) >= crust_from_; }
  // The thickness of cell i at the void ratio e (a cracked cell's takes its
  // cracks in), and its effective stress.
  double cell_thickness(std::size_t cell, double e) const;
  double cell_stress(std::size_t cell, double e) const;
  double area_share(std::size_t cell, double e) const;
  // The volume of the cracks per unit area, the depth of the crust (the
  // thickness of its cells), and the rate at which the surface and the
  // crack walls evaporate (VT at an evaporating top that has not cracked).
  double crack_volume(std::span<const double> y) const;
  double crust_depth(std::span<const double> y) const;
  double evaporation(std::span<const double> y) const;

  // The current solids of every cell (the growing ones' share), and the void
  // ratios of the active cells of a state.
  std::span<const double> current_thickness() const { return current_; }
  void void_ratios(std::span<const double> y, std::span<double> void_ratio) const;
  double lowest_void_ratio(std::span<const double> y) const;
  // The void ratio of the lowest active cell (at least one is active).
  double base_cell_void_ratio(std::span<const double> y) const { return void_ratio_of(y, 0); }

  // The rates of the state; false when a void ratio is not positive and
  // finite (the integrator then tries a smaller step).
  bool rates(std::span<const double> y, std::span<double> rates);
  // The Jacobian of the rates, and for a pressure-head base the coefficient
  // of its one dense part (rank_one_coefficient).
  bool jacobian(std::span<const double> y, const Tridiagonal& jacobian);

  // A pressure-head base makes the base flux depend on the height of the
  // column, which every cell changes: d(q_base)/d(e_j) = beta dz_j. The rates
  // of the base outflow and of cell 0 then have the dense part
  // -beta dz_j and +beta dz_j/dz_0: a rank-one term u v^T, v_j = dz_j.
  double rank_one_coefficient() const { return rank_one_; }

  // Height of the active cells above the base, sum (1 + e_i) dz_i (their
  // current solids and water) and the cracks of the crust.
  double height(std::span<const double> y) const;
  // The effective stress of a drained base for a column of the given height
  // (above its base), the active cells' solids or those given.
  double base_stress(double height) const { return base_stress(height, solids_); }
  double base_stress(double height, double solids) const;
  // The surcharge the surface carries (zero under a flux top).
  double top_load() const;
  // The two boundary fluxes of the state, upward positive.
  struct BoundaryFluxes {
    double base = 0.0;
    double top = 0.0;
  };
  BoundaryFluxes boundary_fluxes(std::span<const double> y);
  // Whether the top passes what a drained top would, with the top cell at
  // the void ratio e: always for a drained top; for an evaporating one while
  // that is at least the evaporation rate.
  bool top_drains(double e) const;

  // A column of several soils (layered_column.cpp): cell i is of
  // soils[soil_of[i]] and has carried the effective stress largest[i]. The
  // fluxes are then those of series_flux.h, the weights and stresses those of
  // each cell's soil; the one soil's laws give only the unit weight of water.
  // It takes either top and any base; its stages grow as those of one
  // soil do, each placing its own soil. In such a column lowest_void_ratio is 1 plus the least
  // margin of a cell's void ratio over its soil's minimum (0 where the soil
  // gives none): the integrator stops where it reaches 1.
  void set_soils(std::vector<CellSoil> soils, std::vector<std::int32_t> soil_of,
                 std::vector<double> largest, std::vector<double> minimum);
  bool layered() const { return !soils_.empty(); }
  const CellSoil& cell_soil(std::int32_t cell) const {
    return soils_[static_cast<std::size_t>(soil_of_[static_cast<std::size_t>(cell)])];
  }
  double largest_stress(std::int32_t cell) const { return largest_[static_cast<std::size_t>(cell)]; }
  const std::vector<double>& largest_stresses() const { return largest_; }
  // Raises the largest stress of every cell to its stress in the state y: at
  // each accepted step. A cell that passed its largest stress was on its
  // virgin line already, so that the rates of y do not change. True when
  // any cell's largest stress rose.
  bool note_accepted(std::span<const double> y);
  // The effective stress of cell `cell` at the void ratio e, and the void
  // ratio of a stress s on it (the one soil's laws in a column of one).
  double cell_stress(std::int32_t cell, double e) const;
  double cell_void_ratio(std::int32_t cell, double s) const;
  double cell_specific_gravity(std::int32_t cell) const;

 private:
  bool load_sides(std::span<const double> y);
  FaceFlux base_face(double height) const;
  FaceFlux top_face() const;
  void set_distances(std::size_t from);
  double void_ratio_of(std::span<const double> y, std::int32_t cell) const;
  double total_stress_at_centre(std::span<const double> y, std::int32_t cell) const;
  CrustSide crust_side(std::size_t cell) const;
  FaceFlux crust_face(std::size_t lower) const;
  FaceFlux top_crust_face() const;
  // The share of the area at the faces of cracked cell i, below and above.
  double share_below(std::size_t cell) const;
  double share_above(std::size_t cell) const;
  void add_wall_loss(std::span<double> rates) const;
  void add_wall_loss_jacobian(const Tridiagonal& jacobian) const;
  void add_growth_rates(std::span<double> rates) const;
  void add_growth_jacobian(const Tridiagonal& jacobian) const;
  void scale_growth_columns(const Tridiagonal& jacobian) const;
  bool load_layered_sides(std::span<const double> y);
  void load_layered_crust_sides();
  FaceFlux layered_internal_face(std::size_t below) const;
  FaceFlux layered_base_face(double height) const;
  FaceFlux layered_top_face() const;
  bool layered_rates(std::span<const double> y, std::span<double> rates);
  bool layered_jacobian(std::span<const double> y, const Tridiagonal& jacobian);
  double layered_base_stress(double height) const;
  double layered_lowest_margin(std::span<const double> y) const;

  struct Growth {
    std::int32_t first = 0;  // the lowest growing cell
    std::int32_t cells = 0;  // none: nothing grows
    double zero_time = 0.0;
    double full_time = 0.0;
    double void_ratio = 0.0;    // of the soil placed
    double fixed_solids = 0.0;  // of the active cells below
    double width = 0.0;         // the current solids of each cell, w
    double fraction = 1.0;      // w over the cells' final dz, g
  };

  SoilLaws laws_;
  ColumnBoundaries boundaries_;
  std::vector<double> thickness_;        // final solids, dz_i
  std::vector<double> current_;          // current solids (dz_i but while growing)
  std::vector<double> inverse_half_;     // 1/(GW dz_i/2)
  std::vector<double> inverse_between_;  // 1/(GW (dz_{i-1} + dz_i)/2), face i
  std::vector<SideState> sides_;
  std::vector<double> void_ratio_;  // of the active cells, as load_sides found them
  SideState top_state_;
  double exponent_p_;  // B1 D + 1, of the mean conductivity
  double evaporation_width_ = 0.0;  // of the smoothed larger flux at an evaporating top
  std::int32_t active_ = 0;
  double solids_ = 0.0;
  double rank_one_ = 0.0;
  Growth growth_;
  SurchargePiece surcharge_;
  std::optional<CrustLaws> crust_;
  std::vector<double> crust_void_ratio_;  // ec of each cracked cell
  std::vector<CrustSide> crust_sides_;    // of the cracked cells, as load_sides found them
  std::int32_t crust_from_ = std::numeric_limits<std::int32_t>::max();  // the lowest cracked cell
  std::int32_t crust_floor_ = 0;  // the lowest cell that may crack
  // A column of several soils (empty for one).
  std::vector<CellSoil> soils_;
  std::vector<std::int32_t> soil_of_;
  std::vector<double> largest_;
  std::vector<double> minimum_;
  std::vector<LayeredSide> layered_sides_;
};

}  // namespace slurox::adaptive
