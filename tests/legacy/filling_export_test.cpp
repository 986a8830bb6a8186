// The staged-filling step through the shared library's C interface. The shell
// has no stage count: it takes all 50 entries as stages, the -1.0 entries
// that a run without stages leaves being pauses that ended before it began.

#include "slurox/slurox.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct Column {
  static constexpr int32_t N = 501;
  std::vector<double> ZNODE = std::vector<double>(SLUROX_NODE_CAPACITY, 0.0);
  std::vector<double> ERATIO = std::vector<double>(SLUROX_NODE_CAPACITY, 0.0);
  std::vector<double> DXI = std::vector<double>(SLUROX_NODE_CAPACITY, 0.0);
  double E0 = 3.0, K0 = 2.0, HREF = 4.0, ZBOT = 0.0;

  // A uniform column of height 2 at E0: every element is at E0.
  Column() {
    for (int i = 0; i < N; ++i) {
      ZNODE[static_cast<std::size_t>(i)] = 2.0 * i / (N - 1);
      ERATIO[static_cast<std::size_t>(i)] = 1.0;
    }
    for (int i = 0; i < N - 1; ++i) DXI[static_cast<std::size_t>(i)] = (2.0 / (N - 1)) / HREF;
  }
  void step(std::array<double, 50>& TBFN, std::array<double, 50>& TEFN,
            std::array<double, 50>& FRH, int32_t& flag, int32_t& stage, double& DT,
            double& TIME, double& DTLAST, double DTMAX) {
    const int32_t n = N;
    step_(&n, &flag, TBFN.data(), TEFN.data(), ZNODE.data(), &DT, ERATIO.data(), FRH.data(), &E0,
          &K0, &TIME, &ZBOT, DXI.data(), &stage, &HREF, &DTLAST, &DTMAX);
  }
};

TEST(FillingExport, PassesOverStagesThatEndedBeforeTheRunAndPlacesARise) {
  Column c;
  std::array<double, 50> TBFN, TEFN, FRH;
  TBFN.fill(-1.0);
  TEFN.fill(-1.0);
  FRH.fill(-1.0);
  int32_t flag = 0, stage = 1;
  double DT = 0.2, TIME = 1.2, DTLAST = 0.1;
  const std::vector<double> before = c.ZNODE;
  c.step(TBFN, TEFN, FRH, flag, stage, DT, TIME, DTLAST, 10.0);
  EXPECT_EQ(stage, 51);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DT, 0.2);
  EXPECT_EQ(TIME, 1.2);
  EXPECT_EQ(c.ZNODE, before);

  // A filling stage from 0 to 100 with f HREF / K0 = 1: the step inside it
  // places (DT + DTLAST) / 2 = 0.15 of slurry at E0 on the top.
  TBFN[0] = 0.0;
  TEFN[0] = 100.0;
  FRH[0] = 0.5;  // f HREF / K0 = 0.5 * 4 / 2
  stage = 1;
  c.step(TBFN, TEFN, FRH, flag, stage, DT, TIME, DTLAST, 10.0);
  EXPECT_EQ(stage, 1);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(c.ZNODE[Column::N - 1], 2.0 + 0.15, 1e-12);
  EXPECT_EQ(c.ERATIO[Column::N - 1], 1.0);
}

}  // namespace
