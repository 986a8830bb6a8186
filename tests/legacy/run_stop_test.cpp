// The stops of SLUROX as a host meets them: the process ends with the stop's
// status and never returns to the host, leaving its files flushed. Each case
// runs in a child process of its own (host_call.h).

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host_call.h"

namespace slurox::test {
namespace {

using RunStops = ChildProcessTest;

// A pervious base takes at once the void ratio that the whole buoyant weight
// gives it, 5 (16.19 x 1.12 + 0.1)^-0.2 = 2.80, below ME = 3: node 1 stops the
// run in its first step, after the results, the final column and the summary.
TEST_F(RunStops, MinimumVoidRatioEndsTheProcessWithStatus4AfterItsRecords) {
  HostCall host;
  host.bottom_code = 3;
  host.ME = 3.0;
  EXPECT_EQ(status_of(host), SLUROX_STATUS_MINIMUM_VOID_RATIO);

  const std::vector<std::string> console = records("console");
  ASSERT_GE(console.size(), 2U);
  EXPECT_EQ(console[console.size() - 2], "  REACH THE MINIMUM VOID RATIO AT NODE            1");
  EXPECT_EQ(console[console.size() - 1], "  PROGRAM STOPS FOR REACHING MINIMUM VOID RATIO!");

  const std::vector<std::string> input = records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_NE(input.back().find("\t\tSTOPPING TIME"), std::string::npos) << input.back();
  const std::vector<std::string> ts = records("ts.out");
  ASSERT_EQ(ts.size(), 3U + 2U + 1U);
  EXPECT_EQ(ts.back().rfind(" THE TOTAL HEIGHT OF SOIL SOLID IS ", 0), 0U) << ts.back();
  // The listing at the stop holds the base at ME.
  const std::vector<std::string> vd = records("vd.out");
  ASSERT_FALSE(vd.empty());
  EXPECT_EQ(vd.back().substr(0, 4), "   1");
  EXPECT_EQ(vd.back().substr(16, 12), "  0.3000E+01");
  EXPECT_TRUE(exists("heights.out") && exists("voids.out") && exists("tc.out"));
}

// Staged filling under an evaporating top is refused by the dialogue, right
// after the top code's record: the result files are not opened.
TEST_F(RunStops, StagedFillingWithAnEvaporatingTopEndsTheProcessWithStatus2) {
  HostCall host;
  host.staged_filling_code = 1;
  host.top_code = 1;
  EXPECT_EQ(status_of(host), SLUROX_STATUS_REFUSED_INPUT);

  const std::vector<std::string> console = records("console");
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(),
            " EVAPORATION ON TOP BOUNDARY IS NOT ACCEPTABLE IN       STAGE FILLING PROCESS!!");
  const std::vector<std::string> input = records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_EQ(input.back(), " 1\t\tTOP BOUNDARY CONDITION");
  EXPECT_FALSE(exists("vd.out"));
  EXPECT_FALSE(exists("ts.out"));
}

// The desiccation path cannot run on the crust constants a host gives (all
// 0.0): the run is refused once the dialogue has echoed everything.
TEST_F(RunStops, DesiccationIsRefusedAtSetUpWithStatus2) {
  HostCall host;
  host.desiccation_code = 1;
  EXPECT_EQ(status_of(host), SLUROX_STATUS_REFUSED_INPUT);

  const std::vector<std::string> console = records("console");
  ASSERT_FALSE(console.empty());
  EXPECT_NE(console.back().find("DESSICATION"), std::string::npos) << console.back();
  // The line says what is missing: the constants of the crust.
  EXPECT_NE(console.back().find("CRUST CONSTANTS"), std::string::npos) << console.back();
  const std::vector<std::string> input = records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_EQ(input.back(), "  51            NUMBER OF NODE");
  EXPECT_EQ(records("ts.out").size(), exists("ts.out") ? 3U : 0U);
  EXPECT_TRUE(records("vd.out").empty());
  EXPECT_TRUE(records("tc.out").size() <= 2U);
}

// Staged filling on a new column asks for the first stage's layer at once,
// which the system's empty stage table (every entry -1.0, so TBF(1) = TEF(1))
// always does: the set-up stops with the two-part message once the result
// files have their headings, before the column is built.
TEST_F(RunStops, StagedFillingOnANewColumnEndsTheProcessWithStatus2) {
  HostCall host;
  host.staged_filling_code = 1;
  EXPECT_EQ(status_of(host), SLUROX_STATUS_REFUSED_INPUT);

  const std::vector<std::string> console = records("console");
  ASSERT_GE(console.size(), 3U);
  EXPECT_EQ(console.back(), " PLEASE SPECIFY INITIAL HEIGHT INSTEAD OF INSTANEOUS FILLING!");
  EXPECT_EQ(console[console.size() - 3].rfind(" E0 = ", 0), 0U) << console[console.size() - 3];
  EXPECT_EQ(console[console.size() - 2].rfind(" K0 = ", 0), 0U) << console[console.size() - 2];
  const std::vector<std::string> input = records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_EQ(input.back(), "  51            NUMBER OF NODE");
  EXPECT_EQ(records("ts.out").size(), 3U);
  EXPECT_EQ(records("tc.out").size(), 2U);
  EXPECT_TRUE(records("vd.out").empty());
}

// Staged filling on a continued column has no stage to place: the run goes
// to its last output time and returns to the host.
TEST_F(RunStops, NoneForStagedFillingOnAContinuedColumn) {
  HostCall host;
  host.staged_filling_code = 1;
  host.continue_code = 1;
  host.ND = 3;
  const double z[] = {0.0, 0.5, 1.0};
  const double e[] = {7.0, 7.5, 7.9};
  for (std::size_t i = 0; i < 3; ++i) {
    host.ZNODE[i] = z[i];
    host.ERATIO[i] = e[i];
  }
  EXPECT_EQ(status_of(host), kReturned);

  const std::vector<std::string> input = records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_NE(input.back().find("\t\tSTOPPING TIME"), std::string::npos) << input.back();
  const std::vector<std::string> ts = records("ts.out");
  ASSERT_EQ(ts.size(), 3U + 2U + 1U);  // headings, the start and the output time, summary
  EXPECT_EQ(ts[4].substr(0, 11), " 0.1000E+02") << ts[4];
  EXPECT_EQ(ts.back().rfind(" THE TOTAL HEIGHT OF SOIL SOLID IS ", 0), 0U) << ts.back();
}

// A run that ends normally returns to its host.
TEST_F(RunStops, NoneWhenTheRunEndsNormally) {
  HostCall host;
  host.NO = 0;
  EXPECT_EQ(status_of(host), kReturned);
  const std::vector<std::string> input = records("input");
  ASSERT_FALSE(input.empty());
  EXPECT_NE(input.back().find("\t\tSTOPPING TIME"), std::string::npos);
}

}  // namespace
}  // namespace slurox::test
