/*
 * Checks the text conpro writes for a listed column: void ratio and elevation pairs from the top
 * node down, then a height record and a time record. The test fills both profiles by formula, runs
 * conpro into a string stream, splits the text at CR LF and reads the numbers back from their
 * fixed columns.
 */
#include "output/conpro.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/one_based.h"

namespace {

using slurox::kNodeCapacity;

std::vector<std::string> records(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "record without CR LF";
    // Without this break, npos + 2 would wrap round to 1 and the loop would scan the text again;
    // an unterminated tail is reported and left out of the result.
    if (end == std::string::npos) break;
    result.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return result;
}

struct ConproCase {
  std::int32_t NLIST;
  // (NLIST - 1) / 10 + 1 in whole numbers: 21 lists nodes 21, 11 and 1, while 5 lists node 5
  // alone.
  std::size_t pairs;
  std::string final_height;  // G10.5 of the elevation of node NLIST
};

// Elevations (i - 1) / 8 and void ratios i / 4: binary fractions that the
// free-form reals carry exactly. Stopping time 0.5 x 10 / 0.5 = 10.
TEST(Conpro, PairsFromTheTopDownThenFinalHeightAndStoppingTime) {
  std::vector<double> ZLIST(kNodeCapacity), EVOID(kNodeCapacity);
  for (int i = 1; i <= 501; ++i) {
    ZLIST[static_cast<std::size_t>(i - 1)] = (i - 1) / 8.0;
    EVOID[static_cast<std::size_t>(i - 1)] = i / 4.0;
  }
  const ConproCase cases[] = {
      {501, 51, " 62.500    "},
      {21, 3, " 2.5000    "},
      {5, 1, " .50000    "},
  };
  for (const auto& c : cases) {
    std::ostringstream input;
    slurox::output::conpro(input, ZLIST, EVOID, 0.5, 0.5, c.NLIST, 10.0);
    const auto r = records(input.str());
    ASSERT_EQ(r.size(), c.pairs + 2) << c.NLIST;
    for (std::size_t k = 0; k < c.pairs; ++k) {
      const int node = c.NLIST - 10 * static_cast<int>(k);
      ASSERT_EQ(r[k].size(), 1u + 24u + 24u) << r[k];
      EXPECT_EQ(r[k][0], ' ');
      EXPECT_EQ(std::stod(r[k].substr(1, 24)), node / 4.0) << r[k];
      EXPECT_EQ(std::stod(r[k].substr(25, 24)), (node - 1) / 8.0) << r[k];
    }
    EXPECT_EQ(r[c.pairs], c.final_height + "\t\tFINAL HEIGHT OF SOIL");
    EXPECT_EQ(r[c.pairs + 1], " 10.000    \t\tSTOPPING TIME");
    if (c.NLIST == 501) {
      // Node 501 in full: e = 125.25 and z = 62.5 as two 24-column reals.
      EXPECT_EQ(r[0], "    125.250000000000        62.5000000000000     ");
      EXPECT_EQ(r[50].substr(0, 25), "   0.250000000000000     ");  // node 1 last
    }
  }
}

}  // namespace
