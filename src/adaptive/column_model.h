#pragma once
// The cells of the column and the rates of their void ratios: the
// right-hand side of the ordinary differential equations the integrator
// solves, and their tridiagonal Jacobian.
//
// The state vector holds, from the bottom up: the water that has left through
// the base since the start (a volume per unit area), the void ratio of every
// active cell, and the water that has left through the top. Cells above the
// active ones (a filling schedule's cells not yet placed) follow and do not
// change. Each cell i has a fixed solids thickness dz_i (its volume of solids
// per unit area), so
//
//     d(e_i)/dt = (q_below - q_above) / dz_i,
//
// and the sum of e_i dz_i changes by exactly the water that crosses the two
// boundaries: the water balance holds by construction.

#include <cstdint>
#include <span>
#include <vector>

#include "adaptive/face_flux.h"
#include "adaptive/soil_laws.h"

namespace slurox::adaptive {

enum class TopKind {
  Drained,  // the effective stress of the surface is the surcharge
  Flux,     // a prescribed upward flux (evaporation)
};
enum class BaseKind {
  Flux,          // a prescribed upward flux; zero for an impervious base
  Pervious,      // drained, the water table at the surface
  PressureHead,  // drained at a prescribed pore-pressure head
};

struct ColumnBoundaries {
  TopKind top = TopKind::Drained;
  double surcharge = 0.0;  // the effective stress at a drained top
  double top_flux = 0.0;   // upward, at a flux top
  BaseKind base = BaseKind::Flux;
  double base_flux = 0.0;  // upward, at a flux base
  double base_head = 0.0;  // the pressure head at a pressure-head base
};

// The three diagonals of the Jacobian, row r holding d(rate_r)/d(y_{r-1}),
// d(rate_r)/d(y_r) and d(rate_r)/d(y_{r+1}).
struct Tridiagonal {
  std::vector<double> lower, diagonal, upper;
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

  // The rates of the state; false when a void ratio is not positive and
  // finite (the integrator then tries a smaller step).
  bool rates(std::span<const double> y, std::span<double> rates);
  // The Jacobian of the rates, and for a pressure-head base the coefficient
  // of its one dense part (rank_one_coefficient).
  bool jacobian(std::span<const double> y, Tridiagonal& jacobian);

  // A pressure-head base makes the base flux depend on the height of the
  // column, which every cell changes: d(q_base)/d(e_j) = beta dz_j. The rates
  // of the base outflow and of cell 0 then have the dense part
  // -beta dz_j and +beta dz_j/dz_0: a rank-one term u v^T, v_j = dz_j.
  double rank_one_coefficient() const { return rank_one_; }

  // Height of the active cells above the base, sum (1 + e_i) dz_i.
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

 private:
  bool load_sides(std::span<const double> y);
  FaceFlux base_face(double height) const;
  FaceFlux top_face() const;

  SoilLaws laws_;
  ColumnBoundaries boundaries_;
  std::vector<double> thickness_;
  std::vector<double> inverse_half_;     // 1/(GW dz_i/2)
  std::vector<double> inverse_between_;  // 1/(GW (dz_{i-1} + dz_i)/2), face i
  std::vector<SideState> sides_;
  SideState top_state_;
  double exponent_p_;  // B1 D + 1, of the mean conductivity
  std::int32_t active_ = 0;
  double solids_ = 0.0;
  double rank_one_ = 0.0;
};

}  // namespace slurox::adaptive
