// The test of progress on sequences of step times: the paces of sound runs
// pass, a run whose steps stay small is caught after about
// ProgressWatch::kStepsPerEFold steps, and one that slows down later within
// a few windows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "adaptive/progress.h"

namespace slurox::adaptive {
namespace {

// The step at which the watch stops a run stepping by next(t) from the
// restart time 1, or -1 when it lets it run `steps` steps.
std::int64_t stopping_step(const std::function<double(double)>& next, std::int64_t steps,
                           ProgressWatch& watch) {
  double t = 1.0;
  watch.restart(t);
  for (std::int64_t n = 1; n <= steps; ++n) {
    t = next(t);
    if (!watch.advancing(t)) return n;
  }
  return -1;
}

struct PaceCase {
  const char* name;
  std::function<double(double)> next;  // the time after a step from t
  std::int64_t least, most;            // the steps at which it stops: -1 for never
};

class ProgressPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(ProgressPace, StopsOnlyARunThatIsNotAdvancing) {
  ProgressWatch watch;
  const std::int64_t n = stopping_step(GetParam().next, 60000, watch);
  if (GetParam().least < 0) {
    EXPECT_EQ(n, -1) << watch.why();
  } else {
    EXPECT_GE(n, GetParam().least);
    EXPECT_LE(n, GetParam().most);
    EXPECT_NE(watch.why().find("not advancing"), std::string::npos) << watch.why();
  }
}

constexpr double kS = ProgressWatch::kStepsPerEFold;
constexpr std::int64_t kW = ProgressWatch::kWindow;

INSTANTIATE_TEST_SUITE_P(
    EachPace, ProgressPace,
    ::testing::Values(
        // A step growing with the time since the restart: e in 100 steps (an ordinary
        // run) and in 3000 (slower than the slowest sound stretch seen, 2000).
        PaceCase{"ordinary", [](double t) { return (t - 1.0) * 1.01 + 1e-6 + 1.0; }, -1, -1},
        PaceCase{"slowest_sound", [](double t) { return 1.0 + (t - 1.0) * (1.0 + 1.0 / 3000.0) + 1e-9; },
                 -1, -1},
        // A step that stays at its size from the restart on: t - 1 = n h, caught when
        // ln(n / (n - W)) falls below W / S, at n of about S + W / 2.
        PaceCase{"small_from_the_start", [](double t) { return t + 1e-4; },
                 static_cast<std::int64_t>(0.95 * kS), static_cast<std::int64_t>(kS + kW)},
        // A sound run to t - 1 = 100 (e in 100 steps), then steps of 1e-3: caught once a
        // window of them has passed.
        PaceCase{"slowing_down",
                 [](double t) { return t - 1.0 < 100.0 ? 1.0 + ((t - 1.0) * 1.01 + 1e-6) : t + 1e-3; },
                 kW, 3 * kW},
        // A time that no longer moves.
        PaceCase{"standing_still", [](double t) { return t; }, kW + 1, kW + 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A restart begins the measure anew: the steps before it do not count, and
// the time is that since the restart.
TEST(ProgressWatch, ARestartBeginsTheMeasureAnew) {
  ProgressWatch watch;
  watch.restart(0.0);
  double t = 0.0;
  for (std::int64_t n = 0; n < static_cast<std::int64_t>(0.9 * kS); ++n) {
    t += 1e-3;
    ASSERT_TRUE(watch.advancing(t)) << n;
  }
  // Restarted at t, the same steps are a fresh start: their pace is that of a
  // start, e in one step at first.
  watch.restart(t);
  for (std::int64_t n = 0; n < static_cast<std::int64_t>(0.9 * kS); ++n) {
    t += 1e-3;
    ASSERT_TRUE(watch.advancing(t)) << n;
  }
}

}  // namespace
}  // namespace slurox::adaptive
