#include "solver/bouncon.h"

#include <cstdint>

#include "base/one_based.h"
#include "material/constitutive.h"
#include "material/real_power.h"
#include "output/record_writer.h"
#include "base/run_stop.h"

namespace slurox::solver {

namespace {

namespace mat = material;

class BoundaryRows {
 public:
  BoundaryRows(const BoundaryConditions& boundary, const ColumnState& column,
               std::span<const double> EMID, const mat::SoilConstants& soil,
               const mat::CrustConstants& crust, const CoefficientRows& rows)
      : bc_(boundary), column_(column), soil_(soil), crust_(crust), N_(column.NNODE),
        EMID_(EMID), EOLD_(column.EOLD), DXI_(column.DXI), DXIC_(column.DXIC),
        ZNODE_(column.ZNODE), ECRUST_(column.ECRUST), SIGT_(column.SIGT),
        SIGEFF_(column.SIGEFF), ACOEF_(rows.ACOEF), BCOEF_(rows.BCOEF), CCOEF_(rows.CCOEF),
        RCOEF_(rows.RCOEF) {}

  void top(double& ETOPBC) {
    if (bc_.top_code <= 1) {
      top_flux();
      return;
    }
    if (bc_.top_code == 2) {
      // Water standing at or above the soil surface: zero effective stress.
      const double ZTOP = ZNODE_(N_);
      if (bc_.HT / ZTOP == 1.0 || bc_.HT > ZTOP) ETOPBC = 1.0;
    } else {
      ETOPBC = soil_.A1 * mat::real_power(soil_.Z1 + bc_.LT, soil_.B1) / soil_.E0;
    }
    eliminate_top(ETOPBC);
  }

  void bottom(double& EBOTBC, std::ostream& console) {
    if (bc_.bottom_code <= 1) {
      bottom_flux();
      return;
    }
    const double GW = soil_.GW;
    double sigma = 0.0;
    if (bc_.bottom_code == 2) {
      if (bc_.top_code == 2) {
        sigma = (bc_.HT - bc_.HB) * GW + (SIGEFF_(1) + soil_.Z1);
      } else if (bc_.water_table == WaterTable::CurrentTop) {
        // The water stands at the drained top: the head above the base is
        // the column's height, and the base drains against HB.
        const double above_head = (ZNODE_(N_) - column_.ZBOT) - bc_.HB;
        if (above_head * GW + SIGEFF_(1) <= 0.0) unstable_base(console);
        sigma = above_head * GW + (SIGEFF_(1) + soil_.Z1);
      } else {
        // The current surface decides whether the base keeps a positive
        // effective stress; the stress itself takes the highest surface reached.
        if (((ZNODE_(N_) + column_.ZBOT) - bc_.HB) * GW + SIGEFF_(1) <= 0.0) {
          unstable_base(console);
        }
        sigma = ((column_.ZBOT + column_.HMAX) - bc_.HB) * GW + (SIGEFF_(1) + soil_.Z1);
      }
    } else if (bc_.water_table == WaterTable::CurrentTop) {
      // Pervious base: hydrostatic pore pressure under the water standing at
      // the soil surface, the column's height above the base.
      sigma = (column_.WBASE - (ZNODE_(N_) - column_.ZBOT) * GW) + soil_.Z1;
    } else {
      // Pervious base: hydrostatic pore pressure with the water table at the
      // soil surface.
      sigma = (column_.WBASE - ZNODE_(N_) * GW) + soil_.Z1;
    }
    EBOTBC = soil_.A1 * mat::real_power(sigma, soil_.B1) / soil_.E0;
    eliminate_bottom(EBOTBC);
  }

 private:
  [[noreturn]] static void unstable_base(std::ostream& console) {
    output::write_free(
        console, {"MATERIAL INSTABILITY DUE TO HIGH PRESSURE                    AT BOTTOM"});
    throw RunStop(StopKind::NumericalFailure, "material instability at the base");
  }

  // x(N) - x(N-1) = dxi m: the gradient across the top element that gives
  // the relative fluid velocity VT.
  void top_flux() {
    ACOEF_(N_) = -1.0;
    BCOEF_(N_) = 1.0;
    const double eps = (EMID_(N_) + EMID_(N_ - 1)) * 0.5;
    if (column_.ICRACK >= N_) {
      RCOEF_(N_) = DXI_(N_ - 1) * ordinary_gradient(bc_.VT, eps);
    } else {
      const double ec = (ECRUST_(N_) + ECRUST_(N_ - 1)) * 0.5;
      const double sigma = (SIGT_(N_) + SIGT_(N_ - 1)) * 0.5;
      RCOEF_(N_) = DXIC_(N_ - 1) * crust_gradient(bc_.VT, eps, ec, sigma);
    }
  }

  // x(2) - x(1) = dxi m across the bottom element.
  void bottom_flux() {
    BCOEF_(1) = -1.0;
    CCOEF_(1) = 1.0;
    const double eps = (EMID_(1) + EMID_(2)) * 0.5;
    if (column_.ICRACK >= 2) {
      RCOEF_(1) = DXI_(1) * ordinary_gradient(bc_.VB, eps);
    } else {
      const double sigma = (SIGT_(1) + SIGT_(2)) * 0.5;
      const double ec = (ECRUST_(1) + ECRUST_(2)) * 0.5;
      RCOEF_(1) = DXIC_(1) * crust_gradient(bc_.VB, eps, ec, sigma);
    }
  }

  double ordinary_gradient(double v, double eps) const {
    const double S = mat::ev(eps, soil_.E0, soil_.A1, soil_.B1);
    return mat::m(v, eps, soil_.GS, soil_.D, soil_.E0, soil_.K0, S, soil_.GW, column_.HREF);
  }

  // The geometry factor is taken as it comes here, not clamped.
  double crust_gradient(double v, double eps, double ec, double sigma) const {
    const double E0 = soil_.E0;
    const double Kc = mat::vct(crust_.a, crust_.b, crust_.c, sigma);
    const double Sc = mat::evc(soil_.A1, soil_.B1, ec, crust_.A2, crust_.B2);
    const double alpha = mat::al(eps, ec, E0);
    const double S2 = mat::ev(eps, E0, crust_.A2, crust_.B2);
    return mat::m1(soil_.GW, column_.HREF, alpha, E0, ec, S2, v, eps, soil_.K0, soil_.D,
                   soil_.GS, Sc, Kc);
  }

  void eliminate_top(double ETOPBC) {
    RCOEF_(N_ - 1) = RCOEF_(N_ - 1) - CCOEF_(N_ - 1) * ETOPBC;
    CCOEF_(N_ - 1) = 0.0;
    ACOEF_(N_) = 0.0;
    BCOEF_(N_) = 0.0;
    CCOEF_(N_) = 0.0;
    RCOEF_(N_) = 0.0;
  }

  // The prescribed bottom value never exceeds the bottom void ratio at the
  // start of the step, except under a pressure head whose water table falls
  // with the top (the base swells as its stress falls).
  void eliminate_bottom(double& EBOTBC) {
    if (EBOTBC > EOLD_(1) && !base_follows_its_stress(bc_)) EBOTBC = EOLD_(1);
    RCOEF_(2) = RCOEF_(2) - EBOTBC * ACOEF_(2);
    ACOEF_(2) = 0.0;
    RCOEF_(1) = 0.0;
    BCOEF_(1) = 0.0;
    CCOEF_(1) = 0.0;
    ACOEF_(1) = 0.0;
  }

  const BoundaryConditions& bc_;
  const ColumnState& column_;
  const mat::SoilConstants& soil_;
  const mat::CrustConstants& crust_;
  std::int32_t N_;
  OneBased<const double> EMID_, EOLD_, DXI_, DXIC_, ZNODE_, ECRUST_, SIGT_, SIGEFF_;
  OneBased<double> ACOEF_, BCOEF_, CCOEF_, RCOEF_;
};

}  // namespace

void bouncon(const BoundaryConditions& boundary, const ColumnState& column,
             std::span<const double> EMID, const material::SoilConstants& soil,
             const material::CrustConstants& crust, const CoefficientRows& rows,
             double& EBOTBC, double& ETOPBC, std::ostream& console) {
  BoundaryRows boundary_rows(boundary, column, EMID, soil, crust, rows);
  boundary_rows.top(ETOPBC);
  boundary_rows.bottom(EBOTBC, console);
}

}  // namespace slurox::solver
