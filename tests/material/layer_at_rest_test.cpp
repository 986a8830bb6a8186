#include "material/layer_at_rest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "material/log_laws.h"
#include "material/power_laws.h"

namespace {

using slurox::material::bottom_stress_at_rest;
using slurox::material::height_at_rest;

// H = integral of (1 + e(s)) ds / w in closed form: for the power law
// (s + Z)^(B+1) A/(B + 1), for the virgin log line s ln(s/s_ref) - s.
double power_height(double A, double B, double Z, double top, double bottom, double w) {
  return ((bottom - top) +
          A * (std::pow(bottom + Z, B + 1.0) - std::pow(top + Z, B + 1.0)) / (B + 1.0)) /
         w;
}
double log_height(double Cc, double e_ref, double s_ref, double top, double bottom, double w) {
  const auto primitive = [&](double s) {
    return (1.0 + e_ref) * s - Cc / std::numbers::ln10 * (s * std::log(s / s_ref) - s);
  };
  return (primitive(bottom) - primitive(top)) / w;
}

TEST(LayerAtRest, HeightIsTheIntegralOfTheLaw) {
  const slurox::material::PowerCompressibility power(2.2, -0.12, 2.0);
  const auto power_e = [&](double s) { return power.void_ratio(s); };
  const slurox::material::LogCompressibility log(1.0, 0.1, 2.70, 40.0);
  const auto log_e = [&](double s) { return log.void_ratio(s, s); };
  const double w = 1.7 * 9.81;
  // A top free of stress (power) and one under a surcharge (both laws).
  for (const double top : {0.0, 40.0}) {
    const double bottom = top + 60.0;
    EXPECT_NEAR(height_at_rest(power_e, top, bottom, w), power_height(2.2, -0.12, 2.0, top, bottom, w),
                1e-12 * power_height(2.2, -0.12, 2.0, top, bottom, w));
  }
  EXPECT_NEAR(height_at_rest(log_e, 40.0, 440.0, w), log_height(1.0, 2.70, 40.0, 40.0, 440.0, w),
              1e-10 * log_height(1.0, 2.70, 40.0, 40.0, 440.0, w));
  // A log law from a small stress, where e changes fastest.
  EXPECT_NEAR(height_at_rest(log_e, 0.01, 10.0, w), log_height(1.0, 2.70, 40.0, 0.01, 10.0, w),
              1e-9 * log_height(1.0, 2.70, 40.0, 0.01, 10.0, w));
}

TEST(LayerAtRest, BottomStressGivesTheHeight) {
  const slurox::material::LogCompressibility log(1.0, 0.1, 2.70, 40.0);
  const auto log_e = [&](double s) { return log.void_ratio(s, s); };
  const double w = 1.78 * 9.81;
  const double height = 10.0;
  const double bottom = bottom_stress_at_rest(log_e, 40.0, height, w);
  EXPECT_NEAR(log_height(1.0, 2.70, 40.0, 40.0, bottom, w), height, 1e-9 * height);
  // A law whose void ratio reaches zero within the layer gives none.
  const slurox::material::LogCompressibility steep(2.0, 0.1, 0.5, 40.0);
  const auto steep_e = [&](double s) { return steep.void_ratio(s, s); };
  EXPECT_TRUE(std::isnan(bottom_stress_at_rest(steep_e, 40.0, 1000.0, w)));
}

}  // namespace
