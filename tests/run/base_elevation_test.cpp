// A continued column whose base lies above the datum, on a drained base, with
// the run's corrected rules: the water over the base is the column's height,
// not the top's elevation, so the same column consolidates the same way at
// any base elevation. (The old rules took the top's elevation for a pervious
// base: with its base at elevation 1 the column below came out not a number.)
//
// The column: three given pairs, 4 m of the slurry's soil (e = 10 (sigma' +
// 0.5)^-0.2, k = 1e-7 e^4, GS = 2.7, GW = 9.81) at void ratios 6, 7 and 8
// from the base up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

struct DrainedBase {
  const char* name;
  std::int32_t bottom_code;
  double HB;
};
void PrintTo(const DrainedBase& c, std::ostream* os) { *os << c.name; }

class BaseElevation : public ::testing::TestWithParam<DrainedBase> {};

TEST_P(BaseElevation, TheSameColumnConsolidatesAlikeAtAnyBaseElevation) {
  const DrainedBase& c = GetParam();
  struct Outcome {
    RunResult result;
    std::vector<double> heights;  // of the nodes above the base
  };
  const auto run_at = [&](double base, CaseRun& run) {
    const double z[3] = {base, base + 2.0, base + 4.0};
    const double e[3] = {6.0, 7.0, 8.0};
    RunInputs in = corrected_slurry_inputs();
    in.MAXDT = 1000.0;
    in.bottom_code = c.bottom_code;
    in.HB = c.HB;
    in.continue_code = 1;
    in.ND = 3;
    in.given_ZNODE = z;
    in.given_ERATIO = e;
    set_output_times(in, {100.0, 1.0e4});
    Outcome out{run.run(in), {}};
    for (std::int32_t i = 0; i < out.result.NNODE; ++i) {
      out.heights.push_back(out.result.ZNODE[static_cast<std::size_t>(i)] - base);
    }
    return out;
  };
  CaseRun on_datum_run, raised_run;
  const Outcome on_datum = run_at(0.0, on_datum_run);
  const Outcome raised = run_at(3.0, raised_run);
  ASSERT_EQ(on_datum.result.status, 0);
  ASSERT_EQ(raised.result.status, 0);
  EXPECT_EQ(raised.result.steps, on_datum.result.steps);
  ASSERT_EQ(raised.heights.size(), on_datum.heights.size());
  // The column has moved (denser than its stresses hold, it swells), and is
  // the same column at both elevations.
  EXPECT_GT(std::fabs(on_datum.heights.back() - 4.0), 4e-3);
  for (std::size_t i = 0; i < on_datum.heights.size(); ++i) {
    ASSERT_NEAR(raised.heights[i], on_datum.heights[i], 1e-9) << "node " << i + 1;
    ASSERT_NEAR(raised.result.ERATIO[i], on_datum.result.ERATIO[i], 1e-9) << "node " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, BaseElevation,
                         ::testing::Values(DrainedBase{"PerviousBase", 3, 0.0},
                                           DrainedBase{"PressureHeadBase", 2, 2.0}),
                         [](const ::testing::TestParamInfo<DrainedBase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace slurox::test
