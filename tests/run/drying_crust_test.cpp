// A drying crust on the 10 m slurry's soil, with real crust constants and the
// run's corrected rules: 1 m of slurry (e = 10 (sigma' + 0.5)^-0.2, E0 =
// 11.487, k = 1e-7 e^4, GS = 2.7, GW = 9.81) on an impervious base loses water
// through its top at the evaporation rate VT = 5e-4. Constants that make the
// crust form within the run:
//   shrinkage law of the crust   e = A2 (sigma + Z1)^B2 with A2 = 4, B2 = -0.3;
//   cracking function            ec(sigma) = 1/(a + b sigma)^c + 1/d with
//                                a = b = 1, c = 0.1, d = 0.4, so that the
//                                surface cracks once its void ratio is down
//                                to about 3.5.
// The surface gets there after about 1250; the crack then deepens (by some
// 0.03 in 90, its tip going down some 50 nodes), and the top node, which must
// keep giving up water at VT, reaches the minimum void ratio 0.1 after about
// 1370, which would stop the run: the last output time, 1340, comes before.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

RunInputs drying_slurry() {
  RunInputs in = corrected_slurry_inputs();
  in.H0 = 1.0;
  in.MAXDT = 10.0;
  in.bottom_code = 1;
  dry_at_top(in, 5.0e-4);
  set_output_times(in, {500.0, 1280.0, 1310.0, 1340.0});
  return in;
}

// Every field of a text that is a number is a finite one, and no field is
// one a number did not fit (asterisks) or a non-finite value.
::testing::AssertionResult every_number_finite(const std::string& text) {
  std::istringstream words(text);
  for (std::string w; words >> w;) {
    std::string lower;
    for (const char ch : w) {
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    if (w.find('*') != std::string::npos || lower.find("nan") != std::string::npos ||
        lower.find("inf") != std::string::npos) {
      return ::testing::AssertionFailure() << "field " << w;
    }
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    if (end != w.c_str() && *end == '\0' && !std::isfinite(v)) {
      return ::testing::AssertionFailure() << "field " << w;
    }
  }
  return ::testing::AssertionSuccess();
}

struct CrackRow {
  double time, depth, height, soil, crack;
};

// The data records of "tc.out" (eight fields each: time, crack depth, soil
// height, soil and crack volumes, ...), after its two headings.
std::vector<CrackRow> crack_rows(const std::vector<std::string>& tc) {
  std::vector<CrackRow> rows;
  for (std::size_t i = 2; i < tc.size(); ++i) {
    std::istringstream fields(tc[i]);
    CrackRow r{};
    if (fields >> r.time >> r.depth >> r.height >> r.soil >> r.crack) rows.push_back(r);
  }
  return rows;
}

TEST(DryingCrust, FormsAndDeepensWithItsTipMovingOnlyDownAndEveryRecordFinite) {
  RunInputs in = drying_slurry();
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);

  // The tip, step by step from the console: it appears and only moves down.
  const std::string kTip = " THE CRACK TIP IS AT NODE ";
  std::vector<int> tips;
  for (const std::string& r : records_starting(run.console_records(), kTip)) {
    tips.push_back(std::stoi(r.substr(kTip.size())));
  }
  ASSERT_FALSE(tips.empty()) << "no crust formed";
  for (std::size_t k = 1; k < tips.size(); ++k) {
    ASSERT_LE(tips[k], tips[k - 1]) << "the tip moved up after " << k << " steps with a crack";
  }
  EXPECT_LT(tips.back(), tips.front() - 40);

  // The crack records: in time order, the crack within the column and far
  // deeper at the end than at first (between two moves of the tip the crust
  // shrinks as it dries, so the depth is not monotone to the last digit),
  // the soil and the cracks together filling the height (F10.4).
  const std::vector<CrackRow> rows = crack_rows(run.records("tc.out"));
  ASSERT_GE(rows.size(), 3U);
  EXPECT_GT(rows.front().time, 1000.0) << "the surface cracked before it had dried";
  for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_GE(rows[k].time, rows[k - 1].time);
  for (const CrackRow& r : rows) {
    EXPECT_LE(r.depth, r.height);
    EXPECT_NEAR(r.soil + r.crack, r.height, 2e-4);
  }
  EXPECT_GT(rows.back().depth, rows.front().depth + 0.02);

  for (const char* name : {"tc.out", "ts.out", "vd.out", "input"}) {
    EXPECT_TRUE(every_number_finite(run.file(name))) << name;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(result.NNODE); ++i) {
    ASSERT_TRUE(std::isfinite(result.ZNODE[i]) && std::isfinite(result.ERATIO[i])) << i;
  }
}

}  // namespace
}  // namespace slurox::test
