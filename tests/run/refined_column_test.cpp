// A column whose base is refined: the steep void-ratio change over the first
// element of an impervious base adds nodes there, the listing leaves them out,
// and the final column appended to "input" joins each listed void ratio with
// the elevation of the same node. A minimum void ratio this close to E0 is
// reached at the base within a few steps, so the run ends by that stop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

TEST(RefinedColumn, ListingAndFinalColumnLeaveOutTheNodesAddedAtTheBase) {
  RunInputs in = slurry_inputs();
  in.ME = 5.0;  // E0 is about 7.92
  set_output_times(in, {10.0, 100.0});
  CaseRun run;
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, SLUROX_STATUS_MINIMUM_VOID_RATIO);
  EXPECT_EQ(result.ending, RunEnding::MinimumVoidRatio);
  ASSERT_GT(result.NNODE, kNodes) << "the base was refined";

  // The last listing: 51 rows, the top node first, the base last.
  const std::size_t column = run.arrays.columns();
  ASSERT_GE(column, 2U);
  const auto& a = run.arrays;
  for (std::size_t r = 1; r <= 51; ++r) {
    EXPECT_EQ(a.RNODE[HostArrays::at(column, r)], static_cast<double>(52 - r));
  }
  EXPECT_EQ(a.RELEV[HostArrays::at(column, 1)], a.RHEIGHT[column - 1]);
  EXPECT_EQ(a.RELEV[HostArrays::at(column, 51)], 0.0);

  // The final column in "input": after the record "NUMBER OF NODE", 51 pairs
  // (void ratio, elevation) that are the rows of that listing, then the final
  // height, which is the top.
  const auto input = run.records("input");
  std::size_t first = 0;
  while (first < input.size() && input[first].find("NUMBER OF NODE") == std::string::npos) ++first;
  ++first;
  ASSERT_LE(first + 53, input.size());
  for (std::size_t r = 1; r <= 51; ++r) {
    const std::string& pair = input[first + r - 1];
    const double void_ratio = field(pair, 1, 24);
    const double elevation = field(pair, 25, 24);
    // 15 digits written; 14 compared, the last one being within the binary
    // rounding of the written text.
    EXPECT_TRUE(written_as(void_ratio, a.RVOID[HostArrays::at(column, r)], 14)) << pair;
    EXPECT_TRUE(written_as(elevation, a.RELEV[HostArrays::at(column, r)], 14)) << pair;
  }
  EXPECT_EQ(input[first + 50], "    5.00000000000000       0.000000000000000E+000")
      << "the base, listed at ME";
  const std::string& final_height = input[first + 51];
  ASSERT_NE(final_height.find("\t\tFINAL HEIGHT OF SOIL"), std::string::npos);
  EXPECT_TRUE(written_as(field(final_height, 1, 10), a.RHEIGHT[column - 1], 5));
}

}  // namespace
}  // namespace slurox::test
