// The CSV tables built from the result arrays, and the console sink that
// keeps the last lines of a run.

#include "cli/csv_export.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/console_tail.h"

namespace slurox::cli {
namespace {

// Fills output n of the store with rows labelled from `top_label` down to 1.
void fill(ResultArrays arrays, std::size_t n, double time, double height, int top_label) {
  arrays.RTIME[n] = time;
  arrays.RHEIGHT[n] = height;
  for (int r = 0; r < top_label; ++r) {
    const std::size_t at = n * kResultRows + static_cast<std::size_t>(r);
    arrays.RNODE[at] = top_label - r;
    arrays.RELEV[at] = 0.5 * (top_label - r - 1);
    arrays.RVOID[at] = 2.0 + 0.25 * (top_label - r);
  }
}

TEST(CsvExport, TablesHoldTheFilledOutputsOnly) {
  ResultStore results(3);  // room for five outputs
  fill(results.arrays(), 0, 0.0, 1.5, 3);
  fill(results.arrays(), 1, 0.1 + 0.2, 1.25, 2);
  EXPECT_EQ(results.outputs(), 2u);
  EXPECT_EQ(results.rows(0), 3u);
  EXPECT_EQ(results.rows(1), 2u);

  std::ostringstream profiles;
  write_profiles_csv(profiles, results);
  // Numbers keep every digit they need to read back exactly (0.1 + 0.2).
  EXPECT_EQ(profiles.str(),
            "time,node,elevation,void_ratio\n"
            "0,3,1,2.75\n"
            "0,2,0.5,2.5\n"
            "0,1,0,2.25\n"
            "0.30000000000000004,2,0.5,2.5\n"
            "0.30000000000000004,1,0,2.25\n");
  std::ostringstream timeseries;
  write_timeseries_csv(timeseries, results);
  EXPECT_EQ(timeseries.str(), "time,height\n0,1.5\n0.30000000000000004,1.25\n");
  EXPECT_EQ(std::stod("0.30000000000000004"), 0.1 + 0.2);
}

TEST(CsvExport, EveryOutputOfARunFits) {
  // A run with NO output times fills at most NO + 2 outputs of 51 rows.
  ResultStore results(2);
  for (std::size_t n = 0; n < 4; ++n) fill(results.arrays(), n, n, 1.0, kResultRows);
  EXPECT_EQ(results.outputs(), 4u);
  EXPECT_EQ(results.rows(3), static_cast<std::size_t>(kResultRows));
  EXPECT_EQ(results.arrays().RTIME.size(), 4u);
  EXPECT_EQ(ResultStore(0).outputs(), 0u);
}

TEST(ConsoleTail, KeepsTheLastLinesAndPassesEverythingOn) {
  std::ostringstream terminal;
  ConsoleTail tail(terminal.rdbuf(), 2);
  std::ostream console(&tail);
  const std::string text = " ONE\r\n TWO\r\n   \r\n THREE\r\n FOUR";
  console << text;
  console.flush();
  EXPECT_EQ(terminal.str(), text);
  // Blank records are not kept; the unfinished line is.
  EXPECT_EQ(tail.last_lines(), (std::vector<std::string>{" TWO", " THREE", " FOUR"}));

  ConsoleTail quiet(nullptr, 1);
  std::ostream quiet_console(&quiet);
  quiet_console << " A\r\n" << 'B' << "\r\n";
  EXPECT_TRUE(quiet_console.good());
  EXPECT_EQ(quiet.last_lines(), std::vector<std::string>{"B"});
}

}  // namespace
}  // namespace slurox::cli
