// The sweep file: the cases of a grid in the order of its keys, the last
// fastest; Monte Carlo keys drawn from their own streams, the samples fastest
// of all and the same at every point of a grid; the base case by path or
// inline; and every problem of a sweep file at its line and column.

#include "sweep/sweep_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "sweep/random_streams.h"
#include "sweep/sampling.h"

namespace slurox::sweeping {
namespace {

namespace fs = std::filesystem;

// The second argument is the name that problems open with, and the third is the folder in which a
// relative case path is looked up: "missing.toml" is reported below as a file in the examples
// folder.
SweepPlan plan_of(const std::string& text) {
  return parse_sweep(text, "sweep.toml", SLUROX_EXAMPLES_DIR);
}

std::vector<std::string> keys_of(const SweepPlan& plan) {
  std::vector<std::string> keys;
  for (const SweepKey& k : plan.keys) keys.push_back(k.key);
  return keys;
}

TEST(SweepFile, GridRunsEveryCombinationTheLastKeyFastest) {
  // Written out of alphabetical order, in both spellings of a dotted key.
  const SweepPlan plan = plan_of(R"(case = "tailings_slurry.toml"
[vary]
"layer.H0" = [8.0, 10]
material.C = [1e-5, 2e-5, 4e-5]
"boundaries.bottom" = ["impervious", "pervious"]
)");
  // The keys keep the order of the file, where an alphabetical order would put boundaries.bottom
  // first. The unquoted material.C, which TOML reads as nested tables, gets the same name as a
  // quoted key.
  EXPECT_EQ(keys_of(plan), (std::vector<std::string>{"layer.H0", "material.C", "boundaries.bottom"}));
  EXPECT_EQ(plan.base.material.C, 1.0e-5);  // the example's
  ASSERT_EQ(plan.case_count(), 12u);
  // The loops are nested as the cases are meant to run, the first key outermost, so a plain
  // counter gives the expected index: 2 x 3 x 2 = 12 cases. The 10 written without a decimal point
  // is expected as an integer, the 8.0 as a real.
  std::size_t index = 0;
  for (const CaseValue& h : {CaseValue(8.0), CaseValue(std::int64_t{10})}) {
    for (const double c : {1e-5, 2e-5, 4e-5}) {
      for (const char* bottom : {"impervious", "pervious"}) {
        EXPECT_EQ(plan.values_of(index),
                  (std::vector<CaseValue>{h, c, std::string(bottom)}))
            << "case " << index;
        ++index;
      }
    }
  }
  // Case 5 is 0 x 6 + 2 x 2 + 1: the first H0, the third C and the second bottom boundary, hence
  // 4e-5 for material.C.
  const std::vector<CaseChange> changes = plan.changes_of(5);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[1].key, "material.C");
  EXPECT_EQ(changes[1].value, CaseValue(4e-5));
}

TEST(SweepFile, MonteCarloSamplesAreReproducibleAndCrossTheGrid) {
  // Two grid values times four samples make 8 cases. The seed inside material.B1's table takes the
  // place of the file's seed for that key alone.
  const std::string text = R"(case = "tailings_slurry.toml"
samples = 4
seed = 9
[vary]
"layer.H0" = [8.0, 10.0]
"material.C" = { distribution = "lognormal", mu = -11.5, sigma = 0.3 }
"material.B1" = { distribution = "uniform", low = -0.22, high = -0.18, seed = 5 }
)";
  const SweepPlan plan = plan_of(text);
  ASSERT_EQ(plan.case_count(), 8u);
  // The expected values are drawn straight from the library by distribution, seed, key name and
  // count: material.C with the file's seed 9, material.B1 with its own seed 5.
  const auto c = draw_samples({Distribution::Kind::Lognormal, -11.5, 0.3}, 9, "material.C", 4);
  const auto b1 = draw_samples({Distribution::Kind::Uniform, -0.22, -0.18}, 5, "material.B1", 4);
  // Case 6, for example, is past the first four, so it has H0 = 10.0 and takes sample 6 % 4 = 2 of
  // both Monte Carlo keys.
  for (std::size_t i = 0; i < 8; ++i) {
    // The samples vary fastest: the same four at each value of H0.
    EXPECT_EQ(plan.values_of(i),
              (std::vector<CaseValue>{i < 4 ? 8.0 : 10.0, c[i % 4], b1[i % 4]}))
        << "case " << i;
  }
  // The same file gives the same values; a key's draws do not depend on the
  // other keys, and another seed gives others.
  EXPECT_EQ(plan_of(text).values_of(6), plan.values_of(6));
  // The same material.C line and seed, now without the grid key and without material.B1: its draws
  // must still be the four in c.
  const SweepPlan alone = plan_of(R"(case = "tailings_slurry.toml"
samples = 4
seed = 9
[vary]
"material.C" = { distribution = "lognormal", mu = -11.5, sigma = 0.3 }
)");
  // material.C is the only key here, so the front of each case's values is its draw and the case
  // index is the sample index.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(alone.values_of(i).front(), CaseValue(c[i]));
  // Only the seed differs from the plan above, so a changed first draw must come from it.
  const SweepPlan reseeded = plan_of(R"(case = "tailings_slurry.toml"
samples = 4
seed = 10
[vary]
"material.C" = { distribution = "lognormal", mu = -11.5, sigma = 0.3 }
)");
  EXPECT_NE(reseeded.values_of(0).front(), CaseValue(c[0]));
}

TEST(SweepFile, TheBaseCaseMayBeGivenInline) {
  // There is no case key, so the tables beside [vary] make up the base case. Its C of 3e-5 and its
  // pervious base are checked below; the example's C is 1e-5, so a plan that fell back on the
  // example would fail.
  const SweepPlan plan = plan_of(R"(
[vary]
"layer.H0" = [1.0, 2.0]
[material]
A1 = 5.0
B1 = -0.2
Z1 = 0.1
C = 3e-5
D = 4.0
GS = 2.65
GW = 9.81
[layer]
H0 = 1.0
ME = 0.5
[boundaries]
top = "surcharge"
bottom = "pervious"
[time]
max_step = 1.0
output = [10.0]
)");
  EXPECT_EQ(plan.base.material.C, 3e-5);
  EXPECT_EQ(plan.base.boundaries.bottom, BottomBoundary::Pervious);
  EXPECT_EQ(plan.case_count(), 2u);
}

// The texts of the problems of a sweep file.
std::vector<std::string> problems_of(const std::string& text) {
  try {
    // The plan is discarded, since only the exception matters here. Another type of exception is
    // not caught and fails the test by itself.
    plan_of(text);
  } catch (const CaseError& error) {
    std::vector<std::string> texts;
    // One CaseError carries all the problems found, and their order is kept because the tests
    // compare by position.
    for (const CaseProblem& problem : error.problems()) texts.push_back(problem.text);
    return texts;
  }
  // Reached only when nothing was thrown. ADD_FAILURE records the failure but does not leave the
  // test, so callers get an empty list and must check its size before they read the front.
  ADD_FAILURE() << "the sweep file was accepted:\n" << text;
  return {};
}

TEST(SweepFile, ProblemsAreReportedAtTheirPlaces) {
  const std::string base = "case = \"tailings_slurry.toml\"\n";
  struct Row {
    std::string text;
    // The opening of each problem's text, in order; each holds `fragment` too.
    std::vector<std::string> openings;
    std::string fragment;
  };
  // A base case that cannot be opened is reported under its own path, not under sweep.toml, so the
  // expected text needs the examples folder.
  const std::string examples = SLUROX_EXAMPLES_DIR;
  // Lines and columns count from 1. After "material.C" in its quotes (12 characters) and " = "
  // (3), the value starts at column 16, which is where an empty list is reported; problems of the
  // key itself stand at column 1. A row lists two openings where one mistake has two effects:
  // samples = 0 is out of range, and the distribution is then also left without a number of draws.
  const std::vector<Row> rows = {
      {"case = [", {"sweep.toml:1:9: not a valid TOML file"}, "TOML"},
      {base, {"sweep.toml: the sweep file has no [vary] table"}, "a grid"},
      {base + "[vary]\n", {"sweep.toml:2:1: [vary]: is empty"}, "the keys of the case"},
      {base + "[vary]\n\"material.C\" = []\n", {"sweep.toml:3:16: [vary] material.C: holds no value"},
       "a list of values"},
      {base + "[vary]\n\"material.C\" = 5e-6\n",
       {"sweep.toml:3:1: [vary] material.C: expected a list of values"}, "found a number"},
      {base + "[vary]\n\"material.C\" = [1e-5, true]\n",
       {"sweep.toml:3:23: [vary] material.C, entry 2: expected a number or a word"},
       "found a boolean"},
      {base + "samples = 3\nseed = 1\n[vary]\n\"material.C\" = { distribution = \"gamma\" }\n",
       {"sweep.toml:5:33: [vary] material.C distribution = \"gamma\" is not known"},
       "\"lognormal\""},
      {base + "samples = 3\nseed = 1\n[vary]\n\"material.C\" = { distribution = \"normal\", mean = 1.0 }\n",
       {"sweep.toml:5:16: [vary] material.C: a normal distribution lacks the key sd"}, "sd = ..."},
      {base + "samples = 3\nseed = 1\n[vary]\n\"layer.H0\" = { distribution = \"uniform\", low = 2.0, high = 1.0 }\n",
       {"sweep.toml:5:60: [vary] layer.H0 high = 1 is out of range"}, ">= low"},
      {base + "samples = 3\nseed = 1\n[vary]\n\"layer.H0\" = { distribution = \"normal\", mean = 2.0, sd = 1.0, shape = 2 }\n",
       {"sweep.toml:5:63: [vary] layer.H0: unknown key \"shape\""}, "mean, sd, samples and seed"},
      {base + "[vary]\n\"material.C\" = { low = 1.0, high = 2.0 }\n",
       {"sweep.toml:3:1: [vary] material.C: lacks the key distribution"}, "uniform"},
      {base + "seed = 1\n[vary]\n\"layer.H0\" = { distribution = \"normal\", mean = 2.0, sd = 1.0 }\n",
       {"sweep.toml:4:1: [vary] layer.H0: needs the number of draws"}, "samples = N"},
      {base + "samples = 3\n[vary]\n\"layer.H0\" = { distribution = \"normal\", mean = 2.0, sd = 1.0 }\n",
       {"sweep.toml:4:1: [vary] layer.H0: needs a seed"}, "seed = S"},
      {base + "samples = 0\nseed = 1\n[vary]\n\"layer.H0\" = { distribution = \"normal\", mean = 2.0, sd = 1.0 }\n",
       {"sweep.toml:2:11: samples = 0 is out of range", "sweep.toml:5:1: [vary] layer.H0: needs the number of draws"},
       "samples"},
      {base + "samples = 3\nseed = 1\n[vary]\n\"layer.H0\" = [8.0]\n",
       {"sweep.toml:2:11: samples: is read only with a distribution",
        "sweep.toml:3:8: seed: is read only with a distribution"},
       "Monte Carlo"},
      {base + "seed = 1\n[vary]\n"
              "\"layer.H0\" = { distribution = \"normal\", mean = 9.0, sd = 1.0, samples = 3 }\n"
              "\"material.C\" = { distribution = \"normal\", mean = 1e-5, sd = 1e-6, samples = 4 }\n",
       {"sweep.toml:5:77: [vary] material.C samples = 4: every Monte Carlo key takes the same "
        "number of draws"},
       "the first takes 3"},
      {base + "[vary]\n\"material.CC\" = [1.0]\n",
       {"sweep.toml:3:1: [vary] material.CC: unknown key \"CC\" in [material]"}, "A1, B1"},
      {base + "[vary]\n\"soil.C\" = [1.0]\n",
       {"sweep.toml:3:1: [vary] soil.C: unknown section [soil]"}, "[material]"},
      {base + "[vary]\n\"materials.C\" = [1.0]\n",
       {"sweep.toml:3:1: [vary] materials.C: names no constant of a material"},
       "materials.NAME.KEY"},
      {base + "[vary]\n\"time.output[12]\" = [1.0]\n",
       {"sweep.toml:3:1: [vary] time.output[12]: cannot be set: time.output holds 9 entries"},
       "9 entries"},
      {base + "[vary]\n\"material..C\" = [1.0]\n",
       {"sweep.toml:3:1: [vary] material..C: is not a key of a case file"}, "filling[2].rate"},
      {base + "[vary]\n\"material.C\" = [1e-5]\nmaterial.C = [2e-5]\n",
       {"sweep.toml:4:10: [vary] material.C: is varied twice (line 3)"}, "twice"},
      {base + "[vary]\n\"time.output\" = [1.0]\n\"time.output[2]\" = [5.0]\n",
       {"sweep.toml:4:1: [vary] time.output[2]: overlaps time.output (line 3)"}, "not both"},
      {"case = 5\n[vary]\n\"layer.H0\" = [8.0]\n", {"sweep.toml:1:8: case: expected the path"},
       "found an integer"},
      {base + "[vary]\n\"layer.H0\" = [8.0]\n[layer]\nME = 0.4\n",
       {"sweep.toml:4:2: unknown section [layer] in a sweep file with case"}, "without case"},
      {"[vary]\n\"layer.H0\" = [8.0]\n", {"sweep.toml: the sweep file gives no base case"},
       "case = \"CASE.toml\""},
      {"case = \"missing.toml\"\n[vary]\n\"layer.H0\" = [8.0]\n",
       {examples + "/missing.toml: cannot open the case file"}, "cannot open"},
      // The problems of an inline base case are placed in the sweep file.
      {"[vary]\n\"layer.H0\" = [8.0]\n[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = -1.0\nD = 4.0\n"
       "GS = 2.65\nGW = 9.81\n[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\n"
       "bottom = \"impervious\"\n[time]\nmax_step = 1.0\noutput = [10.0]\n",
       {"sweep.toml:7:5: [material] C = -1 is out of range"}, "a number > 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::vector<std::string> problems = problems_of(row.text);
    // The count must match exactly, so an unexpected further problem fails the row. Being fatal,
    // the check also protects the indexing and the front() below; the message guards its own
    // front() because the list may be empty at this point.
    ASSERT_EQ(problems.size(), row.openings.size()) << (problems.empty() ? "" : problems.front());
    for (std::size_t i = 0; i < problems.size(); ++i) {
      // rfind with position 0 can match only at the start of the text, so this means "starts with"
      // and leaves the rest of the wording free.
      EXPECT_EQ(problems[i].rfind(row.openings[i], 0), 0u) << problems[i];
    }
    // The fragment is looked for in the first problem alone, anywhere in its text.
    EXPECT_NE(problems.front().find(row.fragment), std::string::npos) << problems.front();
  }
}

TEST(SweepFile, EveryProblemAtOnceInTheOrderOfTheFile) {
  const std::vector<std::string> problems = problems_of(R"(case = "tailings_slurry.toml"
samples = 2
[vary]
"material.C" = [1e-5, []]
"layer.H0" = { distribution = "normal", mean = 9.0 }
"layer.ME" = 0.4
)");
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].rfind("sweep.toml:4:23: [vary] material.C, entry 2", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind("sweep.toml:5:1: [vary] layer.H0: needs a seed", 0), 0u) << problems[1];
  EXPECT_EQ(problems[2].rfind("sweep.toml:5:14: [vary] layer.H0: a normal distribution lacks", 0), 0u)
      << problems[2];
  EXPECT_EQ(problems[3].rfind("sweep.toml:6:1: [vary] layer.ME: expected a list", 0), 0u)
      << problems[3];
}

TEST(SweepFile, SamplingMethodCorrelationsAndBandsAreRead) {
  // One grid key of two values crossed with 50 joint samples of two Monte Carlo keys gives the 100
  // cases. The pair in [correlation] is named by the two keys in one quoted string, separated by a
  // comma.
  const std::string text = R"(case = "tailings_slurry.toml"
samples = 50
seed = 3
method = "lhs"
bands = [10, 50, 90]
profiles = true
[vary]
"layer.H0" = [8.0, 10.0]
"material.C" = { distribution = "lognormal", mu = -11.5, sigma = 0.3 }
"material.B1" = { distribution = "normal", mean = -0.2, sd = 0.01, high = -0.19 }
[correlation]
"material.C,material.B1" = -0.5
)";
  const SweepPlan plan = plan_of(text);
  EXPECT_EQ(plan.method, SamplingMethod::LatinHypercube);
  // The bands are written as integers in the file and come back as reals.
  EXPECT_EQ(plan.bands, (std::vector<double>{10.0, 50.0, 90.0}));
  EXPECT_TRUE(plan.profiles);
  ASSERT_EQ(plan.correlations.size(), 1u);
  // These positions skip grid keys: material.C is 0 and material.B1 is 1 here, although they stand
  // at 1 and 2 in the values of a case, after layer.H0.
  EXPECT_EQ(plan.correlations[0].first, 0u);  // among the Monte Carlo keys
  EXPECT_EQ(plan.correlations[0].second, 1u);
  EXPECT_EQ(plan.correlations[0].target, -0.5);
  ASSERT_EQ(plan.case_count(), 100u);
  // The samples are those of the library's hypercube of the two keys, the
  // same at each value of H0; the truncation holds.
  const std::vector<std::vector<double>> columns = draw_keys(
      {{"material.C", {Distribution::Kind::Lognormal, -11.5, 0.3, {}, {}}, 3},
       {"material.B1", {Distribution::Kind::Normal, -0.2, 0.01, {}, -0.19}, 3}},
      50, SamplingMethod::LatinHypercube, plan.correlations);
  // The columns are indexed by key and then by sample, the plan by case and then by key. Case 73,
  // for example, takes sample 73 % 50 = 23, the one that case 23 has at the other H0.
  for (std::size_t i = 0; i < 100; ++i) {
    const std::vector<CaseValue> values = plan.values_of(i);
    EXPECT_EQ(values[1], CaseValue(columns[0][i % 50])) << "case " << i;
    EXPECT_EQ(values[2], CaseValue(columns[1][i % 50])) << "case " << i;
    // The bound lies one standard deviation above the mean, (-0.19 + 0.2) / 0.01 = 1, so about one
    // untruncated draw in six would exceed it; with 50 samples a lost truncation would show.
    EXPECT_LE(std::get<double>(values[2]), -0.19);
  }
  // Without the keys: random draws, the default bands, no correlation.
  const SweepPlan plain = plan_of(R"(case = "tailings_slurry.toml"
samples = 4
seed = 9
[vary]
"material.C" = { distribution = "lognormal", mu = -11.5, sigma = 0.3 }
)");
  // A plan whose file names no method, bands, correlation or profiles must still have these
  // members filled, and these are the defaults that a change to the parser has to keep.
  EXPECT_EQ(plain.method, SamplingMethod::Random);
  EXPECT_EQ(plain.bands, (std::vector<double>{5.0, 50.0, 95.0}));
  EXPECT_TRUE(plain.correlations.empty());
  EXPECT_FALSE(plain.profiles);
}

TEST(SweepFile, ProblemsOfSamplingAtTheirPlaces) {
  const std::string head = "case = \"tailings_slurry.toml\"\nsamples = 20\nseed = 1\n";
  const std::string keys =
      "[vary]\n\"material.C\" = { distribution = \"normal\", mean = 1e-5, sd = 1e-6 }\n"
      "\"material.B1\" = { distribution = \"uniform\", low = -0.22, high = -0.18 }\n"
      "\"layer.H0\" = [8.0, 10.0]\n";
  struct Row {
    std::string text;
    std::string opening;   // of the first problem
    std::string fragment;  // in it
  };
  // Each row spoils one thing. In bands = [50, 5] it is the second entry, at column 14, that
  // breaks the ascending order. In the row on truncation, low = 2e-5 lies 100 standard deviations
  // of 1e-7 above the mean of 1e-5, so practically nothing of the distribution is left to draw
  // from.
  const std::vector<Row> rows = {
      {head + "method = \"sobol\"\n" + keys, "sweep.toml:4:10: method = \"sobol\" is not known",
       "\"lhs\""},
      {head + "method = 2\n" + keys, "sweep.toml:4:10: method: found an integer", "\"random\""},
      {head + "bands = [50, 5]\n" + keys, "sweep.toml:4:14: bands, entry 2", "ascending"},
      {head + "bands = [5, 150]\n" + keys, "sweep.toml:4:13: bands, entry 2", "found 150"},
      {head + "bands = []\n" + keys, "sweep.toml:4:9: bands", "an empty list"},
      {head + "profiles = 1\n" + keys, "sweep.toml:4:12: profiles", "expected true"},
      {"case = \"tailings_slurry.toml\"\nprofiles = true\n[vary]\n\"layer.H0\" = [8.0]\n",
       "sweep.toml:2:12: profiles: is read only with a distribution", "Monte Carlo"},
      {head + keys + "[correlation]\n\"material.C\" = 0.5\n",
       "sweep.toml:9:1: [correlation] \"material.C\"", "a comma between them"},
      {head + keys + "[correlation]\n\"material.C, layer.H0\" = 0.5\n",
       "sweep.toml:9:1: [correlation] \"material.C, layer.H0\"", "layer.H0 is not a key of [vary] with a distribution"},
      {head + keys + "[correlation]\n\"material.C, material.C\" = 0.5\n",
       "sweep.toml:9:1: [correlation] \"material.C, material.C\"", "one key twice"},
      {head + keys + "[correlation]\n\"material.C, material.B1\" = 1.0\n",
       "sweep.toml:9:29: [correlation] \"material.C, material.B1\"", "less than 1, found 1"},
      {head + keys + "[correlation]\n\"material.C, material.B1\" = 0.5\n\"material.B1, material.C\" = 0.2\n",
       "sweep.toml:10:1: [correlation] \"material.B1, material.C\"", "given already"},
      {"case = \"tailings_slurry.toml\"\nmethod = \"lhs\"\n[vary]\n\"layer.H0\" = [8.0]\n[correlation]\n",
       "sweep.toml:2:10: method: is read only with a distribution", "Monte Carlo"},
      {"case = \"tailings_slurry.toml\"\nbands = [5, 95]\n[vary]\n\"layer.H0\" = [8.0]\n",
       "sweep.toml:2:9: bands: is read only with a distribution", "Monte Carlo"},
      {head + "[vary]\n\"material.C\" = { distribution = \"normal\", mean = 1e-5, sd = 1e-6, low = 2e-5, high = 1e-5 }\n",
       "sweep.toml:5:86: [vary] material.C high = 1e-05 is out of range", "> low"},
      {head + "[vary]\n\"material.C\" = { distribution = \"normal\", mean = 1e-5, sd = 1e-7, low = 2e-5 }\n",
       "sweep.toml:5:16: [vary] material.C: its truncation", "none of the distribution"},
      {head + "[vary]\n\"layer.H0\" = { distribution = \"uniform\", low = 1.0, high = 2.0, mean = 1.5 }\n",
       "sweep.toml:5:65: [vary] layer.H0: unknown key \"mean\"", "low, high, samples and seed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::vector<std::string> problems = problems_of(row.text);
    // Fatal, because front() of an empty list is undefined.
    ASSERT_FALSE(problems.empty());
    // Only the first problem is compared here, unlike in ProblemsAreReportedAtTheirPlaces, so a
    // row may bring further problems without failing.
    EXPECT_EQ(problems.front().rfind(row.opening, 0), 0u) << problems.front();
    EXPECT_NE(problems.front().find(row.fragment), std::string::npos) << problems.front();
  }
  // Targets that contradict each other make no correlation matrix.
  const std::vector<std::string> contradictory = problems_of(
      head +
      "[vary]\na = { distribution = \"normal\", mean = 1.0, sd = 0.1 }\n"
      "b = { distribution = \"normal\", mean = 1.0, sd = 0.1 }\n"
      "c = { distribution = \"normal\", mean = 1.0, sd = 0.1 }\n"
      "[correlation]\n\"a, b\" = 0.9\n\"a, c\" = 0.9\n\"b, c\" = -0.9\n");
  // With a close to both b and c at 0.9, b and c cannot be opposed at -0.9: the determinant is 1 +
  // 2 x 0.9 x 0.9 x (-0.9) - 3 x 0.81 = -2.888, which is negative. Each target alone is within
  // range, so the fault shows only in the whole matrix. The full list is searched because a, b and
  // c are not keys of a case and may be reported as well.
  EXPECT_NE(std::find_if(contradictory.begin(), contradictory.end(),
                         [](const std::string& p) {
                           return p.find("not positive definite") != std::string::npos;
                         }),
            contradictory.end());
}

}  // namespace
}  // namespace slurox::sweeping
