#include "run/postpro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "material/constitutive.h"

namespace {

namespace out = slurox::run_control;
namespace mat = slurox::material;
using slurox::kNodeCapacity;

constexpr double kSentinel = -7.0;

// A soil whose figures print exactly: E0 = 5 x 1^-0.2 = 5, K0 = 0.1 x 5^1 = 0.5.
// HREF = 10, so a normalised time TIME is the real time 20 x TIME.
constexpr mat::SoilConstants kSoil{.A1 = 5.0, .B1 = -0.2, .Z1 = 1.0, .C = 0.1, .D = 1.0,
                                   .GS = 2.5, .GW = 10.0, .E0 = 5.0, .K0 = 0.5};
constexpr double kHREF = 10.0;
constexpr double kTSTART = 0.25;  // real time 5

// One column, the listing's storage, its three sinks and the host's arrays
// for `columns` output columns, all ready for one or more calls.
struct Listing {
  std::vector<double> ERATIO = std::vector<double>(kNodeCapacity, 1.0);
  std::vector<double> ZNODE = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> DXI = std::vector<double>(kNodeCapacity, 0.002);
  std::vector<double> ESS = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> ZSS = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> ECRUST = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> EVOID = std::vector<double>(kNodeCapacity, 0.0);
  std::vector<double> RNODE, RELEV, RVOID, RTIME, RHEIGHT;
  out::PostproInput in;
  out::PostproStorage storage;
  std::ostringstream console, vd, ts;
  std::int32_t NLIST = -1;

  // Elevations (i - 1) / 50, steady state at half the height and E0 / 2.
  explicit Listing(int nnode, int columns = 2)
      : RNODE(static_cast<std::size_t>(51 * columns), kSentinel),
        RELEV(RNODE),
        RVOID(RNODE),
        RTIME(static_cast<std::size_t>(columns), kSentinel),
        RHEIGHT(RTIME) {
    for (int i = 1; i <= nnode; ++i) {
      Z(i) = (i - 1) / 50.0;
      ZSS[i - 1] = Z(i) / 2.0;
      ESS[i - 1] = 2.0;
    }
    in.ERATIO = ERATIO;
    in.ZNODE = ZNODE;
    in.DXI = DXI;
    in.ESS = ESS;
    in.ZSS = ZSS;
    in.ECRUST = ECRUST;
    in.NNODE = nnode;
    in.HREF = kHREF;
    in.TSTART = kTSTART;
    in.desiccation_code = 2;
    in.ME = 0.1;
    in.ICRACKPREV = nnode + 1;
  }

  double& Z(int node) { return ZNODE[static_cast<std::size_t>(node - 1)]; }
  double& eps(int node) { return ERATIO[static_cast<std::size_t>(node - 1)]; }
  double e(int node) const { return EVOID[static_cast<std::size_t>(node - 1)]; }

  void run(double TIME) {
    in.TIME = TIME;
    out::postpro(storage, {console, vd, ts}, kSoil, in, EVOID, NLIST,
                 {RNODE, RELEV, RVOID, RTIME, RHEIGHT});
  }

  // Entry (row r, column n) of a host matrix, both counted from 1.
  static double at(const std::vector<double>& m, int r, int n) {
    return m[static_cast<std::size_t>((n - 1) * 51 + r - 1)];
  }
};

// The records of a sink; every record must end with CR LF.
std::vector<std::string> records(const std::ostringstream& sink) {
  const std::string text = sink.str();
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "record without CR LF: " << text.substr(start);
    if (end == std::string::npos) break;
    result.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return result;
}

// The k-th E12.4 field (from 0) of a listing row, after its I4 label.
std::string field(const std::string& row, int k) {
  return row.substr(static_cast<std::size_t>(4 + 12 * k), 12);
}
double value(const std::string& row, int k) { return std::stod(field(row, k)); }

const std::string kTimeFive = "TIME =       5.000    ";   // G15.4 of 5.0
const std::string kTimeTen = "TIME =       10.00    ";    // G15.4 of 10.0

TEST(PostproInitialListing, HeadingsRowsPressuresAndFirstColumn) {
  Listing l(501);
  l.in.HT = 12.0;  // two units of water above the top at 10
  l.run(kTSTART);

  EXPECT_EQ(l.NLIST, 501);
  const auto vd = records(l.vd);
  ASSERT_EQ(vd.size(), 1u + 3u + 51u);
  EXPECT_EQ(vd[0], kTimeFive);
  EXPECT_EQ(vd[1], "                  INITIAL STATE                         STEADY STATE");
  EXPECT_EQ(vd[2], "                      VOID       SOLID      WATER                    VOID");
  EXPECT_EQ(vd[3],
            " -NODE--ELEVATION-   -RATIO-   -CONTENT-  -PRESSURE-  -ELEVATION-   -RATIO-");
  // Top node: elevation 10, e = E0 = 5, solid content 2.5 / 7.5, pressure of
  // the water standing 2 above it, steady state 5 and 2.
  EXPECT_EQ(vd[4],
            "  51  0.1000E+02  0.5000E+01  0.3333E+00  0.2000E+02  0.5000E+01  0.2000E+01");
  for (int r = 1; r <= 51; ++r) {
    const std::string& row = vd[static_cast<std::size_t>(3 + r)];
    const int node = 501 - 10 * (r - 1);
    ASSERT_EQ(row.size(), 4u + 6u * 12u) << row;
    EXPECT_EQ(std::stoi(row.substr(0, 4)), 52 - r) << row;
    EXPECT_NEAR(value(row, 0), l.Z(node), 5e-4 * (l.Z(node) + 1.0)) << row;
    EXPECT_NEAR(value(row, 4), l.Z(node) / 2.0, 5e-4 * (l.Z(node) + 1.0)) << row;
    EXPECT_EQ(Listing::at(l.RNODE, r, 1), 52 - r);
    EXPECT_EQ(Listing::at(l.RELEV, r, 1), l.Z(node));
    EXPECT_EQ(Listing::at(l.RVOID, r, 1), 5.0);
  }
  EXPECT_EQ(l.RTIME[0], 5.0);
  EXPECT_EQ(l.RHEIGHT[0], 10.0);
  EXPECT_EQ(l.storage.counters.KOUT, 2);

  // A slurry at E0 carries no effective stress: the pore pressure is the total
  // stress, the water above the top plus the saturated soil above the node.
  for (int i = 1; i <= 501; i += 25) {
    const double total = (12.0 - 10.0) * 10.0 + (10.0 - l.Z(i)) * 10.0 * (2.5 + 5.0) / 6.0;
    EXPECT_NEAR(l.storage.PWATER[static_cast<std::size_t>(i - 1)], total, 1e-10 * (total + 1.0))
        << "node " << i;
  }
  EXPECT_EQ(l.console.str(), kTimeFive + "\r\n   \r\n");
}

struct DifferenceCase {
  const char* name;
  std::int32_t ISTEADY;
  double TIME;
  bool difference_line;
};

TEST(PostproConsole, DifferenceLineOnlyInOrdinaryListingWithSteadyState) {
  const std::string difference =
      "THE DIFFERENCE OF FINAL SAMPLE HEIGHT BETWEEN THE          STEADY STATE AND CURRENT "
      "STATE IS     25.00 %\r\n -FINAL STEADY STATE INFORMATION IS AVAILABLE-\r\n";
  const DifferenceCase cases[] = {
      {"steady state, ordinary listing", 1, 0.5, true},
      {"no steady state", 0, 0.5, false},
      {"flag other than 1", 2, 0.5, false},
      {"steady state, starting time", 1, kTSTART, false},
  };
  for (const auto& c : cases) {
    Listing l(11);  // top at 0.2
    l.ZSS[10] = 0.16;  // (0.2 - 0.16) / 0.16 = 25 %
    l.in.ISTEADY = c.ISTEADY;
    l.run(c.TIME);
    const std::string time = c.TIME == kTSTART ? kTimeFive : kTimeTen;
    EXPECT_EQ(l.console.str(), (c.difference_line ? difference : "") + time + "\r\n   \r\n")
        << c.name;
    const auto vd = records(l.vd);
    ASSERT_GE(vd.size(), 3u) << c.name;
    EXPECT_EQ(vd[0], time) << c.name;
    if (c.TIME != kTSTART) {
      EXPECT_EQ(vd[1], "                     VOID        SOLID      WATER        ALPHA");
      EXPECT_EQ(vd[2], " -NODE--ELEVATION-  -RATIO-    -CONTENT-  -PRESSURE-    -VALUES-");
      ASSERT_EQ(vd.size(), 5u);
      EXPECT_EQ(vd[3].size(), 4u + 5u * 12u) << vd[3];
      EXPECT_EQ(vd[3].substr(0, 4), "   2");
      EXPECT_EQ(vd[4].substr(0, 4), "   1");
    }
  }
}

struct RefinementCase {
  const char* name;
  std::int32_t NADDBOT;  // 0: no bottom refinement
  std::int32_t NADDTOP;  // 0: no top refinement
};

// A column of N nodes at elevations 1..N with void ratios 5 i / 1000, every
// node telling itself apart, and the refinement of the case.
void refined_column(Listing& l, const RefinementCase& c, int N) {
  for (int i = 1; i <= N; ++i) {
    l.Z(i) = i;
    l.eps(i) = i / 1000.0;
  }
  l.in.IBOTREF = c.NADDBOT > 0 ? 1 : 0;
  l.in.ITOPREF = c.NADDTOP > 0 ? 1 : 0;
  l.in.NADDBOT = c.NADDBOT;
  l.in.NADDTOP = c.NADDTOP;
  l.in.ME = 0.0;
}

// The listing drops the inserted nodes: those just above the bottom node and
// those just below the top node; every listed quantity moves with its node.
TEST(PostproListedColumn, RefinedNodesAreLeftOut) {
  const RefinementCase cases[] = {
      {"three at the bottom", 3, 0},
      {"two at the top", 0, 2},
      {"both", 3, 2},
  };
  for (const auto& c : cases) {
    const int N = 501 + c.NADDBOT + c.NADDTOP;
    std::vector<int> kept{1};
    for (int i = c.NADDBOT + 2; i <= N - c.NADDTOP - 1; ++i) kept.push_back(i);
    kept.push_back(N);
    ASSERT_EQ(kept.size(), 501u);

    // The pore pressures of the same column listed without refinement.
    Listing whole(N);
    refined_column(whole, {"", 0, 0}, N);
    whole.run(0.5);

    Listing l(N);
    refined_column(l, c, N);
    // Host column 1 from the initial listing, column 2 from an ordinary one.
    for (int column : {1, 2}) {
      l.run(column == 1 ? kTSTART : 0.5);
      EXPECT_EQ(l.NLIST, 501) << c.name;
      for (int k = 1; k <= 501; ++k) {
        const auto node = static_cast<std::size_t>(kept[static_cast<std::size_t>(k - 1)]);
        const auto listed = static_cast<std::size_t>(k - 1);
        ASSERT_EQ(l.storage.ZLIST[listed], node) << c.name << " k=" << k;
        ASSERT_EQ(l.EVOID[listed], 5.0 * (node / 1000.0)) << c.name << " k=" << k;
        ASSERT_EQ(l.storage.PWATER[listed], whole.storage.PWATER[node - 1]) << c.name;
      }
      if (c.NADDBOT == 3) {
        EXPECT_EQ(l.storage.ZLIST[1], 5.0) << "listing node 2 is old node 5";
      }
      for (int r = 1; r <= 51; ++r) {
        const int node = kept[static_cast<std::size_t>(501 - 10 * (r - 1) - 1)];
        EXPECT_EQ(Listing::at(l.RELEV, r, column), node) << c.name << " row " << r;
        EXPECT_EQ(Listing::at(l.RVOID, r, column), 5.0 * (node / 1000.0)) << c.name;
      }
    }
    EXPECT_EQ(Listing::at(l.RELEV, 1, 2), N) << "the top node is kept";
    EXPECT_EQ(l.RHEIGHT[1], N) << "the height is the full column's";

    // A geometry factor kept from the last call (no crack, no crust) moves too.
    Listing kept_alpha(N);
    refined_column(kept_alpha, c, N);
    kept_alpha.in.desiccation_code = 3;
    kept_alpha.in.ICRACKPREV = 1;
    for (int i = 1; i <= N; ++i) kept_alpha.storage.ALPHAN[static_cast<std::size_t>(i - 1)] = i;
    kept_alpha.run(0.5);
    for (int k = 1; k <= 501; ++k) {
      ASSERT_EQ(kept_alpha.storage.ALPHAN[static_cast<std::size_t>(k - 1)],
                kept[static_cast<std::size_t>(k - 1)])
          << c.name << " k=" << k;
    }
  }
}

struct ClampCase {
  const char* name;
  double TIME;
  double listed_bottom;  // void ratio listed and stored for the bottom node
};

TEST(PostproListing, VoidRatioAtMinimumOnlyInOrdinaryListing) {
  const ClampCase cases[] = {
      {"ordinary listing raises it to ME", 0.5, 1.0},
      {"initial listing shows it as computed", kTSTART, 0.5},
  };
  for (const auto& c : cases) {
    Listing l(11);
    l.in.ME = 1.0;
    l.in.desiccation_code = 3;
    l.eps(1) = 0.1;  // e = 0.5, below ME
    l.eps(5) = 0.1;  // not a listed node
    l.storage.counters.KOUT = 1;
    l.run(c.TIME);
    const auto vd = records(l.vd);
    const std::string& bottom = vd.back();
    EXPECT_EQ(bottom.substr(0, 4), "   1") << c.name;
    EXPECT_EQ(value(bottom, 1), c.listed_bottom) << c.name;
    // The solid content always shows the computed void ratio.
    EXPECT_EQ(field(bottom, 2), "  0.8333E+00") << c.name;  // 2.5 / (2.5 + 0.5)
    EXPECT_EQ(l.storage.SOLIDC[0], 2.5 / (2.5 + 0.5)) << c.name;
    EXPECT_EQ(l.e(1), c.listed_bottom) << "the run's EVOID: " << c.name;
    EXPECT_EQ(Listing::at(l.RVOID, 2, 1), c.listed_bottom) << c.name;
    EXPECT_EQ(l.e(5), 0.5) << "unlisted nodes keep their value: " << c.name;
    EXPECT_EQ(value(vd[vd.size() - 2], 1), 5.0) << c.name;
  }
}

struct TopPressureCase {
  const char* name;
  std::int32_t desiccation_code;
  double HT;
  double top_pressure;
};

TEST(PostproPorePressure, TopNodeCarriesTheWaterAboveIt) {
  const TopPressureCase cases[] = {
      {"water 2 above the top", 2, 12.0, 20.0},
      {"water level below the top", 2, 3.0, 0.0},
      {"water level at the top", 2, 10.0, 0.0},
      {"desiccation code 1 computes none", 1, 12.0, 0.0},
      {"other codes compute none", 3, 12.0, 0.0},
  };
  for (const auto& c : cases) {
    Listing l(501);
    for (int i = 1; i <= 501; ++i) l.eps(i) = 1.0 - 0.5 * l.Z(i) / 10.0;  // not uniform
    l.in.desiccation_code = c.desiccation_code;
    l.in.HT = c.HT;
    l.run(0.5);
    EXPECT_EQ(l.storage.PWATER[500], c.top_pressure) << c.name;
    EXPECT_EQ(l.storage.HTOP, c.HT > 10.0 ? c.HT : 10.0) << c.name;
    if (c.desiccation_code != 2) {
      for (int i = 0; i < 501; ++i) ASSERT_EQ(l.storage.PWATER[static_cast<std::size_t>(i)], 0.0);
    } else {
      EXPECT_GT(l.storage.PWATER[0], l.storage.PWATER[250]) << c.name;
    }
  }
}

// The crust geometry factor: 1.0 below the crack tip; from the crust void
// ratio (at most 1.0) above it with code 1; kept from the last call otherwise.
TEST(PostproGeometryFactor, BranchesOfTheDesiccationCode) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::int32_t code : {1, 2, 3}) {
    Listing l(11);
    l.in.desiccation_code = code;
    l.in.ICRACKPREV = 6;
    std::fill(l.storage.ALPHAN.begin(), l.storage.ALPHAN.end(), 0.7);
    // The factor (1 + e) / (e / 3 + 1 + 2 ec / 3) is below 1 when ec > e.
    l.eps(5) = 0.1;  // e = 0.5, below the crack tip
    l.ECRUST[4] = 0.8;
    l.eps(7) = 0.1;
    l.ECRUST[6] = 0.8;
    l.eps(8) = 2.0;  // e = 10 above ec = 0
    l.ECRUST[9] = nan;
    l.run(0.5);
    for (int i = 1; i <= 11; ++i) {
      const double alpha = l.storage.ALPHAN[static_cast<std::size_t>(i - 1)];
      double expected = 0.7;
      if (code == 2 || i < 6) {
        expected = 1.0;
      } else if (code == 1) {
        const double a = mat::al(l.eps(i), l.ECRUST[static_cast<std::size_t>(i - 1)], 5.0);
        expected = a <= 1.0 ? a : 1.0;
      }
      EXPECT_EQ(alpha, expected) << "code " << code << " node " << i;
    }
    if (code == 1) {
      EXPECT_LT(l.storage.ALPHAN[6], 1.0);
      EXPECT_EQ(l.storage.ALPHAN[7], 1.0);
      EXPECT_EQ(l.storage.ALPHAN[9], 1.0);
    }
  }
}

TEST(PostproTimeSeries, RowWithDryDensityOfASmallColumn) {
  Listing l(3);
  l.Z(1) = 1.0, l.Z(2) = 2.0, l.Z(3) = 4.0;
  l.eps(1) = 1.0, l.eps(2) = 0.6, l.eps(3) = 0.2;
  l.in.desiccation_code = 3;
  l.in.QTOP = 0.25;
  l.in.QBOT = 0.125;
  l.run(0.5);
  // Element mean void ratios 4 and 2: (1 x 25 / 5 + 2 x 25 / 3) over the top
  // elevation 4, 65 / 12.
  EXPECT_NEAR(l.storage.DRYDEN, 65.0 / 12.0, 1e-13);
  const auto ts = records(l.ts);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0].substr(0, 55), " 0.1000E+02 0.4000E+01 0.5417E+01 0.2500E+00 0.1250E+00");
  ASSERT_EQ(ts[0].size(), 66u);
  EXPECT_EQ(std::stod(ts[0].substr(55)), 0.0);  // no crust
  EXPECT_EQ(l.NLIST, 3);
  EXPECT_EQ(records(l.vd).size(), 4u) << "one listed node";
}

TEST(PostproHostArrays, ColumnsRestartAtTheStartAndStayInTheirExtents) {
  Listing l(21, 3);  // NO = 1: three columns
  l.run(kTSTART);
  l.run(0.5);
  l.run(0.75);
  l.run(1.0);  // a fourth column lies beyond the host's storage
  const double times[] = {5.0, 10.0, 15.0};
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(l.RTIME[static_cast<std::size_t>(n - 1)], times[n - 1]);
    EXPECT_EQ(l.RHEIGHT[static_cast<std::size_t>(n - 1)], 0.4);
    for (int r = 1; r <= 51; ++r) {
      const int node = 21 - 10 * (r - 1);
      const bool listed = r <= 3;
      EXPECT_EQ(Listing::at(l.RNODE, r, n), listed ? 4 - r : kSentinel) << n << "," << r;
      EXPECT_EQ(Listing::at(l.RELEV, r, n), listed ? l.Z(node) : kSentinel) << n << "," << r;
      EXPECT_EQ(Listing::at(l.RVOID, r, n), listed ? 5.0 : kSentinel) << n << "," << r;
    }
  }
  EXPECT_EQ(l.storage.counters.KOUT, 5);
  EXPECT_EQ(records(l.ts).size(), 4u) << "every call writes its row";

  // A new run starts the columns again at 1.
  for (int i = 1; i <= 21; ++i) l.Z(i) += 1.0;
  l.run(kTSTART);
  EXPECT_EQ(Listing::at(l.RELEV, 1, 1), l.Z(21));
  EXPECT_EQ(l.RHEIGHT[0], l.Z(21));
  EXPECT_EQ(l.RHEIGHT[1], 0.4);
  EXPECT_EQ(l.storage.counters.KOUT, 2);
}

TEST(PostproListing, LabelsCountTensFromTheBottomNode) {
  Listing l(20);  // listed nodes 20 and 10
  l.run(kTSTART);
  const auto vd = records(l.vd);
  ASSERT_EQ(vd.size(), 6u);
  EXPECT_EQ(vd[4].substr(0, 4), "   2");
  EXPECT_EQ(vd[5].substr(0, 4), "   1");
  EXPECT_EQ(Listing::at(l.RNODE, 1, 1), 2.0);
  EXPECT_EQ(Listing::at(l.RELEV, 2, 1), l.Z(10));
}

TEST(PostproHostArrays, RowsBeyondTheFiftyFirstAreListedButNotStored) {
  Listing l(521, 2);  // 53 listed nodes
  l.run(kTSTART);
  EXPECT_EQ(records(l.vd).size(), 1u + 3u + 53u);
  EXPECT_EQ(Listing::at(l.RNODE, 51, 1), 3.0);
  for (int r = 1; r <= 51; ++r) EXPECT_EQ(Listing::at(l.RNODE, r, 2), kSentinel) << r;
}

}  // namespace
