// The desiccation path through whole runs, with crust constants that have
// finite values: a 1 m column of the quick soil (E0 = 5) on an impervious
// base dries through its top at VT = 0.005, faster than its self-weight can
// bring water up, so its surface void ratio falls. The cracking function
// ec(sigma) = 1/(1 + sigma)^0.1 + 1/d gives the void ratio at which a node
// cracks: about 1 + 1/d near the surface. With d = 1 (ec = 2) the column
// never gets there in the 10 units of the run; with d = 0.4 (ec = 3.5) it
// cracks soon after 5, and the crack grows downward. The shrinkage law of the
// crust is e = 4 (sigma + Z1)^-0.3.
//
// A "tc.out" data record is seven F10.4 fields and one F10.7 field: time,
// crack depth, top, soil volume VSOIL, crack volume VCRACK, fluid volume,
// side-wall loss, rate. The figures expected of it are worked from the other
// columns of the same record, from the console and from the listings, each
// to the rounding of the fields it is read from.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

constexpr double kE0 = 5.0;
constexpr double kVT = 0.005;
constexpr double kCrackStarts = 5.0;  // the output time after which the crack appears
constexpr double kCrackOutput = 8.0;  // an output time while the crack grows
constexpr double kEnd = 10.0;

RunInputs drying_column(double d) {
  RunInputs in = quick_inputs();
  in.H0 = 1.0;
  in.MAXDT = 1.0;
  in.bottom_code = 1;
  dry_at_top(in, kVT);
  in.d = d;
  set_output_times(in, {kCrackStarts, kCrackOutput, kEnd});
  return in;
}
constexpr double kNeverCracks = 1.0;
constexpr double kCracks = 0.4;

double crust_void_ratio(const RunInputs& in, double sigma) {
  return 1.0 / std::pow(in.a + in.b * sigma, in.c) + 1.0 / in.d;
}

// Half a unit of the last digit of an F10.4 field and of an F10.7 field.
constexpr double kF4 = 0.5e-4 + 1e-12;
constexpr double kF7 = 0.5e-7 + 1e-12;

struct CrackRecord {
  double time, depth, top, soil, crack, fluid, loss, rate;
};

// A data record of "tc.out", checked against its layout.
CrackRecord parse_crack_record(const std::string& r) {
  static const std::regex f4(" *-?[0-9]*\\.[0-9]{4}");
  static const std::regex f7(" *-?[0-9]*\\.[0-9]{7}");
  EXPECT_EQ(r.size(), 80U) << r;
  if (r.size() != 80U) return {};
  double v[8];
  for (std::size_t k = 0; k < 8; ++k) {
    const std::string text = r.substr(10 * k, 10);
    EXPECT_TRUE(std::regex_match(text, k < 7 ? f4 : f7)) << "field " << k + 1 << " of " << r;
    v[k] = std::stod(text);
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

// The data records of the last run written to a "tc.out": those after its
// last pair of headings.
std::vector<CrackRecord> last_run_records(const std::vector<std::string>& tc) {
  std::size_t first = 0;
  for (std::size_t i = 0; i < tc.size(); ++i) {
    if (tc[i].find("-TIME-") != std::string::npos) first = i + 1;
  }
  EXPECT_GE(first, 2U) << "no headings in tc.out";
  std::vector<CrackRecord> out;
  for (std::size_t i = first; i < tc.size(); ++i) out.push_back(parse_crack_record(tc[i]));
  return out;
}

// The accepted steps as the console shows them: the time line, how many times
// the step was halved before it was accepted, and the crack lines after it
// (tip 0 when there are none).
struct Step {
  double time = 0.0;
  int halvings = 0;
  std::int32_t tip = 0;
  double depth = 0.0;
};
std::vector<Step> accepted_steps(const std::vector<std::string>& console) {
  static const std::string kTip = " THE CRACK TIP IS AT NODE ";
  static const std::string kDepth = " THE CRACK DEPTH IS ";
  std::vector<Step> steps;
  int halvings = 0;
  for (const std::string& r : console) {
    if (r == "  INSTABILITY OCCURS!!!!!!!!") {
      ++halvings;
    } else if (starts_with(r, " TIME = ")) {
      steps.push_back({field(r, 8, 11), halvings, 0, 0.0});
      halvings = 0;
    } else if (starts_with(r, kTip)) {
      EXPECT_FALSE(steps.empty() || steps.back().tip != 0) << "crack line out of place: " << r;
      if (!steps.empty()) steps.back().tip = std::stoi(r.substr(kTip.size()));
    } else if (starts_with(r, kDepth)) {
      EXPECT_FALSE(steps.empty() || steps.back().tip == 0) << "depth line out of place: " << r;
      if (!steps.empty()) steps.back().depth = std::stod(r.substr(kDepth.size()));
    }
  }
  return steps;
}

// Half a unit of the fifth significant digit of a time line's value.
double reading(double t) { return 0.5 * std::pow(10.0, std::floor(std::log10(t)) - 4.0) + 1e-12; }

TEST(Desiccation, AColumnThatNeverCracksHasNoCrustAndItsSoilVolumeIsItsHeight) {
  CaseRun run;
  RunInputs in = drying_column(kNeverCracks);
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.ending, RunEnding::LastOutputTime);
  // The premise: every node stays above the crust void ratio.
  for (std::size_t i = 0; i < static_cast<std::size_t>(result.NNODE); ++i) {
    ASSERT_GT(kE0 * result.ERATIO[i], crust_void_ratio(in, 0.0)) << "node " << i + 1;
  }
  // The top has dried all the same: the case is not a trivial one.
  EXPECT_LT(result.ERATIO[static_cast<std::size_t>(result.NNODE - 1)], 0.9);

  const std::vector<std::string> console = run.console_records();
  EXPECT_EQ(count_containing(console, "THE CRACK TIP IS AT NODE "), 0U);
  EXPECT_EQ(count_containing(console, "THE CRACK DEPTH IS "), 0U);
  // No tip record and no output record: the final record alone.
  const std::vector<CrackRecord> records = last_run_records(run.records("tc.out"));
  ASSERT_EQ(records.size(), 1U);
  const CrackRecord& last = records[0];
  const double top = result.ZNODE[static_cast<std::size_t>(result.NNODE - 1)];
  EXPECT_NEAR(last.time, kEnd, kF4);
  EXPECT_EQ(last.depth, 0.0);
  EXPECT_NEAR(last.top, top, kF4);
  EXPECT_NEAR(last.soil, top, kF4);  // the soil volume is the column's height
  EXPECT_EQ(last.crack, 0.0);
  // The top, never cracked, evaporates at VT all the run.
  const double evaporated = kVT * kEnd;
  EXPECT_NEAR(last.fluid, evaporated, kF4);
  EXPECT_NEAR(last.loss, in.H0 - top - evaporated, kF4);
  // The final record's rate runs from where and when the crack started:
  // with no crack, from an elevation of 0 at the start of the run.
  EXPECT_NEAR(last.rate, (0.0 - top) / (kEnd - 0.0), kF7);
}

TEST(Desiccation, AColumnThatCracksGrowsItsCrustDownward) {
  CaseRun run;
  RunInputs in = drying_column(kCracks);
  const RunResult result = run.run(in);
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.ending, RunEnding::LastOutputTime);
  const std::int32_t N = result.NNODE;
  ASSERT_EQ(N, kNodes);  // the path never refines the column

  // The crack lines: none before the crack appears, two after every accepted
  // step from then on; the tip only moves down, and well below the top.
  const std::vector<Step> steps = accepted_steps(run.console_records());
  std::size_t first = 0;
  while (first < steps.size() && steps[first].tip == 0) ++first;
  ASSERT_LT(first, steps.size()) << "the column never cracked";
  ASSERT_GE(first, 1U);
  // The premise of the figures below: the crack appears in the step that
  // follows the output at 5, so that it starts from that listing.
  ASSERT_NEAR(steps[first - 1].time, kCrackStarts, reading(kCrackStarts));
  for (std::size_t k = first; k < steps.size(); ++k) {
    ASSERT_GE(steps[k].tip, 1);
    ASSERT_LE(steps[k].tip, N);
    if (k > first) {
      EXPECT_LE(steps[k].tip, steps[k - 1].tip) << "at " << steps[k].time;
    }
  }
  EXPECT_LT(steps.back().tip, steps[first].tip - 5);

  // The step after the first crack starts again from the stress-based step
  // Z1 / (GW HREF (-B1)), halved as often as the console says.
  ASSERT_LT(first + 1, steps.size());
  const double restart = in.Z1 / (in.GW * in.H0 * (-in.B1));  // HREF = H0
  EXPECT_NEAR(steps[first + 1].time - steps[first].time,
              restart / std::pow(2.0, steps[first + 1].halvings), 2.0 * reading(kCrackStarts));
  EXPECT_GT(steps[first].time - steps[first - 1].time, 2.0 * restart);

  // The last depth line measures from the reported tip node to the top.
  const auto node = [&result](std::int32_t i) {
    return result.ZNODE[static_cast<std::size_t>(i - 1)];
  };
  const double top = node(N);
  EXPECT_NEAR(steps.back().depth, top - node(steps.back().tip), 1e-12);

  // Records: a tip record in each step in which the tip moved down under a
  // crack that already existed (none when the crack appears), an output
  // record at the output time while cracked, the final record at the end.
  enum class Kind { Tip, Output, Final };
  struct Expected {
    Kind kind;
    double time, depth;
  };
  std::vector<Expected> expected;
  for (std::size_t k = first + 1; k < steps.size(); ++k) {
    if (steps[k].tip < steps[k - 1].tip) {
      expected.push_back({Kind::Tip, steps[k].time, steps[k].depth});
    }
    if (std::fabs(steps[k].time - kCrackOutput) <= reading(kCrackOutput)) {
      expected.push_back({Kind::Output, steps[k].time, steps[k].depth});
    }
  }
  expected.push_back({Kind::Final, steps.back().time, steps.back().depth});
  const std::vector<CrackRecord> records = last_run_records(run.records("tc.out"));
  ASSERT_EQ(records.size(), expected.size());
  ASSERT_GE(records.size(), 5U);

  // The crack started from the listing at 5: its top and time.
  ASSERT_GE(run.arrays.columns(), 4U);
  const double ZCRACK0 = run.arrays.RHEIGHT[1];
  const double TCRACK0 = run.arrays.RTIME[1];
  ASSERT_EQ(TCRACK0, kCrackStarts);
  double evaporated_before = kVT * kCrackStarts - kF4;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const CrackRecord& r = records[k];
    const Expected& e = expected[k];
    SCOPED_TRACE("record " + std::to_string(k + 1) + " at " + std::to_string(r.time));
    EXPECT_NEAR(r.time, e.time, reading(e.time) + kF4);
    EXPECT_NEAR(r.depth, e.depth, kF4);
    // Soil and cracks fill the column's height.
    EXPECT_NEAR(r.soil + r.crack, r.top, 3.0 * kF4);
    EXPECT_GE(r.crack, 0.0);
    // The evaporated volume: all of VT until the top cracked, less since.
    const double evaporated = e.kind == Kind::Final ? r.fluid : r.fluid - r.loss;
    if (e.kind != Kind::Final) {
      EXPECT_NEAR(r.fluid, in.H0 - r.soil, 2.0 * kF4);
    }
    EXPECT_GE(evaporated, evaporated_before - 2.0 * kF4);
    EXPECT_LE(evaporated, kVT * r.time + 2.0 * kF4);
    evaporated_before = evaporated;
    // The rate: since the start for an output record, since the crack
    // started for the others. Read back as the soil volume it implies.
    if (e.kind == Kind::Output) {
      EXPECT_NEAR(in.H0 - r.rate * (r.time - 0.0), r.soil, kF4 + kF7 * r.time + 1e-9);
    } else {
      EXPECT_NEAR(ZCRACK0 - r.rate * (r.time - TCRACK0), r.soil,
                  kF4 + kF7 * (r.time - TCRACK0) + std::fabs(r.rate) * kF4);
    }
  }
  const CrackRecord& last = records.back();
  EXPECT_NEAR(last.top, top, kF4);
  EXPECT_LT(last.fluid, kVT * kEnd - 2.0 * kF4);  // the cracked top evaporates less
  EXPECT_GT(last.crack, 0.0);
  EXPECT_NEAR(records[records.size() - 2].fluid - records[records.size() - 2].loss, last.fluid,
              3.0 * kF4);

  // The column's geometry: below the tip each element has the height of its
  // solids at its mean void ratio; in the crust the soil stands on the
  // fraction alpha = (1 + e) / (e/3 + 1 + q ec) of the plan area, at the
  // thickness of its solids at the crust void ratio of the stress it had
  // when it cracked (about the stress now).
  const double HREF = in.H0;
  const double DXI = kSpacing * in.H0 / HREF;  // every element of the new column
  const std::int32_t tip = steps.back().tip;
  double sigma_above = 0.0;
  std::vector<double> sigma(static_cast<std::size_t>(N) + 1, 0.0);
  for (std::int32_t i = N - 1; i >= 1; --i) {
    const double dz = node(i + 1) - node(i);
    const double e = kE0 * (result.ERATIO[static_cast<std::size_t>(i - 1)] +
                            result.ERATIO[static_cast<std::size_t>(i)]) / 2.0;
    sigma_above += dz * (e + in.GS) * in.GW / (1.0 + e);
    sigma[static_cast<std::size_t>(i)] = sigma_above;
  }
  const double q = 0.6666666865348816;
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    const double eps = (result.ERATIO[static_cast<std::size_t>(i - 1)] +
                        result.ERATIO[static_cast<std::size_t>(i)]) / 2.0;
    const double dz = node(i + 1) - node(i);
    const double ordinary = HREF * DXI * (1.0 + kE0 * eps) / (1.0 + kE0);
    if (i < tip) {
      EXPECT_NEAR(dz, ordinary, 1e-12 * ordinary) << "element " << i;
    } else {
      const double ec = (crust_void_ratio(in, sigma[static_cast<std::size_t>(i)]) +
                         crust_void_ratio(in, sigma[static_cast<std::size_t>(i + 1)])) / 2.0;
      const double crust = HREF * DXI * (1.0 + ec) / (1.0 + kE0) *
                           (kE0 * eps / 3.0 + (1.0 + q * ec)) / (1.0 + ec);
      EXPECT_NEAR(dz, crust, 1e-4 * crust) << "element " << i;
      EXPECT_GT(dz, ordinary) << "element " << i;
    }
  }
}

// The volumes of the desiccation path start from zero in every run: after a
// run whose crack started, a run that never cracks in the same session
// writes the final record a fresh session writes.
TEST(Desiccation, ARunDoesNotTakeItsCrackVolumesFromTheRunBefore) {
  CaseRun fresh;
  RunInputs alone = drying_column(kNeverCracks);
  ASSERT_EQ(fresh.run(alone).status, 0);

  CaseRun session;
  RunInputs cracking = drying_column(kCracks);
  ASSERT_EQ(session.run(cracking).status, 0);
  const std::size_t first_run_records = session.records("tc.out").size();
  ASSERT_GT(first_run_records, 3U);
  RunInputs after = drying_column(kNeverCracks);
  ASSERT_EQ(session.run(after).status, 0);
  const std::vector<std::string> tc = session.records("tc.out");
  ASSERT_EQ(tc.size(), first_run_records + 3U);
  EXPECT_EQ(tc.back(), fresh.records("tc.out").back());
}

// With the crust constants the system fixes (all 0.0) the cracking function
// has no finite value, and without a shrinkage law the crust's coefficients
// have none either: such a run is refused once the dialogue has echoed its
// input, before a step is taken, rather than filling its files with NaN.
TEST(Desiccation, IsRefusedWithoutFiniteCrustConstants) {
  struct Case {
    const char* name;
    void (*change)(RunInputs&);
  };
  const Case cases[] = {
      {"the system's constants",
       [](RunInputs& in) { in.A2 = in.B2 = in.a = in.b = in.c = in.d = 0.0; }},
      {"a cracking function without its 1/d term", [](RunInputs& in) { in.d = 0.0; }},
      {"no shrinkage law", [](RunInputs& in) { in.A2 = 0.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaseRun run;
    RunInputs in = drying_column(kCracks);
    c.change(in);
    const RunResult result = run.run(in);
    EXPECT_EQ(result.status, SLUROX_STATUS_REFUSED_INPUT);
    EXPECT_EQ(result.ending, RunEnding::Stopped);
    EXPECT_EQ(result.steps, 0);
    const std::vector<std::string> console = run.console_records();
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console.back().find("CRUST CONSTANTS"), std::string::npos) << console.back();
    const std::vector<std::string> input = run.records("input");
    ASSERT_FALSE(input.empty());
    EXPECT_EQ(input.back(), "  51            NUMBER OF NODE");
    EXPECT_TRUE(run.records("vd.out").empty());
    EXPECT_EQ(count_containing(run.records("tc.out"), "NaN"), 0U);
  }
}

}  // namespace
}  // namespace slurox::test
