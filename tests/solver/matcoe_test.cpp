// The interior rows of the implicit step, checked against the closed form of a
// uniform column, against the flux form of the balance of each node, and,
// for the crust and the crack tip, against the rows as the formulas give them
// element by element.
#include "solver/matcoe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "base/one_based.h"
#include "material/constitutive.h"
#include "material/real_power.h"
#include "material/soil_constants.h"
#include "solver/boundary_conditions.h"

namespace {

namespace mat = slurox::material;
using slurox::solver::BoundaryConditions;
using slurox::solver::ColumnState;
using slurox::solver::CoefficientRows;
using slurox::kNodeCapacity;
using slurox::solver::matcoe;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUntouched = -777.0;

mat::SoilConstants soil() {
  mat::SoilConstants s{.A1 = 3.2, .B1 = -0.18, .Z1 = 0.05, .C = 1e-7, .D = 4.3, .GS = 2.65,
                       .GW = 9.81};
  s.E0 = s.A1 * mat::real_power(s.Z1, s.B1);
  s.K0 = s.C * mat::real_power(s.E0, s.D);
  return s;
}

// Node arrays of the full capacity, one-based accessors, rows preset to a
// value the routine never writes.
struct Column {
  using Array = std::vector<double>;
  Array ERATIO = Array(kNodeCapacity, kNaN), EMID = Array(kNodeCapacity, kNaN),
        EOLD = Array(kNodeCapacity, kNaN), DXI = Array(kNodeCapacity, kNaN),
        DXIC = Array(kNodeCapacity, kNaN), ZNODE = Array(kNodeCapacity, kNaN),
        ECRUST = Array(kNodeCapacity, kNaN), SIGT = Array(kNodeCapacity, kNaN);
  Array A = Array(kNodeCapacity, kUntouched), B = Array(kNodeCapacity, kUntouched),
        C = Array(kNodeCapacity, kUntouched), R = Array(kNodeCapacity, kUntouched);
  ColumnState state;

  static double& at(Array& a, int node) { return a[static_cast<std::size_t>(node - 1)]; }

  ColumnState& view() {
    state.ERATIO = ERATIO;
    state.EOLD = EOLD;
    state.DXI = DXI;
    state.DXIC = DXIC;
    state.ZNODE = ZNODE;
    state.ECRUST = ECRUST;
    state.SIGT = SIGT;
    return state;
  }
  CoefficientRows rows() { return {A, B, C, R}; }
  void assemble(std::int32_t REFLAG, const mat::CrustConstants& crust, double VT) {
    BoundaryConditions boundary;
    boundary.VT = VT;
    matcoe(view(), EMID, REFLAG, soil(), crust, boundary, rows());
  }
};

mat::CrustConstants unread_crust() {
  mat::CrustConstants c;
  c.A2 = c.B2 = c.a = c.b = c.c = c.d = c.ETA = kNaN;
  return c;
}

// Slope and conductivity terms of the diffusion coefficient, worked from the
// laws e = A1 (sigma' + Z1)^B1 and k = K0 eps^D without the library's power.
double diffusion(const mat::SoilConstants& s, double eps, double HREF) {
  const double e = eps * s.E0;
  const double slope = std::pow(e / s.A1, 1.0 / s.B1 - 1.0) / (s.B1 * s.A1);  // dsigma'/de
  return (1.0 + s.E0) * s.E0 * std::pow(eps, s.D) / (s.GW * HREF) / (1.0 + e) * slope;
}
double self_weight(const mat::SoilConstants& s, double eps) {
  return (s.GS - 1.0) * std::pow(eps, s.D) / (1.0 + eps * s.E0);
}

TEST(Matcoe, UniformColumnHasTheClosedForm) {
  const mat::SoilConstants s = soil();
  constexpr int N = 7;
  const double eps = 0.62, eps_old = 0.66, dxi = 0.05, DT = 0.003, HREF = 2.0;
  Column col;
  for (int i = 1; i <= N; ++i) {
    Column::at(col.EMID, i) = eps;
    Column::at(col.EOLD, i) = eps_old;
    Column::at(col.DXI, i) = dxi;
  }
  col.state.NNODE = N;
  col.state.ICRACK = N + 1;  // no crack: the crust arrays, ETA and VT stay unread (NaN)
  col.state.DT = DT;
  col.state.HREF = HREF;
  col.assemble(1, unread_crust(), kNaN);

  const double G = diffusion(s, eps, HREF);
  const double storage = s.E0 / (1.0 + s.E0) * dxi / DT;
  for (int J = 2; J <= N - 1; ++J) {
    SCOPED_TRACE(testing::Message() << "row " << J);
    EXPECT_NEAR(Column::at(col.A, J), G / dxi, 1e-12 * std::fabs(G / dxi));
    EXPECT_NEAR(Column::at(col.C, J), G / dxi, 1e-12 * std::fabs(G / dxi));
    EXPECT_NEAR(Column::at(col.B, J), storage - 2.0 * G / dxi, 1e-12 * storage);
    EXPECT_NEAR(Column::at(col.R, J), storage * eps_old, 1e-12 * storage);
  }
  for (std::vector<double>* row : {&col.A, &col.B, &col.C, &col.R}) {
    EXPECT_EQ(Column::at(*row, 1), kUntouched);
    EXPECT_EQ(Column::at(*row, N), kUntouched);
  }
}

// Row J times any x, less its right-hand side, is the balance of node J in
// flux form: storage (x_J - eps_old_J) W_J plus the flux out through the
// element above less the flux in through the element below, with
// q_e = F_e + G_e (x_{e+1} - x_e)/dxi_e at the mid-element void ratio.
TEST(Matcoe, RowsAreTheBalanceOfEachNodeInFluxForm) {
  const mat::SoilConstants s = soil();
  constexpr int N = 9;
  const double DT = 0.004, HREF = 1.5;
  Column col;
  std::vector<double> x(N + 1);
  for (int i = 1; i <= N; ++i) {
    Column::at(col.ERATIO, i) = 0.55 + 0.04 * i + 0.01 * std::sin(i);
    Column::at(col.EOLD, i) = Column::at(col.ERATIO, i) + 0.02;
    Column::at(col.DXI, i) = 0.03 + 0.005 * i;
    x[i] = Column::at(col.ERATIO, i) - 0.01 * std::cos(i);
  }
  col.state.NNODE = N;
  col.state.ICRACK = N + 1;
  col.state.DT = DT;
  col.state.HREF = HREF;
  col.assemble(0, unread_crust(), kNaN);  // EMID is set from ERATIO first

  auto at = [](std::vector<double>& a, int i) { return Column::at(a, i); };
  auto flux = [&](int e) {
    const double eps = (at(col.ERATIO, e) + at(col.ERATIO, e + 1)) * 0.5;
    return self_weight(s, eps) + diffusion(s, eps, HREF) * (x[e + 1] - x[e]) / at(col.DXI, e);
  };
  for (int J = 2; J <= N - 1; ++J) {
    const double W = 0.5 * (at(col.DXI, J - 1) + at(col.DXI, J));
    const double stored = s.E0 / (1.0 + s.E0) / DT * W * (x[J] - at(col.EOLD, J));
    const double expected = stored + flux(J) - flux(J - 1);
    const double residual = at(col.A, J) * x[J - 1] + at(col.B, J) * x[J] +
                            at(col.C, J) * x[J + 1] - at(col.R, J);
    const double scale = std::fabs(at(col.B, J) * x[J]) + std::fabs(at(col.R, J));
    EXPECT_NEAR(residual, expected, 1e-12 * scale) << "row " << J;
  }
}

struct ReflagCase {
  std::int32_t REFLAG;
  std::int32_t NNODE;
  std::int32_t EMID_ENTRIES = 0;
};

TEST(Matcoe, ReflagSetsTheEvaluationPointAndShortColumnsWriteNoRow) {
  // EMID_ENTRIES: a caller that reads EMID beyond the column asks for more
  // entries (the exported routine for the whole capacity); fewer than NNODE
  // still set the column.
  const ReflagCase cases[] = {{0, 2},  {-1, 3},          {2, 5},
                              {0, 5, 3}, {0, 5, 40},    {0, 4, kNodeCapacity},
                              {1, 2},  {1, 3},           {1, 1},
                              {1, 5, kNodeCapacity}};
  for (const ReflagCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "REFLAG " << c.REFLAG << " N " << c.NNODE << " entries "
                                    << c.EMID_ENTRIES);
    Column col;
    for (int i = 1; i <= kNodeCapacity; ++i) {
      Column::at(col.ERATIO, i) = 0.5 + 1e-5 * i;
      Column::at(col.EMID, i) = 0.9 - 1e-5 * i;
      Column::at(col.EOLD, i) = 0.95;
      Column::at(col.DXI, i) = 0.02;
    }
    const std::vector<double> supplied = col.EMID;
    col.state.NNODE = c.NNODE;
    col.state.ICRACK = c.NNODE + 1;
    col.state.DT = 0.01;
    col.state.HREF = 1.0;
    col.state.EMID_ENTRIES = c.EMID_ENTRIES;
    col.assemble(c.REFLAG, unread_crust(), kNaN);
    const auto set =
        c.REFLAG == 1 ? 0 : static_cast<std::size_t>(std::max(c.NNODE, c.EMID_ENTRIES));
    for (std::size_t k = 0; k < col.EMID.size(); ++k) {
      const double expected = k < set ? col.ERATIO[k] : supplied[k];
      if (col.EMID[k] != expected) {
        ADD_FAILURE() << "EMID entry " << k + 1 << " is " << col.EMID[k] << ", not " << expected;
        break;
      }
    }
    for (int J = 1; J <= 6; ++J) {
      const bool interior = J >= 2 && J <= c.NNODE - 1;
      for (std::vector<double>* row : {&col.A, &col.B, &col.C, &col.R}) {
        EXPECT_EQ(Column::at(*row, J) != kUntouched, interior) << "row " << J;
      }
    }
  }
}

// The rows of each zone as the formulas give them, every element evaluated
// afresh for each row that uses it and every product in the order written.
struct Expected {
  double A, B, C, R;
};
Expected row_as_written(Column& col, const mat::SoilConstants& s, const mat::CrustConstants& k,
                        double VT, int J) {
  auto at = [&](std::vector<double>& a, int i) { return Column::at(a, i); };
  const ColumnState& st = col.state;
  const double E0 = s.E0, DT = st.DT, HREF = st.HREF;
  const double epsL = (at(col.EMID, J - 1) + at(col.EMID, J)) * 0.5;
  const double epsR = (at(col.EMID, J) + at(col.EMID, J + 1)) * 0.5;
  const double SL = mat::ev(epsL, E0, s.A1, s.B1), SR = mat::ev(epsR, E0, s.A1, s.B1);
  const double FL = mat::f(s.GS, epsL, s.D, E0), FR = mat::f(s.GS, epsR, s.D, E0);
  const double GL = mat::g(epsL, s.D, E0, s.GW, HREF, SL);
  const double GR = mat::g(epsR, s.D, E0, s.GW, HREF, SR);
  if (st.ICRACK > J) {
    const double W = 0.5 * (at(col.DXI, J) + at(col.DXI, J - 1));
    return {GL / at(col.DXI, J - 1),
            ((E0 / (E0 + 1.0)) / DT) * W - (GR / at(col.DXI, J) + GL / at(col.DXI, J - 1)),
            GR / at(col.DXI, J),
            (FL - FR) + (((E0 * at(col.EOLD, J)) / DT) / (E0 + 1.0)) * W};
  }
  const double ecL = (at(col.ECRUST, J) + at(col.ECRUST, J - 1)) * 0.5;
  const double ecR = (at(col.ECRUST, J + 1) + at(col.ECRUST, J)) * 0.5;
  const double sL = (at(col.SIGT, J) + at(col.SIGT, J - 1)) * 0.5;
  const double sR = (at(col.SIGT, J + 1) + at(col.SIGT, J)) * 0.5;
  auto clamp = [](double v) { return std::fmin(v, 1.0); };
  const double aJ1 = clamp(mat::al(at(col.EMID, J + 1), at(col.ECRUST, J + 1), E0));
  const double aJ = clamp(mat::al(at(col.EMID, J), at(col.ECRUST, J), E0));
  const double aR = clamp(mat::al(epsR, ecR, E0)), aL = clamp(mat::al(epsL, ecL, E0));
  const double ScR = mat::evc(s.A1, s.B1, ecR, k.A2, k.B2);
  const double ScL = mat::evc(s.A1, s.B1, ecL, k.A2, k.B2);
  const double KcL = mat::vct(k.a, k.b, k.c, sL), KcR = mat::vct(k.a, k.b, k.c, sR);
  const double S2R = mat::ev(epsR, E0, k.A2, k.B2), S2L = mat::ev(epsL, E0, k.A2, k.B2);
  const double G1R = mat::g1(aR, epsR, E0, s.D, ecR, S2R, s.GW, HREF);
  const double G1L = mat::g1(aL, epsL, E0, s.D, ecL, S2L, s.GW, HREF);
  const double F1R = mat::f1(aR, epsR, s.D, E0, s.GS, ScR, KcR);
  const double F1L = mat::f1(aL, epsL, s.D, E0, s.GS, ScL, KcL);
  const double EC = at(col.ECRUST, J), P = E0 / (1.0 + EC);
  if (st.ICRACK < J) {
    const double WC = 0.5 * (at(col.DXIC, J) + at(col.DXIC, J - 1));
    return {G1L / at(col.DXIC, J - 1),
            (P / DT) * WC - (G1R / at(col.DXIC, J) + G1L / at(col.DXIC, J - 1)),
            G1R / at(col.DXIC, J),
            (F1L - F1R) +
                ((1.0 + E0 * at(col.EMID, J)) *
                     ((aJ1 - aJ) * (VT / s.K0) * k.ETA / at(col.DXIC, J)) / aJ / (1.0 + EC) +
                 (at(col.EOLD, J) * E0 / (1.0 + EC)) / DT) *
                    WC};
  }
  const double WZ = 0.5 * (at(col.ZNODE, J + 1) - at(col.ZNODE, J - 1));
  return {GL / at(col.DXI, J - 1),
          ((P / DT) * WZ) / HREF - (G1R / at(col.DXIC, J) + GL / at(col.DXI, J - 1)),
          G1R / at(col.DXIC, J),
          (FL - F1R) + (((at(col.EOLD, J) * E0 / (1.0 + EC)) / DT) * WZ) / HREF};
}

TEST(Matcoe, CrustAndCrackTipRowsAreTheFormulasInTheirOrder) {
  const mat::SoilConstants s = soil();
  mat::CrustConstants k;
  k.A2 = 2.0;
  k.B2 = -0.15;
  k.a = 1.0;
  k.b = 0.01;
  k.c = 0.5;
  k.d = 5.0;
  k.ETA = 0.3;
  const double VT = 3e-5;
  constexpr int N = 30;
  // Ordinary rows only (ICRACK = N and N + 1), a crack tip low, in the middle
  // and at the last interior node, and crust down to the base.
  for (const std::int32_t ICRACK : {1, 2, 15, 29, 30, 31}) {
    SCOPED_TRACE(testing::Message() << "ICRACK " << ICRACK);
    Column col;
    for (int i = 1; i <= N; ++i) {
      Column::at(col.EMID, i) = 0.58 + 0.02 * std::sin(0.9 * i) + 0.004 * i;
      Column::at(col.EOLD, i) = 0.61 + 0.004 * i;
      Column::at(col.DXI, i) = 0.03 + 0.0004 * i * i;
      Column::at(col.DXIC, i) = 0.025 + 0.003 * i;
      Column::at(col.ZNODE, i) = 0.1 * i + 0.01 * i * i;
      // Crust void ratios on both sides of e = eps E0: the geometry factor is
      // clamped at some nodes and not at others.
      Column::at(col.ECRUST, i) = 3.6 + 0.5 * std::sin(1.7 * i);
      Column::at(col.SIGT, i) = 20.0 - 0.5 * i;
    }
    col.state.NNODE = N;
    col.state.ICRACK = ICRACK;
    col.state.DT = 0.002;
    col.state.HREF = 1.8;
    col.assemble(1, k, VT);
    for (int J = 2; J <= N - 1; ++J) {
      const Expected e = row_as_written(col, s, k, VT, J);
      EXPECT_EQ(Column::at(col.A, J), e.A) << "row " << J;
      EXPECT_EQ(Column::at(col.B, J), e.B) << "row " << J;
      EXPECT_EQ(Column::at(col.C, J), e.C) << "row " << J;
      EXPECT_EQ(Column::at(col.R, J), e.R) << "row " << J;
      EXPECT_TRUE(std::isfinite(e.R));
    }
  }
}

}  // namespace
