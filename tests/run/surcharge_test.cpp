// A surcharge LT on the drained top, with the run's corrected rules.
//
// Steady state: no water flows, so at the solids depth u below the top the
// effective stress is LT + gamma u (gamma = (GS - 1) GW, the buoyant unit
// weight of the solids) and the height of the column is, in closed form,
//   H = Hs + A1 / (gamma (B1 + 1)) ((gamma Hs + LT + Z1)^(B1 + 1) - (LT + Z1)^(B1 + 1)).
//
// Small strains: a weightless soil (GS = 1) loaded by an LT far below Z1
// consolidates between its two drained faces as Terzaghi's layer does under a
// load put on at once: its degree of consolidation U(Tv) = 1 - sum over m of
// 2/M^2 exp(-M^2 Tv), M = (2m + 1) pi/2, Tv = cv t/(H/2)^2, with
// cv = k (1 + e) / (av GW) and av = -de/dsigma' at the mean stress LT/2.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "common/terzaghi.h"
#include "run_fixture.h"

namespace slurox::test {
namespace {

RunInputs surcharged_slurry(double LT, std::int32_t bottom_code) {
  RunInputs in = corrected_slurry_inputs();
  in.MAXDT = 1.0e5;
  in.LT = LT;
  in.bottom_code = bottom_code;
  return in;
}

double surcharged_height(const RunInputs& in, double Hs) {
  const double gamma = (in.GS - 1.0) * in.GW;
  const double p = in.B1 + 1.0;
  return Hs + in.A1 / (gamma * p) *
                  (std::pow(gamma * Hs + in.LT + in.Z1, p) - std::pow(in.LT + in.Z1, p));
}

struct SurchargeCase {
  const char* name;
  double LT;
  std::int32_t bottom_code;
};
void PrintTo(const SurchargeCase& c, std::ostream* os) { *os << c.name; }

class SurchargedColumn : public ::testing::TestWithParam<SurchargeCase> {};

TEST_P(SurchargedColumn, SteadyHeightIsTheClosedForm) {
  const SurchargeCase& c = GetParam();
  RunInputs in = surcharged_slurry(c.LT, c.bottom_code);
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.ending, RunEnding::NoOutputTime);
  ASSERT_TRUE(result.steady_state_height.has_value());
  const double expected = surcharged_height(in, new_column_solids(in.H0, E0_of(in)));
  EXPECT_NEAR(*result.steady_state_height, expected, 1e-5 * expected);
}

INSTANTIATE_TEST_SUITE_P(Physics, SurchargedColumn,
                         ::testing::Values(SurchargeCase{"ImperviousBase", 10.0, 1},
                                           SurchargeCase{"PerviousBase", 10.0, 3},
                                           SurchargeCase{"HeavyLoadImperviousBase", 200.0, 1},
                                           SurchargeCase{"HeavyLoadPerviousBase", 200.0, 3}),
                         [](const ::testing::TestParamInfo<SurchargeCase>& info) {
                           return std::string(info.param.name);
                         });

// A 1 m layer, E0 = 1 (A1 = Z1 = 1), constant k = 1e-3 (D = 0), GS = 1,
// GW = 10, LT = 1e-3: the void ratio changes by 2e-4, and cv is about 1e-3,
// so Tv = 1 at t = 250. The degree of consolidation is read from the heights
// at the output times: U = (H0 - H) / (H0 - H of the steady column at e(LT)).
TEST(SmallStrainSurcharge, BetweenTwoDrainedFacesFollowsTerzaghi) {
  RunInputs in = slurry_inputs();
  in.A1 = 1.0;
  in.B1 = -0.2;
  in.Z1 = 1.0;
  in.C = 1.0e-3;
  in.D = 0.0;
  in.GS = 1.0;
  in.GW = 10.0;
  in.H0 = 1.0;
  in.LT = 1.0e-3;
  in.bottom_code = 3;
  in.MAXDT = 0.25;
  in.legacy_rules = false;

  const double E0 = 1.0;
  const double av = -in.B1 * in.A1 * std::pow(in.LT / 2.0 + in.Z1, in.B1 - 1.0);
  const double cv = in.C * (1.0 + E0) / (av * in.GW);
  const double drainage = in.H0 / 2.0;
  const std::vector<double> Tv = {0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.8};
  in.NO = static_cast<std::int32_t>(Tv.size());
  for (std::size_t i = 0; i < Tv.size(); ++i) in.OPT[i] = Tv[i] * drainage * drainage / cv;

  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(run.arrays.columns(), Tv.size() + 1);
  const double H0 = run.arrays.RHEIGHT[0];
  const double e_final = in.A1 * std::pow(in.Z1 + in.LT, in.B1);
  const double H_final = H0 * (1.0 + e_final) / (1.0 + E0);
  for (std::size_t i = 0; i < Tv.size(); ++i) {
    const double U = (H0 - run.arrays.RHEIGHT[i + 1]) / (H0 - H_final);
    EXPECT_NEAR(U, terzaghi_degree(Tv[i]), 0.003) << "Tv = " << Tv[i];
  }
}

}  // namespace
}  // namespace slurox::test
