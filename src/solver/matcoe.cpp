#include "solver/matcoe.h"

#include <algorithm>

#include "base/one_based.h"
#include "material/constitutive.h"
#include "material/real_power.h"

namespace slurox::solver {

namespace {

namespace mat = material;

// The crust geometry factor never exceeds 1; a NaN stays NaN.
double clamped(double alpha) { return alpha > 1.0 ? 1.0 : alpha; }

// Flux terms of one element at its mid-element void ratio: F and G/dxi in
// ordinary soil, F1 and G1/dxic in the crust. The quotient is both the
// super-diagonal of the row below the element and the sub-diagonal of the row
// above it.
struct ElementFlux {
  double F = 0.0;
  double G_per_dxi = 0.0;
};

// One assembly pass. Element e lies between nodes e and e+1 and is the right
// element of row e and the left element of row e+1: its terms are evaluated
// once and serve both rows (the operands are the same, so are the results).
class Assembly {
 public:
  Assembly(const ColumnState& column, std::span<const double> EMID,
           const mat::SoilConstants& soil, const mat::CrustConstants& crust, double VT,
           const CoefficientRows& rows)
      : column_(column), soil_(soil), crust_(crust), VT_(VT), EMID_(EMID),
        EOLD_(column.EOLD), DXI_(column.DXI), DXIC_(column.DXIC), ZNODE_(column.ZNODE),
        ECRUST_(column.ECRUST), SIGT_(column.SIGT), ACOEF_(rows.ACOEF), BCOEF_(rows.BCOEF),
        CCOEF_(rows.CCOEF), RCOEF_(rows.RCOEF),
        storage_factor_((soil.E0 / (soil.E0 + 1.0)) / column.DT),
        slope_power_(1.0 / soil.B1 - 1.0), conductivity_power_(soil.D) {}

  void run() {
    const std::int32_t N = column_.NNODE;
    ElementFlux left = element(1);
    for (std::int32_t J = 2; J <= N - 1; ++J) {
      const ElementFlux right = element(J);
      if (column_.ICRACK > J) {
        ordinary_row(J, left, right);
      } else if (column_.ICRACK < J) {
        crust_row(J, left, right);
      } else {
        crack_tip_row(J, left, right);
      }
      left = right;
    }
  }

 private:
  // An element belongs to the crust when the crack tip is at or below its
  // lower node.
  ElementFlux element(std::int32_t e) const {
    return column_.ICRACK > e ? soil_element(e) : crust_element(e);
  }

  ElementFlux soil_element(std::int32_t e) const {
    const double E0 = soil_.E0;
    const double eps = (EMID_(e) + EMID_(e + 1)) * 0.5;
    // ev(eps, E0, A1, B1), with its power's exponent 1/B1 - 1 decided once.
    const double S = slope_power_(eps * E0 / soil_.A1) / soil_.B1 / soil_.A1;
    const double conductivity = conductivity_power_(eps);  // eps^D, shared by F and G
    return {mat::f_of_conductivity(soil_.GS, eps, conductivity, E0),
            mat::g_of_conductivity(eps, conductivity, E0, soil_.GW, column_.HREF, S) / DXI_(e)};
  }

  // Kept out of line: the crust is rare, and the soil elements are the
  // loop's hot path.
  [[gnu::noinline]] ElementFlux crust_element(std::int32_t e) const {
    const double E0 = soil_.E0;
    const double eps = (EMID_(e) + EMID_(e + 1)) * 0.5;
    const double ec = (ECRUST_(e + 1) + ECRUST_(e)) * 0.5;
    const double sigma = (SIGT_(e + 1) + SIGT_(e)) * 0.5;
    const double alpha = clamped(mat::al(eps, ec, E0));
    const double Sc = mat::evc(soil_.A1, soil_.B1, ec, crust_.A2, crust_.B2);
    const double Kc = mat::vct(crust_.a, crust_.b, crust_.c, sigma);
    const double S2 = mat::ev(eps, E0, crust_.A2, crust_.B2);
    return {mat::f1(alpha, eps, soil_.D, E0, soil_.GS, Sc, Kc),
            mat::g1(alpha, eps, E0, soil_.D, ec, S2, soil_.GW, column_.HREF) / DXIC_(e)};
  }

  void ordinary_row(std::int32_t J, const ElementFlux& L, const ElementFlux& R) {
    const double E0 = soil_.E0;
    const double DT = column_.DT;
    const double W = 0.5 * (DXI_(J) + DXI_(J - 1));
    const double a = L.G_per_dxi;
    const double c = R.G_per_dxi;
    ACOEF_(J) = a;
    CCOEF_(J) = c;
    BCOEF_(J) = storage_factor_ * W - (c + a);
    RCOEF_(J) = (L.F - R.F) + (((E0 * EOLD_(J)) / DT) / (E0 + 1.0)) * W;
  }

  void crust_row(std::int32_t J, const ElementFlux& L, const ElementFlux& R) {
    const double E0 = soil_.E0;
    const double DT = column_.DT;
    const double alpha_J1 = clamped(mat::al(EMID_(J + 1), ECRUST_(J + 1), E0));
    const double alpha_J = clamped(mat::al(EMID_(J), ECRUST_(J), E0));
    const double P = E0 / (1.0 + ECRUST_(J));
    const double WC = 0.5 * (DXIC_(J) + DXIC_(J - 1));
    const double a = L.G_per_dxi;
    const double c = R.G_per_dxi;
    ACOEF_(J) = a;
    CCOEF_(J) = c;
    BCOEF_(J) = (P / DT) * WC - (c + a);
    // Water lost through the crack walls: the evaporation rate scaled by ETA
    // and by the change of the geometry factor across the element above.
    const double wall_loss = (1.0 + E0 * EMID_(J)) *
                             ((alpha_J1 - alpha_J) * (VT_ / soil_.K0) * crust_.ETA / DXIC_(J)) /
                             alpha_J / (1.0 + ECRUST_(J));
    const double storage = (EOLD_(J) * E0 / (1.0 + ECRUST_(J))) / DT;
    RCOEF_(J) = (L.F - R.F) + (wall_loss + storage) * WC;
  }

  // Ordinary soil below, crust above; the control volume is measured in
  // elevation.
  void crack_tip_row(std::int32_t J, const ElementFlux& L, const ElementFlux& R) {
    const double E0 = soil_.E0;
    const double DT = column_.DT;
    const double HREF = column_.HREF;
    const double P = E0 / (1.0 + ECRUST_(J));
    const double WZ = 0.5 * (ZNODE_(J + 1) - ZNODE_(J - 1));
    const double a = L.G_per_dxi;  // ordinary element below: G/DXI(J-1)
    const double c = R.G_per_dxi;  // crust element above: G1/DXIC(J)
    ACOEF_(J) = a;
    CCOEF_(J) = c;
    BCOEF_(J) = ((P / DT) * WZ) / HREF - (c + a);
    RCOEF_(J) = (L.F - R.F) + (((EOLD_(J) * E0 / (1.0 + ECRUST_(J))) / DT) * WZ) / HREF;
  }

  const ColumnState& column_;
  const mat::SoilConstants& soil_;
  const mat::CrustConstants& crust_;
  double VT_;
  OneBased<const double> EMID_, EOLD_, DXI_, DXIC_, ZNODE_, ECRUST_, SIGT_;
  OneBased<double> ACOEF_, BCOEF_, CCOEF_, RCOEF_;
  double storage_factor_;  // E0/(E0 + 1), then divided by DT
  // The two powers of a soil element, their exponents fixed for the pass.
  mat::PowerOf slope_power_;
  mat::PowerOf conductivity_power_;
};

}  // namespace

void matcoe(const ColumnState& column, std::span<double> EMID, std::int32_t REFLAG,
            const material::SoilConstants& soil, const material::CrustConstants& crust,
            const BoundaryConditions& boundary, const CoefficientRows& rows) {
  if (REFLAG != 1) {
    const auto wanted = static_cast<std::size_t>(std::max({column.NNODE, column.EMID_ENTRIES, 0}));
    const std::size_t entries = std::min({wanted, column.ERATIO.size(), EMID.size()});
    std::copy_n(column.ERATIO.begin(), static_cast<std::ptrdiff_t>(entries), EMID.begin());
  }
  if (column.NNODE < 3) return;
  Assembly(column, EMID, soil, crust, boundary.VT, rows).run();
}

}  // namespace slurox::solver
