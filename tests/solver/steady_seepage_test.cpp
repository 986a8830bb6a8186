// The steady state of the corrected rules against its own equations: every
// node's stress is the one above it plus an element's buoyant weight and
// seepage force, the top node carries the surcharge, and under a pressure head
// the head lost through the column is the head between the top and the base.
// The whole-run tests compare the same steady states with an independent
// integration; here each discrete equation is checked where it stands.
#include "solver/steady_seepage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "material/real_power.h"
#include "material/soil_constants.h"
#include "solver/boundary_conditions.h"

namespace {

namespace mat = slurox::material;
using slurox::solver::BoundaryConditions;
using slurox::kNodeCapacity;
using slurox::solver::SteadyColumn;
using slurox::solver::SteadyFlow;
using slurox::solver::SteadyScratch;
using slurox::solver::WaterTable;

// The slurry: e = 10 (sigma' + 0.5)^-0.2, k = 1e-7 e^4, GS = 2.7, GW = 9.81.
mat::SoilConstants slurry() {
  mat::SoilConstants s;
  s.A1 = 10.0;
  s.B1 = -0.2;
  s.Z1 = 0.5;
  s.C = 1e-7;
  s.D = 4.0;
  s.GS = 2.7;
  s.GW = 9.81;
  s.E0 = s.A1 * mat::real_power(s.Z1, s.B1);
  s.K0 = s.C * mat::real_power(s.E0, s.D);
  return s;
}

struct SteadyCase {
  const char* name;
  std::int32_t bottom_code;
  double LT, VB, HB;
};
void PrintTo(const SteadyCase& c, std::ostream* os) { *os << c.name; }

class SteadySeepageEquations : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SteadySeepageEquations, HoldNodeByNodeAndForTheHeads) {
  const SteadyCase& c = GetParam();
  const mat::SoilConstants soil = slurry();
  const int N = 501;
  const double H = 10.0;  // height at E0
  std::vector<double> ERATIO(kNodeCapacity, 1.0), ZNODE(kNodeCapacity, 0.0);
  for (int i = 0; i < N; ++i) ZNODE[static_cast<std::size_t>(i)] = H * i / (N - 1);
  BoundaryConditions bc;
  bc.top_code = 3;
  bc.bottom_code = c.bottom_code;
  bc.LT = c.LT;
  bc.VB = c.VB;
  bc.HB = c.HB;
  bc.water_table = WaterTable::CurrentTop;
  const SteadyColumn column{N, 0.0, H, std::span<const double>(ERATIO).first(N),
                            std::span<const double>(ZNODE).first(N)};
  std::vector<double> ESS(kNodeCapacity, 0.0), ZSS(kNodeCapacity, 0.0);
  std::int32_t ISTEADY = 0;
  SteadyScratch scratch;
  std::ostringstream vd;
  const SteadyFlow flow =
      slurox::solver::steady_seepage(column, soil, bc, ESS, ZSS, ISTEADY, scratch, vd);
  ASSERT_EQ(ISTEADY, 1);
  if (c.bottom_code == 1) {
    EXPECT_EQ(flow.velocity, -c.VB);
  }

  const auto stress = [&](double e) {
    return std::pow(e / soil.A1, 1.0 / soil.B1) - soil.Z1;
  };
  const double dl = H / (N - 1);
  const double wb = (soil.GS - 1.0) * dl * soil.GW / (1.0 + soil.E0);
  EXPECT_NEAR(ESS[N - 1], soil.A1 * std::pow(soil.Z1 + c.LT, soil.B1), 1e-13 * ESS[N - 1]);
  double head_loss = 0.0;
  for (int i = N - 2; i >= 0; --i) {
    const auto k = static_cast<std::size_t>(i);
    const double em = 0.5 * (ESS[k] + ESS[k + 1]);
    const double kc = soil.C * std::pow(em, soil.D);
    const double seepage = dl * (1.0 + em) * soil.GW * (flow.velocity / kc) / (1.0 + soil.E0);
    const double below = stress(ESS[k]);
    ASSERT_NEAR(below, stress(ESS[k + 1]) + wb + seepage, 1e-9 * below) << "node " << i + 1;
    head_loss += dl * flow.velocity * (1.0 + em) / ((1.0 + soil.E0) * kc);
    ASSERT_NEAR(ZSS[k + 1] - ZSS[k], (1.0 + em) * dl / (1.0 + soil.E0), 1e-12) << i + 1;
  }
  EXPECT_NEAR(flow.head_loss, head_loss, 1e-9 * ZSS[N - 1]);
  if (c.bottom_code == 2) {
    EXPECT_NEAR(ZSS[N - 1] - c.HB, head_loss, 1e-9 * ZSS[N - 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SteadySeepageEquations,
    ::testing::Values(SteadyCase{"NoFlowUnderSurcharge", 3, 20.0, 0.0, 0.0},
                      SteadyCase{"DownwardVelocityUnderSurcharge", 1, 20.0, -1e-6, 0.0},
                      SteadyCase{"UpwardVelocity", 1, 0.0, 1e-4, 0.0},
                      SteadyCase{"DrainingHead", 2, 0.0, 0.0, 4.0},
                      SteadyCase{"RisingHeadUnderSurcharge", 2, 5.0, 0.0, 8.0}),
    [](const ::testing::TestParamInfo<SteadyCase>& info) { return std::string(info.param.name); });

}  // namespace
