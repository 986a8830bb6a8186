// The assembly, boundary rows and solve through the shared library's C
// interface: each shell forwards every argument, and an unstable base ends
// the process with the numerical-failure status.
#include "slurox/slurox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host_call.h"

namespace {

constexpr int kCapacity = SLUROX_NODE_CAPACITY;

// Every argument of matcoe_ and bouncon_, for a column of five nodes.
struct Arguments {
  using Array = std::vector<double>;
  int32_t NNODE = 5, ICRACK = 6, REFLAG = 0, top_code = 3, bottom_code = 1;
  double A1 = 2.5, B1 = -0.2, Z1 = 0.1, D = 4.0, GS = 2.65, GW = 9.81, E0 = 0.0, K0 = 0.0;
  double DT = 0.01, HREF = 2.0, VT = 0.0, VB = 0.0, LT = 0.0, HT = 0.0, HB = 0.0;
  double A2 = 0.0, B2 = 0.0, a = 0.0, b = 0.0, c = 0.0, ETA = 0.0;
  double ZBOT = 0.0, HMAX = 2.0, WBASE = 0.0, EBOTBC = -1.0, ETOPBC = -1.0;
  Array ERATIO = Array(kCapacity, 0.7), EMID = Array(kCapacity, 0.0),
        EOLD = Array(kCapacity, 0.75), DXI = Array(kCapacity, 0.05),
        DXIC = Array(kCapacity, 0.05), ZNODE = Array(kCapacity, 0.0),
        ECRUST = Array(kCapacity, 0.0), SIGT = Array(kCapacity, 0.0),
        SIGEFF = Array(kCapacity, 0.0);
  Array ACOEF = Array(kCapacity, 0.0), BCOEF = Array(kCapacity, 0.0),
        CCOEF = Array(kCapacity, 0.0), RCOEF = Array(kCapacity, 0.0);

  Arguments() {
    E0 = A1 * std::pow(Z1, B1);
    K0 = 4e-7 * std::pow(E0, D);
    ZNODE[NNODE - 1] = 2.0;
  }
  void matcoe() {
    matcoe_(&ICRACK, ERATIO.data(), EMID.data(), RCOEF.data(), CCOEF.data(), BCOEF.data(),
            ACOEF.data(), &D, &E0, EOLD.data(), &B1, &GS, &K0, &DT, DXI.data(), &REFLAG, &GW,
            &A2, &B2, DXIC.data(), &HREF, &c, &a, &b, &A1, ZNODE.data(), ECRUST.data(),
            SIGT.data(), &ETA, &VT, &NNODE);
  }
  void bouncon() {
    bouncon_(&top_code, &bottom_code, BCOEF.data(), CCOEF.data(), RCOEF.data(), DXI.data(), &VB,
             &VT, EMID.data(), &GS, &D, &E0, &K0, &A1, &B1, SIGT.data(), &a, &b, &c, &A2, &B2,
             ECRUST.data(), &GW, &EBOTBC, SIGEFF.data(), &Z1, &HT, &HB, &ZBOT, &HMAX,
             ZNODE.data(), &ETOPBC, DXIC.data(), &HREF, &ICRACK, &NNODE, &LT, ACOEF.data(),
             &WBASE, EOLD.data());
  }
};

TEST(AssemblyExports, UniformColumnThroughAssemblyBoundaryRowsAndSolve) {
  Arguments s;
  s.matcoe();
  EXPECT_EQ(s.EMID[kCapacity - 1], 0.7);  // REFLAG 0: EMID from ERATIO over the capacity
  const double storage = s.E0 / (1.0 + s.E0) * 0.05 / s.DT;
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(s.RCOEF[j], storage * 0.75, 1e-12 * storage);  // self-weight cancels
    EXPECT_EQ(s.ACOEF[j], s.CCOEF[j]);
  }
  s.bouncon();
  EXPECT_EQ(s.ETOPBC, 1.0);  // zero surcharge
  EXPECT_EQ(s.BCOEF[0], -1.0);
  EXPECT_EQ(s.CCOEF[0], 1.0);
  EXPECT_GT(s.RCOEF[0], 0.0);  // impervious base

  // Bottom prescribed: the rows are handed over from node 2. With
  // [2 1; 1 3] x = [3; 4] the solution is (1, 1), exactly.
  std::vector<double> A(kCapacity, NAN), B(kCapacity, NAN), C(kCapacity, NAN),
      R(kCapacity, NAN), U(kCapacity, -1.0);
  B[1] = 2.0, C[1] = 1.0, R[1] = 3.0;
  A[2] = 1.0, B[2] = 3.0, R[2] = 4.0;
  const int32_t N = 4, top = 3, bottom = 2;
  tridag_(A.data() + 1, B.data() + 1, C.data() + 1, R.data() + 1, U.data(), &N, &top, &bottom);
  EXPECT_EQ(U[0], 1.0);
  EXPECT_EQ(U[1], 1.0);
  EXPECT_EQ(U[2], -1.0);
}

// A pressure head at the base that leaves it no effective stress:
// ((ZNODE(N) + ZBOT) - HB) GW + SIGEFF(1) = (2 - 2.5) 9.81 + 9.81/2 = 0.
TEST(AssemblyExportsDeathTest, UnstableBaseEndsTheProcessAsANumericalFailure) {
  Arguments s;
  s.bottom_code = 2;
  s.HB = 2.5;
  s.SIGEFF[0] = 9.81 * 0.5;
  EXPECT_EXIT(s.bouncon(), testing::ExitedWithCode(SLUROX_STATUS_NUMERICAL_FAILURE), "");
}

// The stop's line is the host's console, and the last thing on it, when the
// process ends.
TEST(AssemblyExportsDeathTest, UnstableBaseWritesItsLineOnTheConsoleFirst) {
  Arguments s;
  s.bottom_code = 2;
  s.HB = 2.5;
  s.SIGEFF[0] = 9.81 * 0.5;
  const slurox::test::ChildEnd end = slurox::test::run_in_child([&s] { s.bouncon(); });
  EXPECT_EQ(end.status, SLUROX_STATUS_NUMERICAL_FAILURE);
  EXPECT_EQ(end.console, " MATERIAL INSTABILITY DUE TO HIGH PRESSURE" + std::string(20, ' ') +
                             "AT BOTTOM\r\n");
  EXPECT_EQ(end.errors, "");
}

}  // namespace
