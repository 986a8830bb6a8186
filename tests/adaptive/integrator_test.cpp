// The integrator reports a setting CVODE refuses instead of integrating on
// without it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adaptive/column_model.h"
#include "adaptive/integrator.h"
#include "cases.h"

namespace slurox::adaptive {
namespace {

struct RefusedSetting {
  const char* name;
  double rtol;
  double atol;
  const char* call;  // the CVODE call the failure names
};

class IntegratorSettings : public ::testing::TestWithParam<RefusedSetting> {};

TEST_P(IntegratorSettings, ARefusedSettingFailsTheStartWithItsCall) {
  const RefusedSetting& setting = GetParam();
  const SoilLaws laws(testing::soft_slurry().material);
  ColumnBoundaries boundaries;
  const std::vector<double> dz(4, 0.05);
  ColumnModel model(laws, boundaries, dz);
  model.set_active(4);
  Integrator integrator(model, setting.rtol, setting.atol, 0.0);
  const std::vector<double> y = {0.0, 5.0, 5.0, 5.0, 5.0, 0.0};
  EXPECT_FALSE(integrator.start(0.0, y));
  EXPECT_NE(integrator.failure().find(setting.call), std::string::npos) << integrator.failure();
  EXPECT_NE(integrator.failure().find("CV_ILL_INPUT"), std::string::npos) << integrator.failure();
}

INSTANTIATE_TEST_SUITE_P(
    Tolerances, IntegratorSettings,
    ::testing::Values(RefusedSetting{"NegativeRelative", -1e-6, 1e-10, "CVodeSStolerances"},
                      RefusedSetting{"NegativeAbsolute", 1e-6, -1e-10, "CVodeSStolerances"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Integrator, SoundSettingsStartAndStep) {
  const SoilLaws laws(testing::soft_slurry().material);
  ColumnBoundaries boundaries;
  const std::vector<double> dz(4, 0.05);
  ColumnModel model(laws, boundaries, dz);
  model.set_active(4);
  Integrator integrator(model, 1e-6, 1e-10, 0.0);
  const std::vector<double> y = {0.0, 5.0, 5.0, 5.0, 5.0, 0.0};
  ASSERT_TRUE(integrator.start(0.0, y)) << integrator.failure();
  EXPECT_NE(integrator.step(1.0), Integrator::Outcome::Failed) << integrator.failure();
  EXPECT_GT(integrator.time(), 0.0);
}

}  // namespace
}  // namespace slurox::adaptive
