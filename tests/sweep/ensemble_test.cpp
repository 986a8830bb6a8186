// Ensembles: a case's series are its run's figures at its listed times; the
// bands of one case repeated are that case's curve, and percentiles fall
// between the order statistics; the sensitivities of a known linear model
// are its standardised coefficients, an input without effect near none.

#include "slurox/ensemble.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "../case/slurry_case.h"
#include "slurox/run_options.hpp"

namespace slurox {
namespace {

TEST(Ensemble, ACasesSeriesAreItsRunsFiguresAtItsListedTimes) {
  const Result result = run(test::slurry_case());
  const CaseSeries s = case_series(result);
  ASSERT_EQ(s.time.size(), result.outputs.size());
  ASSERT_GE(s.time.size(), 3u);  // the start, the outputs
  for (std::size_t j = 0; j < s.time.size(); ++j) {
    EXPECT_EQ(s.time[j], result.outputs[j].time);
    EXPECT_EQ(s.height[j], result.outputs[j].elevation.front());
    EXPECT_DOUBLE_EQ(s.settlement[j], s.height.front() - s.height[j]);
    EXPECT_EQ(s.base_excess_pore_pressure[j], result.outputs[j].excess_pore_pressure.back());
    if (j > 0) {
      EXPECT_GE(s.settlement[j], s.settlement[j - 1]);  // a slurry only settles
    }
  }
  EXPECT_EQ(s.settlement.front(), 0.0);
  EXPECT_EQ(s.top_outflow.front(), 0.0);
  // The end is listed: the summary's figures are the last of the series.
  EXPECT_EQ(s.height.back(), result.summary.final_height);
  EXPECT_EQ(s.top_outflow.back(), result.summary.top_outflow);
  EXPECT_EQ(s.bottom_outflow.back(), result.summary.bottom_outflow);
  // Water expelled through an impervious base: none. The top's makes up the settlement.
  EXPECT_EQ(s.bottom_outflow.back(), 0.0);
  EXPECT_NEAR(s.top_outflow.back(), s.settlement.back(), 0.01 * s.settlement.back());
}

TEST(Ensemble, BandsOfOneCaseRepeatedAreItsCurve) {
  const CaseSeries one = case_series(run(test::slurry_case()));
  const std::vector<CaseSeries> cases(7, one);
  const std::vector<double> percentiles{5.0, 50.0, 95.0};
  const std::vector<Band> bands = ensemble_bands(cases, percentiles);
  ASSERT_EQ(bands.size(), kSeriesNames.size() * one.time.size());
  for (std::size_t which = 0; which < kSeriesNames.size(); ++which) {
    for (std::size_t j = 0; j < one.time.size(); ++j) {
      const Band& band = bands[which * one.time.size() + j];
      EXPECT_EQ(band.series, kSeriesNames[which]);
      EXPECT_EQ(band.time, one.time[j]);
      EXPECT_EQ(band.cases, 7u);
      for (const double v : band.values) EXPECT_EQ(v, series_of(one, which)[j]);
    }
  }
}

TEST(Ensemble, PercentilesFallBetweenTheOrderStatistics) {
  std::vector<CaseSeries> cases;
  for (const double h : {3.0, 1.0, 5.0, 2.0, 4.0}) {
    CaseSeries c;
    c.time = {0.0, 10.0};
    c.height = {6.0, h};
    c.settlement = {0.0, 6.0 - h};
    c.top_outflow = c.bottom_outflow = c.base_excess_pore_pressure = {0.0, NAN};
    cases.push_back(c);
  }
  cases.push_back({});  // a refused case: no series
  CaseSeries stopped = cases[0];  // a case that stopped before the second time
  stopped.time.pop_back();
  cases.push_back(stopped);
  const std::vector<Band> bands = ensemble_bands(cases, {0.0, 5.0, 25.0, 50.0, 100.0});
  const Band& height = bands[1];
  EXPECT_EQ(height.series, "height");
  EXPECT_EQ(height.time, 10.0);
  EXPECT_EQ(height.cases, 5u);
  EXPECT_EQ(height.values, (std::vector<double>{1.0, 1.2, 2.0, 3.0, 5.0}));
  EXPECT_EQ(bands[0].cases, 6u);  // every case with a series starts
  // A series no case has a value of: no band value, and no case counted.
  const Band& excess = bands.back();
  EXPECT_EQ(excess.series, "base_excess_pore_pressure");
  EXPECT_EQ(excess.cases, 0u);
  EXPECT_TRUE(std::isnan(excess.values[2]));
  // A case that ended at rest before the time keeps its last values there.
  CaseSeries rested;
  rested.time = {0.0};
  rested.height = {2.5};
  rested.settlement = {0.0};
  rested.top_outflow = rested.bottom_outflow = rested.base_excess_pore_pressure = {0.0};
  rested.at_rest = true;
  cases.push_back(rested);
  const Band with_rested = ensemble_bands(cases, {50.0})[1];
  EXPECT_EQ(with_rested.cases, 6u);
  EXPECT_EQ(with_rested.values, (std::vector<double>{2.75}));
}

TEST(Ensemble, SensitivitiesOfALinearModelAreItsStandardisedCoefficients) {
  // The final height 3a - b of inputs a and b, c having no effect, d fixed.
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const std::size_t n = 400;
  std::vector<std::vector<double>> inputs(4, std::vector<double>(n));
  std::vector<double> final_height(n);
  std::vector<CaseSeries> cases(n);
  for (std::size_t i = 0; i < n; ++i) {
    inputs[0][i] = u(engine);
    inputs[1][i] = u(engine);
    inputs[2][i] = u(engine);
    inputs[3][i] = 2.0;
    final_height[i] = 3.0 * inputs[0][i] - inputs[1][i];
    cases[i].time = {0.0, 1.0};
    cases[i].settlement = {0.0, inputs[1][i]};  // the settlement is b's alone
    cases[i].height = cases[i].top_outflow = cases[i].bottom_outflow =
        cases[i].base_excess_pore_pressure = {0.0, 0.0};
  }
  const auto sd = [n](const std::vector<double>& x) {
    double mean = 0.0, squares = 0.0;
    for (const double v : x) mean += v / static_cast<double>(n);
    for (const double v : x) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(n));
  };
  const std::vector<Sensitivity> found =
      ensemble_sensitivity({"a", "b", "c", "d"}, inputs, final_height, cases);
  // d does not vary: with it the regression is undefined, so leave it out.
  ASSERT_EQ(found.size(), 12u);  // final height and two settlements, four inputs each
  EXPECT_EQ(found[0].output, "final_height");
  EXPECT_FALSE(found[0].time);
  EXPECT_TRUE(std::isnan(found[3].rank_correlation));
  EXPECT_TRUE(std::isnan(found[0].regression));
  inputs.pop_back();
  const std::vector<Sensitivity> s = ensemble_sensitivity({"a", "b", "c"}, inputs, final_height, cases);
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[0].cases, n);
  EXPECT_NEAR(s[0].regression, 3.0 * sd(inputs[0]) / sd(final_height), 1e-9);
  EXPECT_NEAR(s[1].regression, -sd(inputs[1]) / sd(final_height), 1e-9);
  EXPECT_NEAR(s[2].regression, 0.0, 1e-9);
  EXPECT_GT(s[0].rank_correlation, 0.85);
  EXPECT_LT(s[1].rank_correlation, -0.2);
  EXPECT_NEAR(s[2].rank_correlation, 0.0, 0.15);
  // The settlement at time 1 is b itself: rank correlation 1, coefficient 1.
  EXPECT_EQ(s[6].output, "settlement");
  EXPECT_EQ(s[6].time, 1.0);
  EXPECT_NEAR(s[7].rank_correlation, 1.0, 1e-12);
  EXPECT_LE(s[7].rank_correlation, 1.0);  // never beyond it by rounding
  EXPECT_NEAR(s[7].regression, 1.0, 1e-9);
  // At the start nothing has settled: the output does not vary.
  EXPECT_TRUE(std::isnan(s[3].rank_correlation) && std::isnan(s[3].regression));
}

}  // namespace
}  // namespace slurox
