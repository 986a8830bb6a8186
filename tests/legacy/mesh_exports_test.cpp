// Boundary refinement, nodal interpolation and node redistribution through the
// shared library's C interface.
#include "slurox/slurox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "host_call.h"

namespace {

// Arrays are sized to the library's capacity rather than to the nodes in use, because boundmod_
// adds nodes in place.
constexpr std::size_t kNodes = SLUROX_NODE_CAPACITY;

// A refinement case: an impervious bottom under a column of 11 nodes whose
// first element is `factor` times the threshold of the flux test.
struct Refinement {
  // These start at -1, so a 0 or a count found after the call must have been written by it.
  int32_t ITOPREF = -1, IBOTREF = -1, NADDBOT = -1, NADDTOP = -1;
  int32_t top_code = 3, bottom_code = 1, NNODE = 11;
  double HREF = 10.0, ME = 1.2, E0 = 6.0, GS = 2.65, D = 4.0, K0 = 1e-6, A1 = 5.0, B1 = -0.2;
  double VT = 0.0, VB = 0.0, GW = 9.81, LT = 2.0, WADD = 0.0;
  std::vector<double> ZNODE = std::vector<double>(kNodes, 0.0);
  std::vector<double> ERATIO = std::vector<double>(kNodes, 0.0);
  std::vector<double> DXI = std::vector<double>(kNodes, 0.0);
  std::vector<double> SIGEFF = std::vector<double>(kNodes, 0.0);

  explicit Refinement(double factor) {
    for (int32_t k = 0; k < NNODE; ++k) {
      ZNODE[k] = 0.1 * k;
      ERATIO[k] = 0.8;
      DXI[k] = 0.01;
    }
    // The slope and the flux term come from the library's own ev_ and m_, so the threshold follows
    // their formulas instead of a copied constant.
    const double eps = ERATIO[1];
    const double S = ev_(&eps, &E0, &A1, &B1);
    const double m = m_(&VB, &eps, &GS, &D, &E0, &K0, &S, &GW, &HREF);
    // Void ratios are held as multiples of E0: eps - ME / E0 = 0.8 - 1.2 / 6 = 0.6, so the
    // threshold is 0.06 / m and the first element is factor times that.
    DXI[0] = factor * (((eps - ME / E0) / 10.0) / m);
  }
  void call() {
    boundmod_(&ITOPREF, &IBOTREF, &NADDBOT, &NADDTOP, &top_code, &bottom_code, &NNODE, &HREF,
              &ME, &E0, &GS, &D, &K0, &A1, &B1, &VT, &VB, ZNODE.data(), &GW, &LT, &WADD,
              ERATIO.data(), DXI.data(), SIGEFF.data());
  }
};

TEST(MeshExports, BoundmodForwardsEveryArgument) {
  Refinement column(2.0);
  testing::internal::CaptureStdout();
  column.call();
  // Output still buffered in std::cout has to reach the captured descriptor before the capture
  // ends, or the search below would miss it.
  std::cout.flush();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(column.IBOTREF, 1);
  EXPECT_EQ(column.NADDBOT, 2);
  EXPECT_EQ(column.ITOPREF, 0);
  EXPECT_EQ(column.NADDTOP, 0);
  EXPECT_EQ(column.NNODE, 13);
  // Two added nodes cut the first element, 0.1 high, into three equal parts, and the old top node
  // moves from index 10 to 12.
  EXPECT_NEAR(column.ZNODE[1], 0.1 / 3.0, 1e-15);
  EXPECT_EQ(column.ZNODE[12], 0.1 * 10);
  EXPECT_EQ(column.SIGEFF[12], column.LT);
  EXPECT_NE(console.find(" TOTAL NUMBER OF NODES\t    =           13\r\n"), std::string::npos);
}

TEST(MeshExportsDeathTest, BoundmodPastTheCapacityEndsTheProcess) {
  // The empty pattern accepts any standard error; a death test does not match standard output, so
  // the console lines have a test of their own.
  EXPECT_EXIT(
      {
        Refinement column(20000.5);
        column.call();
      },
      testing::ExitedWithCode(SLUROX_STATUS_NUMERICAL_FAILURE), "");
}

// The two capacity lines are the host's console when the process ends.
TEST(MeshExportsDeathTest, BoundmodPastTheCapacityWritesItsLinesOnTheConsoleFirst) {
  const slurox::test::ChildEnd end = slurox::test::run_in_child([] {
    Refinement column(20000.5);
    column.call();
  });
  // Had boundmod_ returned, the status would be kReturned; as it ends the process itself, the
  // flush after the body is never reached.
  EXPECT_EQ(end.status, SLUROX_STATUS_NUMERICAL_FAILURE);
  const std::string lines = " INAPPROPRIATE COMBINATION OF BOUNDARY CONDITIONS" +
                            std::string(13, ' ') + "AND MATERIAL PROPERTIES!\r\n" +
                            " PLEASE ADJUST THE BOUNDARY CONDITION OR MODIFY THE" +
                            std::string(11, ' ') + "MATRIAL PROPERTIES!\r\n";
  EXPECT_EQ(end.console, lines);
  EXPECT_EQ(end.errors, "");
}

TEST(MeshExports, NodintForwardsEveryArgument) {
  std::vector<double> ZNODE(kNodes, -1.0), ERATIO(kNodes, -1.0), DXI(kNodes, -1.0);
  ZNODE[0] = 0.5;
  ZNODE[1] = 4.0;
  ERATIO[0] = ERATIO[1] = 2.5;
  const double E0 = 5.0;
  const int32_t NNODE = 501, ND = 2;
  double H0 = 0.0, ZBOT = 0.0;
  nodint_(&E0, ERATIO.data(), DXI.data(), &NNODE, ZNODE.data(), &H0, &ZBOT, &ND);
  // Height 4.0 - 0.5 = 3.5 at void ratio 2.5 holds 3.5 / (1 + 2.5) = 1 of solids, which fills 1 +
  // E0 = 6 at E0.
  const double W = 3.5 / 3.5 * 6.0;
  EXPECT_EQ(ZBOT, 0.5);
  EXPECT_NEAR(H0, W, 1e-12);
  EXPECT_EQ(ZNODE[500], 4.0);
  // The -1.0 fill shows that nothing was written past the 501 nodes.
  EXPECT_EQ(ZNODE[501], -1.0);
  EXPECT_NEAR(ZNODE[250], 2.25, 1e-12);
  EXPECT_NEAR(ERATIO[250], 0.5, 1e-14);
  EXPECT_NEAR(DXI[499], W / 500.0, 1e-14);
}

TEST(MeshExports, NodredisForwardsEveryArgument) {
  std::vector<double> ZNODE(kNodes, 0.0), ERATIO(kNodes, 0.4), DXI(kNodes, -1.0);
  int32_t NNODE = 503;
  for (int32_t k = 0; k < NNODE; ++k) ZNODE[k] = 1.0 + 0.01 * k;
  const int32_t NBASE = 51;
  const double E0 = 5.0, ZBOT = 1.0, H0 = 2.0;
  nodredis_(&NBASE, ERATIO.data(), ZNODE.data(), &NNODE, &E0, &ZBOT, DXI.data(), &H0);
  EXPECT_EQ(NNODE, 501);
  EXPECT_EQ(ZNODE[0], 1.0);
  EXPECT_EQ(ZNODE[500], 1.0 + 0.01 * 502);
  EXPECT_EQ(DXI[500], 0.0);
  // The height 5.02 is spread over 500 elements; at void ratio 0.4 * 5 = 2 each is rescaled by (1
  // + E0) / (1 + 2) = 6 / 3, then divided by H0 = 2, which gives 0.01004.
  EXPECT_NEAR(DXI[0], (5.02 / 500.0) * 6.0 / 3.0 / 2.0, 1e-15);
}

}  // namespace
