// The progress line: the logarithmic measure of the time reached, the line
// as drawn and redrawn in place, and the limit on how often it is drawn.

#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace slurox::cli {
namespace {

TEST(ProgressLine, TimeIsMeasuredOnALogScale) {
  // A run of 999 units of its first step: 1 + 999 = 10^3, three decades.
  struct Case {
    double elapsed, done;
  };
  const Case cases[] = {
      {0.0, 0.0},                        // the start
      {9.0, 1.0 / 3.0},                  // one decade of the three
      {99.0, 2.0 / 3.0},                 // two decades
      {std::sqrt(1000.0) - 1.0, 0.5},    // half of the decades
      {999.0, 1.0},                      // the last output time
      {5000.0, 1.0},                     // never past the end
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(log_progress(c.elapsed, 1.0, 999.0), c.done, 1e-12) << c.elapsed;
  }
  // The scale is the first step: doubling both leaves the measure as it is.
  EXPECT_NEAR(log_progress(18.0, 2.0, 1998.0), 1.0 / 3.0, 1e-12);
  // A run of no length (no output time) is done.
  EXPECT_EQ(log_progress(0.0, 0.0, 0.0), 1.0);
}

// The characters of a line between '[' and ']'.
std::string bar_of(const std::string& line) {
  const std::size_t open = line.find('[');
  const std::size_t close = line.find(']');
  return line.substr(open + 1, close - open - 1);
}

TEST(ProgressLine, ShowsTimeHeightAndStepsWithABar) {
  char buffer[160];
  const std::size_t n = format_progress_line(buffer, 0.5, 31.6, 1000.0, 4.25, 812);
  const std::string line(buffer, n);
  EXPECT_EQ(line, "[############------------]  t = 31.6 of 1000   height 4.25   steps 812");
  // A small buffer cuts the line and still ends it.
  char small[10];
  EXPECT_EQ(format_progress_line(small, 1.0, 1.0, 1.0, 1.0, 1), 9u);
  EXPECT_EQ(std::string(small), "[########");
}

// The lines a stream received: each draw starts with '\r'.
std::vector<std::string> draws(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = text.find('\r'); at != std::string::npos;) {
    const std::size_t next = text.find('\r', at + 1);
    lines.push_back(text.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return lines;
}

TEST(ProgressLine, RedrawsInPlaceAndClearsItself) {
  std::ostringstream out;
  ProgressLine progress(out, 0.0, 999.0, std::chrono::milliseconds(0));
  progress.on_step(1.0, 10.123456, 1);    // the first step sets the scale
  progress.on_step(999.0, 9.5, 1234567);  // a longer line
  progress.on_step(999.0, 9.5, 2);        // a shorter one
  progress.clear();
  const std::vector<std::string> lines = draws(out.str());
  ASSERT_EQ(lines.size(), 5u) << out.str();  // three draws, the blanks, the final '\r'
  // 1 + 1 = 2 units of a run of 10^3: log 2 / log 1000 of the bar, 2 of 24 marks.
  EXPECT_EQ(bar_of(lines[0]), "##----------------------");
  EXPECT_NE(lines[0].find("height 10.12"), std::string::npos) << lines[0];
  EXPECT_EQ(bar_of(lines[1]), std::string(24, '#'));
  EXPECT_NE(lines[1].find("steps 1234567"), std::string::npos) << lines[1];
  // The shorter line covers the tail of the longer one with blanks.
  EXPECT_EQ(lines[2].size(), lines[1].size());
  EXPECT_EQ(lines[2].find_last_not_of(' ') + 1, lines[1].size() - 6);
  EXPECT_EQ(lines[3], std::string(lines[1].size(), ' '));
  EXPECT_EQ(lines[4], "");
  // Nothing drawn: nothing to clear.
  std::ostringstream untouched;
  ProgressLine idle(untouched, 0.0, 10.0);
  idle.clear();
  EXPECT_EQ(untouched.str(), "");
}

TEST(ProgressLine, IsDrawnAtMostOncePerInterval) {
  std::ostringstream out;
  ProgressLine progress(out, 0.0, 100.0, std::chrono::hours(1));
  for (int step = 1; step <= 1000; ++step) progress.on_step(0.1 * step, 1.0, step);
  const std::vector<std::string> lines = draws(out.str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("steps 1"), std::string::npos);
  EXPECT_EQ(lines[0].find("steps 10"), std::string::npos);
}

}  // namespace
}  // namespace slurox::cli
