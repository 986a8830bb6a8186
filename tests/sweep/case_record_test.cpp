// A case's record, the line a worker of a cluster sends back: every field
// and every number, infinities and NaN among them, read back as written; a
// line that is not a record, or whose series do not fit their times, is
// refused. A case's profiles lie on the depths from its top to its base.

#include "sweep/case_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "../case/slurry_case.h"
#include "slurox/case.hpp"
#include "slurox/run_options.hpp"

namespace slurox {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same(const std::vector<double>& a, const std::vector<double>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(same_bits(a[i], b[i]) || (std::isnan(a[i]) && std::isnan(b[i])))
        << i << ": " << a[i] << " against " << b[i];
  }
}

TEST(CaseRecord, ARunsRowAndSeriesReadBackBitForBit) {
  const Case c = test::slurry_case();
  CaseSeries series;
  SweepRow row = run_sweep_case(c, sweep_run_options(), nullptr, &series, nullptr, true);
  ASSERT_EQ(row.status, 0);
  // Numbers JSON does not have, and a text it must quote.
  series.base_excess_pore_pressure.front() = std::numeric_limits<double>::quiet_NaN();
  series.settlement.back() = -std::numeric_limits<double>::infinity();
  series.top_outflow.back() = 0.1 + 0.2;  // 17 digits to read back
  row.message = "a \"quoted\" line\nand the next";
  const std::string line = sweeping::case_record(row, &series);
  EXPECT_EQ(line.find('\n'), std::string::npos);  // one line, whatever the text

  SweepRow read;
  CaseSeries read_series;
  ASSERT_TRUE(sweeping::read_case_record(line, read, read_series));
  for (const SummaryField& field : summary_fields()) {
    EXPECT_EQ(field.value(read), field.value(row)) << field.name;
  }
  EXPECT_EQ(read.scheme, row.scheme);
  EXPECT_EQ(read.unwritten, row.unwritten);
  expect_same(read_series.time, series.time);
  for (std::size_t which = 0; which < kSeriesNames.size(); ++which) {
    expect_same(series_of(read_series, which), series_of(series, which));
  }
  for (std::size_t which = 0; which < kProfileNames.size(); ++which) {
    expect_same(profiles_of(read_series, which), profiles_of(series, which));
  }
  EXPECT_EQ(read_series.at_rest, series.at_rest);
}

TEST(CaseRecord, AWorkerGivesTheRowOfTheCaseRunHere) {
  const Case c = test::slurry_case();
  const SweepRow here = run_sweep_case(c, sweep_run_options());
  SweepRow there;
  CaseSeries none;
  ASSERT_TRUE(sweeping::read_case_record(sweeping::run_case_record(case_toml(c), false, false),
                                         there, none));
  for (const SummaryField& field : summary_fields()) {
    EXPECT_EQ(field.value(there), field.value(here)) << field.name;
  }
  EXPECT_TRUE(none.time.empty());
  // A text the reader refuses gives the refused row, with its first problem.
  ASSERT_TRUE(sweeping::read_case_record(
      sweeping::run_case_record("[material]\nA1 = ", true, false), there, none));
  EXPECT_EQ(there.ending, kRefusedEnding);
  EXPECT_EQ(there.status, kRefusedStatus);
  EXPECT_FALSE(there.message.empty());
}

TEST(CaseRecord, ALineThatIsNotOneIsRefused) {
  CaseSeries series;
  series.time = {0.0, 1.0};
  series.height = series.settlement = series.top_outflow = series.bottom_outflow =
      series.base_excess_pore_pressure = {1.0, 2.0};
  const std::string good = sweeping::case_record(refused_row("no"), &series);
  SweepRow row;
  CaseSeries read;
  ASSERT_TRUE(sweeping::read_case_record(good, row, read));
  std::string short_series = good;
  short_series.replace(short_series.find("\"height\":[1.0,2.0]"),
                       std::strlen("\"height\":[1.0,2.0]"), "\"height\":[1.0]");
  std::string short_profiles = good;
  short_profiles.replace(short_profiles.find("\"void_ratio_profiles\":[]"),
                         std::strlen("\"void_ratio_profiles\":[]"),
                         "\"void_ratio_profiles\":[1.0]");
  for (const std::string& bad :
       {std::string(), std::string("row 3"), good.substr(0, good.size() / 2),
        std::string("{\"ending\":\"ended\"}"), short_series, short_profiles}) {
    row.ending = "kept";
    EXPECT_FALSE(sweeping::read_case_record(bad, row, read)) << bad;
    EXPECT_EQ(row.ending, "kept");  // nothing read into it
  }
}

TEST(CaseProfiles, LieFromTheTopToTheBaseOfTheColumnAtEachTime) {
  const Result result = run(test::slurry_case());
  const CaseSeries s = case_series(result, true);
  const std::vector<double> depths = profile_depths();
  ASSERT_EQ(depths.size(), kProfilePoints);
  EXPECT_EQ(depths.front(), 0.0);
  EXPECT_EQ(depths.back(), 1.0);
  ASSERT_EQ(s.void_ratio_profiles.size(), s.time.size() * kProfilePoints);
  for (std::size_t j = 0; j < s.time.size(); ++j) {
    const Profile& p = result.outputs[j];
    const double* e = &s.void_ratio_profiles[j * kProfilePoints];
    // The top and the base are listed nodes: their values as listed.
    EXPECT_EQ(e[0], p.void_ratio.front());
    EXPECT_EQ(e[kProfilePoints - 1], p.void_ratio.back());
    // Within, between the nodes about each depth, linearly.
    const double top = p.elevation.front();
    const double height = top - p.elevation.back();
    for (std::size_t k = 0; k < kProfilePoints; ++k) {
      const double z = top - depths[k] * height;
      std::size_t below = 1;
      while (below + 1 < p.elevation.size() && p.elevation[below] > z) ++below;
      const double z0 = p.elevation[below - 1], z1 = p.elevation[below];
      const double expected =
          p.void_ratio[below - 1] +
          (z0 - z) / (z0 - z1) * (p.void_ratio[below] - p.void_ratio[below - 1]);
      EXPECT_NEAR(e[k], expected, 1e-12 * std::abs(expected)) << j << ", " << k;
    }
    // The excess pore pressure of the listing at the base.
    if (!p.excess_pore_pressure.empty()) {
      EXPECT_EQ(s.excess_pore_pressure_profiles[(j + 1) * kProfilePoints - 1],
                p.excess_pore_pressure.back());
    }
  }
  // Without the request, none.
  EXPECT_TRUE(case_series(result).void_ratio_profiles.empty());
}

}  // namespace
}  // namespace slurox
