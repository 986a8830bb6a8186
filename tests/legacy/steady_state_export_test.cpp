// The steady state through the shared library's C interface: every argument
// reaches the routine, HT comes back rewritten, and a stop ends the process
// with the numerical-failure status.
#include "slurox/slurox.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host_call.h"

namespace {

// A column of 501 nodes at the void ratio E0 (ERATIO = 1), 10 high above
// ZBOT = 2, of a soil e = 6 (sigma' + 0.5)^-0.2, k = 1e-8 e^4, run in a
// directory of its own so that "vd.out" lands there.
class SteadyStateExport : public ::testing::Test {
 protected:
  static constexpr int32_t kN = 501;
  std::vector<double> ESS = std::vector<double>(SLUROX_NODE_CAPACITY, -1.0);
  std::vector<double> ZSS = std::vector<double>(SLUROX_NODE_CAPACITY, -1.0);
  std::vector<double> SIGEFF = std::vector<double>(SLUROX_NODE_CAPACITY, -1.0);
  std::vector<double> ERATIO = std::vector<double>(SLUROX_NODE_CAPACITY, 1.0);
  std::vector<double> DXI = std::vector<double>(SLUROX_NODE_CAPACITY, 1.0 / (kN - 1));
  std::vector<double> ZNODE = std::vector<double>(SLUROX_NODE_CAPACITY, 0.0);
  int32_t top = 3, bottom = 1, NNODE = kN, ISTEADY = 0, desiccation = 0;
  double H0 = 10.0, A1 = 6.0, B1 = -0.2, Z1 = 0.5, C = 1e-8, D = 4.0, GW = 9.81, GS = 2.65;
  double E0 = 0.0, K0 = 0.0, LT = 0.0, VT = 0.0, VB = 0.0, ERROR1 = 1e-4, ZBOT = 2.0;
  double HB = 0.0, HT = 7.0, WADD = 0.0, HMAX = 10.0, ME = 0.0, HREF = 10.0;
  std::filesystem::path previous;
  std::filesystem::path directory;

  void SetUp() override {
    previous = std::filesystem::current_path();
    std::string name = (std::filesystem::temp_directory_path() / "slurox_ssc_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    directory = name;
    std::filesystem::current_path(directory);
    for (int i = 0; i < kN; ++i) ZNODE[i] = ZBOT + HREF * i / (kN - 1);
    for (int i = kN; i < SLUROX_NODE_CAPACITY; ++i) ERATIO[i] = 0.25;
    form_E0_K0();
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  void form_E0_K0() {
    E0 = A1 * std::pow(Z1, B1);
    K0 = C * std::pow(E0, D);
  }
  void call() {
    ssc_(&top, &bottom, ESS.data(), ZSS.data(), ERATIO.data(), DXI.data(), &H0, &A1, &B1, &Z1,
         &C, &D, &NNODE, &GW, ZNODE.data(), &GS, &E0, &LT, &VT, &VB, &ERROR1, &ZBOT, &HB, &HT,
         &K0, &ISTEADY, &WADD, &HMAX, SIGEFF.data(), &desiccation, &ME, &HREF);
  }
};

TEST_F(SteadyStateExport, ForwardsEveryArgument) {
  // GS = 1, LT = 0: the weightless column keeps E0 and is 500 elements of
  // (1/500 in single precision) x HREF high.
  GS = 1.0;
  testing::internal::CaptureStdout();
  call();
  std::cout.flush();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.rfind(" STEADY STATE HEIGHT = ", 0), 0u);
  EXPECT_NE(console.find("12.0000004749745"), std::string::npos);
  EXPECT_EQ(ISTEADY, 1);
  EXPECT_NEAR(ZSS[kN - 1], ZBOT + 1.0000000474974513 * HREF, 1e-12);
  EXPECT_EQ(ESS[0], E0);
  EXPECT_EQ(ESS[kN], E0 * 0.25);
  EXPECT_EQ(SIGEFF[SLUROX_NODE_CAPACITY - 1], 0.0);
  EXPECT_EQ(HT, 7.0);

  // The head path writes HT back: ZBOT + HMAX - HB. With B1 = 0 and D = 0 the
  // void ratio stays A1 = E0 and the column its height.
  B1 = 0.0;
  D = 0.0;
  GS = 2.65;
  form_E0_K0();
  bottom = 2;
  HB = 4.0;
  call();
  EXPECT_EQ(HT, ZBOT + HMAX - HB);
  EXPECT_EQ(ESS[kN - 1], A1);
  EXPECT_NEAR(ZSS[kN - 1], ZBOT + 1.0000000474974513 * HREF, 1e-12);
}

using SteadyStateExportDeathTest = SteadyStateExport;

TEST_F(SteadyStateExportDeathTest, UnstableBaseEndsTheProcessAsANumericalFailure) {
  // GS = 1 and LT = 0: no stress at the base, and HB = H0 + ZBOT leaves no
  // water above it: exactly zero fails the test.
  GS = 1.0;
  HB = H0 + ZBOT;
  // Nothing on standard error: a stop of the run, not an internal failure.
  EXPECT_EXIT(call(), ::testing::ExitedWithCode(SLUROX_STATUS_NUMERICAL_FAILURE), "^$");
}

// The stop's line is the whole console when the process ends: the steady
// height is never written.
TEST_F(SteadyStateExportDeathTest, UnstableBaseWritesItsLineOnTheConsoleFirst) {
  GS = 1.0;
  HB = H0 + ZBOT;
  const slurox::test::ChildEnd end = slurox::test::run_in_child([this] { call(); });
  EXPECT_EQ(end.status, SLUROX_STATUS_NUMERICAL_FAILURE);
  EXPECT_EQ(end.console, " MATERIAL INSTABILITY DUE TO HIGH PRESSURE" + std::string(19, ' ') +
                             "AT BOTTOM\r\n");
  EXPECT_EQ(end.errors, "");
}

}  // namespace
