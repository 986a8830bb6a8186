// The boundary rows: flux rows checked by the velocity they reproduce, the
// prescribed values by the compression law in closed form, the elimination by
// solving the shortened system, and the stop of an unstable base.
#include "solver/bouncon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "material/constitutive.h"
#include "material/real_power.h"
#include "base/run_stop.h"
#include "solver/routine_stop.h"
#include "solver/tridag.h"

namespace {

namespace mat = slurox::material;
using slurox::kNodeCapacity;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int N = 6;

// A column of six nodes whose interior rows stand as an assembly leaves them
// (diagonally dominant), with every boundary value set by the case.
struct Rig {
  using Array = std::vector<double>;
  mat::SoilConstants soil{.A1 = 2.5, .B1 = -0.2, .Z1 = 0.1, .C = 4e-7, .D = 4.0, .GS = 2.65,
                          .GW = 9.81};
  mat::CrustConstants crust{.A2 = 2.0, .B2 = -0.15, .a = 1.0, .b = 0.01, .c = 0.5, .d = 5.0};
  slurox::solver::BoundaryConditions bc;
  slurox::solver::ColumnState column;
  Array EMID = Array(kNodeCapacity, kNaN), EOLD = Array(kNodeCapacity, kNaN),
        DXI = Array(kNodeCapacity, kNaN), DXIC = Array(kNodeCapacity, kNaN),
        ZNODE = Array(kNodeCapacity, kNaN), ECRUST = Array(kNodeCapacity, kNaN),
        SIGT = Array(kNodeCapacity, kNaN), SIGEFF = Array(kNodeCapacity, kNaN);
  Array A = Array(kNodeCapacity, kNaN), B = Array(kNodeCapacity, kNaN),
        C = Array(kNodeCapacity, kNaN), R = Array(kNodeCapacity, kNaN);
  double EBOTBC = -1.0;
  double ETOPBC = 0.37;  // the value of an earlier call

  Rig() {
    soil.E0 = soil.A1 * mat::real_power(soil.Z1, soil.B1);
    soil.K0 = soil.C * mat::real_power(soil.E0, soil.D);
    for (int i = 1; i <= N; ++i) {
      at(EMID, i) = 0.6 + 0.03 * i;
      at(EOLD, i) = 0.9;
      at(DXI, i) = 0.05 + 0.01 * i;
      at(DXIC, i) = 0.04 + 0.002 * i;
      at(ZNODE, i) = 0.4 * (i - 1);
      at(ECRUST, i) = 2.0 + 0.1 * i;  // below e = eps E0: unclamped factors above 1
      at(SIGT, i) = 12.0 - i;
      at(A, i) = -1.0 - 0.1 * i;
      at(B, i) = 4.0 + 0.2 * i;
      at(C, i) = -0.5 - 0.05 * i;
      at(R, i) = 1.0 + 0.1 * i;
    }
    at(ZNODE, N) = 2.0;
    at(SIGEFF, 1) = 0.8;
    column.NNODE = N;
    column.ICRACK = N + 1;
    column.HREF = 2.0;
    column.ZBOT = 0.0;
    column.HMAX = 2.0;
  }
  static double& at(Array& a, int node) { return a[static_cast<std::size_t>(node - 1)]; }
  void run() {
    column.EOLD = EOLD;
    column.DXI = DXI;
    column.DXIC = DXIC;
    column.ZNODE = ZNODE;
    column.ECRUST = ECRUST;
    column.SIGT = SIGT;
    column.SIGEFF = SIGEFF;
    slurox::solver::bouncon(bc, column, EMID, soil, crust, {A, B, C, R}, EBOTBC, ETOPBC);
  }
  // The relative fluid velocity across element e that x(e+1) - x(e) = rise gives.
  double velocity(int e, double rise) {
    const double eps = (at(EMID, e) + at(EMID, e + 1)) * 0.5;
    const double S = mat::ev(eps, soil.E0, soil.A1, soil.B1);
    return mat::v(eps + rise, eps, soil.GS, soil.E0, S, at(DXI, e), soil.D, soil.K0, eps,
                  soil.GW, column.HREF);
  }
};

struct FluxCase {
  std::int32_t top_code, bottom_code, ICRACK;
  double VT, VB, GS;
};

TEST(Bouncon, FluxRowsInOrdinarySoilGiveThePrescribedVelocity) {
  const FluxCase cases[] = {
      {1, 1, N + 1, 2e-6, 0.0, 2.65},    // impervious base
      {0, -1, N, -1e-6, 3e-6, 2.65},     // a crack tip at the top node: still ordinary
      {1, 0, N + 1, 0.0, -2e-6, 1.0},    // no self-weight and no flow at the top
  };
  for (const FluxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top_code << " bottom " << c.bottom_code
                                    << " ICRACK " << c.ICRACK);
    Rig rig;
    rig.bc.top_code = c.top_code;
    rig.bc.bottom_code = c.bottom_code;
    rig.bc.VT = c.VT;
    rig.bc.VB = c.VB;
    rig.soil.GS = c.GS;
    rig.column.ICRACK = c.ICRACK;
    rig.DXIC.assign(kNodeCapacity, kNaN);  // not read in ordinary soil
    rig.run();
    EXPECT_EQ(Rig::at(rig.A, N), -1.0);
    EXPECT_EQ(Rig::at(rig.B, N), 1.0);
    EXPECT_EQ(Rig::at(rig.C, N), -0.5 - 0.05 * N);  // not written
    EXPECT_EQ(Rig::at(rig.B, 1), -1.0);
    EXPECT_EQ(Rig::at(rig.C, 1), 1.0);
    EXPECT_EQ(Rig::at(rig.A, 1), -1.1);  // not written
    const double top_rise = Rig::at(rig.R, N), bottom_rise = Rig::at(rig.R, 1);
    EXPECT_NEAR(rig.velocity(N - 1, top_rise), c.VT, 1e-12 * rig.soil.K0);
    EXPECT_NEAR(rig.velocity(1, bottom_rise), c.VB, 1e-12 * rig.soil.K0);
    if (c.VT == 0.0 && c.GS == 1.0) {
      EXPECT_EQ(top_rise, 0.0);
    }
    if (c.VB == 0.0) {
      EXPECT_GT(bottom_rise, 0.0);  // impervious base under self-weight: e grows upward
    }
    EXPECT_EQ(rig.ETOPBC, 0.37);
    EXPECT_EQ(rig.EBOTBC, -1.0);
  }
}

// In the crust the rows use the crust thickness and the crust gradient, whose
// geometry factor is not clamped (it is above 1 at both ends here). The base
// element is ordinary down to ICRACK = 2.
TEST(Bouncon, FluxRowsInTheCrustUseItsThicknessAndTheUnclampedFactor) {
  for (const std::int32_t ICRACK : {N - 1, 2, 1, 0}) {
    SCOPED_TRACE(testing::Message() << "ICRACK " << ICRACK);
    Rig rig;
    rig.bc.top_code = 1;
    rig.bc.bottom_code = 1;
    rig.bc.VT = 2e-6;
    rig.bc.VB = 1e-6;
    rig.column.ICRACK = ICRACK;
    rig.run();
    const mat::SoilConstants& s = rig.soil;
    const mat::CrustConstants& k = rig.crust;
    auto expected = [&](int lo, int hi, double v, double dxic) {
      const double eps = (Rig::at(rig.EMID, hi) + Rig::at(rig.EMID, lo)) * 0.5;
      const double ec = (Rig::at(rig.ECRUST, hi) + Rig::at(rig.ECRUST, lo)) * 0.5;
      const double sigma = (Rig::at(rig.SIGT, hi) + Rig::at(rig.SIGT, lo)) * 0.5;
      const double alpha = mat::al(eps, ec, s.E0);
      EXPECT_GT(alpha, 1.0);
      return dxic * mat::m1(s.GW, rig.column.HREF, alpha, s.E0, ec,
                            mat::ev(eps, s.E0, k.A2, k.B2), v, eps, s.K0, s.D, s.GS,
                            mat::evc(s.A1, s.B1, ec, k.A2, k.B2), mat::vct(k.a, k.b, k.c, sigma));
    };
    EXPECT_EQ(Rig::at(rig.R, N), expected(N - 1, N, 2e-6, Rig::at(rig.DXIC, N - 1)));
    if (ICRACK <= 1) {
      EXPECT_EQ(Rig::at(rig.R, 1), expected(1, 2, 1e-6, Rig::at(rig.DXIC, 1)));
    } else {
      EXPECT_NEAR(rig.velocity(1, Rig::at(rig.R, 1)), 1e-6, 1e-12 * s.K0);
    }
  }
}

struct TopCase {
  std::int32_t top_code;
  double LT, HT;
  double expected;  // ETOPBC after the call
};

TEST(Bouncon, PrescribedTopValueIsEliminatedIntoTheRowBelow) {
  const Rig reference;
  const double Z1 = reference.soil.Z1, B1 = reference.soil.B1;
  const double surface = 2.0;
  const TopCase cases[] = {
      {3, 0.0, kNaN, 1.0},  // zero surcharge: exactly the void ratio E0
      {4, 2.0, kNaN, std::pow((Z1 + 2.0) / Z1, B1)},
      {2, 0.0, surface, 1.0},                                  // water at the surface
      {2, 0.0, surface + 0.5, 1.0},                            // and above it
      {2, 0.0, std::nextafter(surface, 0.0), 0.37},            // just below: kept
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top_code << " LT " << c.LT << " HT " << c.HT);
    Rig rig;
    rig.bc.top_code = c.top_code;
    rig.bc.bottom_code = 1;
    rig.bc.LT = c.LT;
    rig.bc.HT = c.HT;
    const double R_below = Rig::at(rig.R, N - 1), C_below = Rig::at(rig.C, N - 1);
    rig.run();
    if (c.expected == 1.0 || c.expected == 0.37) {
      EXPECT_EQ(rig.ETOPBC, c.expected);
    } else {
      EXPECT_NEAR(rig.ETOPBC, c.expected, 1e-14);
    }
    EXPECT_EQ(Rig::at(rig.R, N - 1), R_below - C_below * rig.ETOPBC);
    for (double* entry : {&Rig::at(rig.C, N - 1), &Rig::at(rig.A, N), &Rig::at(rig.B, N),
                          &Rig::at(rig.C, N), &Rig::at(rig.R, N)}) {
      EXPECT_EQ(*entry, 0.0);
    }
    EXPECT_EQ(Rig::at(rig.A, N - 1), -1.0 - 0.1 * (N - 1));
    EXPECT_EQ(Rig::at(rig.B, N - 1), 4.0 + 0.2 * (N - 1));
  }
}

struct BottomCase {
  const char* what;
  std::int32_t bottom_code, top_code;
  double HB, HT, HMAX, WBASE, EOLD1;
  double sigma;  // effective stress plus Z1 at the base, by hand
};

TEST(Bouncon, PrescribedBottomValueIsCappedAndEliminatedIntoTheRowAbove) {
  const double GW = 9.81, Z1 = 0.1, SIGEFF1 = 0.8, ZTOP = 2.0;
  const BottomCase cases[] = {
      {"head, water at the top", 2, 2, 2.0, 2.1, 0.0, 0.0, 0.9, 0.1 * GW + (SIGEFF1 + Z1)},
      {"head, highest surface", 2, 3, 2.0, 0.0, 2.3, 0.0, 0.9, 0.3 * GW + (SIGEFF1 + Z1)},
      {"head, capped", 2, 1, 2.0, 0.0, 2.3, 0.0, 0.3, 0.3 * GW + (SIGEFF1 + Z1)},
      {"pervious", 3, 1, 0.0, 0.0, 0.0, 20.82, 0.9, (20.82 - ZTOP * GW) + Z1},
      {"pervious, code 5, capped", 5, 3, 0.0, 0.0, 0.0, 20.82, 0.3, (20.82 - ZTOP * GW) + Z1},
  };
  for (const BottomCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.bc.bottom_code = c.bottom_code;
    rig.bc.top_code = c.top_code;
    rig.bc.HB = c.HB;
    rig.bc.HT = c.HT;
    rig.column.HMAX = c.HMAX;
    rig.column.WBASE = c.WBASE;
    Rig::at(rig.EOLD, 1) = c.EOLD1;
    const double R_above = Rig::at(rig.R, 2), A_above = Rig::at(rig.A, 2);
    rig.run();
    // e = A1 (sigma' + Z1)^B1 over E0 = A1 Z1^B1.
    const double equilibrium = std::pow(c.sigma / Z1, -0.2);
    if (equilibrium > c.EOLD1) {
      EXPECT_EQ(rig.EBOTBC, c.EOLD1);
    } else {
      EXPECT_NEAR(rig.EBOTBC, equilibrium, 1e-14);
    }
    EXPECT_EQ(Rig::at(rig.R, 2), R_above - rig.EBOTBC * A_above);
    for (double* entry : {&Rig::at(rig.A, 2), &Rig::at(rig.R, 1), &Rig::at(rig.B, 1),
                          &Rig::at(rig.C, 1), &Rig::at(rig.A, 1)}) {
      EXPECT_EQ(*entry, 0.0);
    }
    EXPECT_EQ(Rig::at(rig.C, 2), -0.6);
  }
}

struct StabilityCase {
  std::int32_t top_code;
  double SIGEFF1;
  bool stops;
};

// ((ZNODE(N) + ZBOT) - HB) GW + SIGEFF(1) with ZNODE(N) = 2, HB = 2.5: zero
// exactly when SIGEFF(1) = GW/2. The highest surface (3) would have passed.
TEST(Bouncon, BaseUnderPressureHeadStopsWhenItsEffectiveStressIsNotPositive) {
  const double half = 9.81 * 0.5;
  const StabilityCase cases[] = {
      {3, half, true},
      {1, half - 0.1, true},
      {3, std::nextafter(half, 10.0), false},
      {2, half, false},  // a head of water at the top skips the test
  };
  const std::string message = " MATERIAL INSTABILITY DUE TO HIGH PRESSURE" + std::string(20, ' ') +
                              "AT BOTTOM\r\n";
  for (const StabilityCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top_code << " SIGEFF(1) " << c.SIGEFF1);
    Rig rig;
    rig.bc.top_code = c.top_code;
    rig.bc.bottom_code = 2;
    rig.bc.HB = 2.5;
    rig.bc.HT = 3.0;
    rig.column.HMAX = 3.0;
    Rig::at(rig.SIGEFF, 1) = c.SIGEFF1;
    bool stopped = false;
    try {
      rig.run();
    } catch (const slurox::solver::RoutineStop& stop) {
      stopped = true;
      EXPECT_EQ(stop.kind(), slurox::StopKind::NumericalFailure);
      EXPECT_EQ(stop.status(), 3);
      EXPECT_EQ(stop.console_records(), message);
    }
    EXPECT_EQ(stopped, c.stops);
  }
}

// After the boundary rows the solve gives a column whose interior nodes
// satisfy their original rows with the prescribed values in place, and whose
// flux rows hold.
TEST(Bouncon, SolvedColumnSatisfiesTheInteriorRowsWithTheBoundaryValues) {
  const std::int32_t pairs[][2] = {{1, 1}, {3, 1}, {1, 2}, {1, 3}, {3, 3}, {2, 2}, {3, 2}};
  slurox::solver::TridagScratch scratch;
  for (const auto& [top_code, bottom_code] : pairs) {
    SCOPED_TRACE(testing::Message() << "top " << top_code << " bottom " << bottom_code);
    Rig rig;
    rig.bc.top_code = top_code;
    rig.bc.bottom_code = bottom_code;
    rig.bc.VT = 1e-6;
    rig.bc.LT = 0.5;
    rig.bc.HT = 2.1;
    rig.bc.HB = 2.0;
    rig.column.HMAX = 2.3;
    rig.column.WBASE = 20.82;
    Rig original;
    rig.run();
    const std::size_t first = bottom_code >= 2 ? 1 : 0;
    auto from = [&](const std::vector<double>& v) {
      return std::span<const double>(v).subspan(first);
    };
    std::vector<double> U(kNodeCapacity, kNaN);
    slurox::solver::tridag(from(rig.A), from(rig.B), from(rig.C), from(rig.R), U, N, top_code,
                           bottom_code, scratch);
    std::vector<double> x(N + 2, kNaN);
    const int n = slurox::solver::tridag_rows(N, top_code, bottom_code);
    for (int j = 1; j <= n; ++j) x[j + first] = U[j - 1];
    if (bottom_code >= 2) {
      x[1] = rig.EBOTBC;
      for (double v : {rig.A[0], rig.B[0], rig.C[0], rig.R[0]}) EXPECT_EQ(v, 0.0);
    } else {
      EXPECT_NEAR(x[2] - x[1], Rig::at(rig.R, 1), 1e-13);
    }
    if (top_code >= 2) {
      x[N] = rig.ETOPBC;
      for (double v : {rig.A[N - 1], rig.B[N - 1], rig.C[N - 1], rig.R[N - 1]}) {
        EXPECT_EQ(v, 0.0);
      }
    } else {
      EXPECT_NEAR(x[N] - x[N - 1], Rig::at(rig.R, N), 1e-13);
    }
    for (int J = 2; J <= N - 1; ++J) {
      const double residual = Rig::at(original.A, J) * x[J - 1] + Rig::at(original.B, J) * x[J] +
                              Rig::at(original.C, J) * x[J + 1] - Rig::at(original.R, J);
      EXPECT_NEAR(residual, 0.0, 1e-13) << "row " << J;
    }
  }
}

}  // namespace
