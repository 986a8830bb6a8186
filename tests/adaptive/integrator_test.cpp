// The integrator reports a setting CVODE refuses instead of integrating on
// without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// Cells growing from nothing keep a Jacobian over several steps, and form a
// new one at the first step that starts after they have thickened by more
// than 5 % since the last (the last formed at the end of the step that formed
// it: no step of this stage is taken again). The stage's height is that of
// the same stage at a tight tolerance.
TEST(Integrator, GrowingCellsRenewTheirJacobianAsTheyThicken) {
  const SoilLaws laws(testing::soft_slurry().material);
  const double E0 = testing::E0_of(testing::soft_slurry().material);
  const std::vector<double> dz(40, 0.05);
  struct Stage {
    double height = 0.0;
    std::int64_t steps = 0, jacobians = 0;
    double most_growth_on_one_jacobian = 0.0;  // start of a step over the last Jacobian's
  };
  const auto grow = [&](double rtol) {
    ColumnModel model(laws, ColumnBoundaries{}, dz);
    model.set_active(40);
    constexpr double kStart = 1.0, kFull = 200.0;
    model.start_growth(40, 0.0, kFull, E0, kStart);
    std::vector<double> y(static_cast<std::size_t>(model.size()), 0.0);
    for (std::size_t i = 1; i <= 40; ++i) y[i] = model.growth_fraction() * E0;
    Integrator integrator(model, rtol, 1e-12, 0.0);
    EXPECT_TRUE(integrator.start(kStart, y)) << integrator.failure();
    Stage stage;
    double jacobian_fraction = 0.0;
    Integrator::Outcome outcome = Integrator::Outcome::Step;
    while (outcome == Integrator::Outcome::Step && stage.steps < 100000) {
      const double start_fraction = model.growth_fraction();
      const std::int64_t before = integrator.jacobian_evaluations();
      outcome = integrator.step(kFull);
      ++stage.steps;
      if (integrator.jacobian_evaluations() > before) {
        jacobian_fraction = model.growth_fraction();
      } else {
        stage.most_growth_on_one_jacobian =
            std::max(stage.most_growth_on_one_jacobian, start_fraction / jacobian_fraction);
      }
    }
    EXPECT_EQ(outcome, Integrator::Outcome::ReachedStop) << integrator.failure();
    stage.jacobians = integrator.jacobian_evaluations();
    stage.height = model.height(integrator.state());
    return stage;
  };
  const Stage stage = grow(1e-6);
  EXPECT_LT(stage.jacobians, stage.steps / 2) << stage.steps << " steps";
  EXPECT_GT(stage.most_growth_on_one_jacobian, 1.0);
  EXPECT_LE(stage.most_growth_on_one_jacobian, 1.05);
  const Stage tight = grow(1e-10);
  EXPECT_NEAR(stage.height, tight.height, 1e-6 * tight.height);
}

}  // namespace
}  // namespace slurox::adaptive
