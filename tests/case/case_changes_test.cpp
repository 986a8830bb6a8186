// A case with changes: the base's table with keys set, read again. No change
// gives the base back in every value; a change lands on its key alone; a
// change that cannot be made, or that makes a bad case, is refused with the
// problems of the reader and of the check.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/key_table.h"
#include "slurox/case.hpp"

namespace slurox {
namespace {

namespace fs = std::filesystem;

void expect_same_case(const Case& a, const Case& b) {
  EXPECT_EQ(a.material.A1, b.material.A1);
  EXPECT_EQ(a.material.B1, b.material.B1);
  EXPECT_EQ(a.material.Z1, b.material.Z1);
  EXPECT_EQ(a.material.C, b.material.C);
  EXPECT_EQ(a.material.D, b.material.D);
  EXPECT_EQ(a.material.GS, b.material.GS);
  EXPECT_EQ(a.material.GW, b.material.GW);
  EXPECT_EQ(a.layer.H0, b.layer.H0);
  EXPECT_EQ(a.layer.ME, b.layer.ME);
  EXPECT_EQ(a.boundaries.top, b.boundaries.top);
  EXPECT_EQ(a.boundaries.bottom, b.boundaries.bottom);
  EXPECT_EQ(a.boundaries.surcharge, b.boundaries.surcharge);
  EXPECT_EQ(a.boundaries.evaporation_rate, b.boundaries.evaporation_rate);
  EXPECT_EQ(a.boundaries.bottom_head, b.boundaries.bottom_head);
  EXPECT_EQ(a.boundaries.bottom_velocity, b.boundaries.bottom_velocity);
  EXPECT_EQ(a.times.start, b.times.start);
  EXPECT_EQ(a.times.max_step, b.times.max_step);
  EXPECT_EQ(a.times.output, b.times.output);
  EXPECT_EQ(a.times.max_steps, b.times.max_steps);
  EXPECT_EQ(a.paths.desiccation, b.paths.desiccation);
  ASSERT_EQ(a.paths.answers.has_value(), b.paths.answers.has_value());
  if (a.paths.answers) {
    EXPECT_EQ(a.paths.answers->rate_tolerance, b.paths.answers->rate_tolerance);
    EXPECT_EQ(a.paths.answers->iteration_tolerance, b.paths.answers->iteration_tolerance);
    EXPECT_EQ(a.paths.answers->desiccation, b.paths.answers->desiccation);
  }
  ASSERT_EQ(a.paths.crust.has_value(), b.paths.crust.has_value());
  if (a.paths.crust) {
    const Crust& x = *a.paths.crust;
    const Crust& y = *b.paths.crust;
    EXPECT_EQ(std::vector<double>({x.A2, x.B2, x.a, x.b, x.c, x.d, x.ETA, x.CV}),
              std::vector<double>({y.A2, y.B2, y.a, y.b, y.c, y.d, y.ETA, y.CV}));
  }
  ASSERT_EQ(a.filling.size(), b.filling.size());
  for (std::size_t i = 0; i < a.filling.size(); ++i) {
    EXPECT_EQ(a.filling[i].kind, b.filling[i].kind) << "stage " << i + 1;
    EXPECT_EQ(a.filling[i].begin, b.filling[i].begin) << "stage " << i + 1;
    EXPECT_EQ(a.filling[i].end, b.filling[i].end) << "stage " << i + 1;
    EXPECT_EQ(a.filling[i].rate, b.filling[i].rate) << "stage " << i + 1;
    EXPECT_EQ(a.filling[i].height, b.filling[i].height) << "stage " << i + 1;
  }
  ASSERT_EQ(a.profile.size(), b.profile.size());
  for (std::size_t i = 0; i < a.profile.size(); ++i) {
    EXPECT_EQ(a.profile[i].elevation, b.profile[i].elevation) << "point " << i + 1;
    EXPECT_EQ(a.profile[i].void_ratio, b.profile[i].void_ratio) << "point " << i + 1;
  }
  EXPECT_EQ(a.continued_from, b.continued_from);
  EXPECT_EQ(a.numerics.scheme, b.numerics.scheme);
  EXPECT_EQ(a.numerics.elements, b.numerics.elements);
  EXPECT_EQ(a.numerics.rtol, b.numerics.rtol);
  EXPECT_EQ(a.numerics.atol, b.numerics.atol);
  EXPECT_EQ(a.numerics.error_estimate, b.numerics.error_estimate);
}

// Numbers whose decimal texts are not exact doubles, so that a table written
// as text and read back would show any lost digit.
constexpr const char* kAskingCase = R"(
[material]
A1 = 5.1234567890123456
B1 = -0.2
Z1 = 0.1
C = 1.1e-5
D = 4
GS = 2.65
GW = 9.81
[layer]
H0 = 3.3
ME = 0.7
[boundaries]
top = 2
bottom = "velocity"
bottom_velocity = -1e-4
[time]
start = 0.1
max_step = 0.3
output = [1.1, 2.2]
max_steps = 12345
[paths]
desiccation = 3
rate_tolerance = 1e-18
iteration_tolerance = 2e-18
desiccation_answer = "no"
[numerics]
elements = 321
rtol = 1e-7
)";

TEST(CaseWithChanges, NoChangeGivesTheBaseInEveryValue) {
  std::vector<Case> bases;
  for (const char* name : {"tailings_slurry", "pervious_base", "continued_run", "filled_pond",
                           "capped_deposit", "underdrain", "drying_crust"}) {
    bases.push_back(read_case(fs::path(SLUROX_EXAMPLES_DIR) / (std::string(name) + ".toml")));
  }
  bases.push_back(parse_case(kAskingCase, "asking.toml"));
  Case from_folder = bases.front();
  from_folder.continued_from = "earlier-results";  // kept, not read again
  from_folder.profile = {{0.0, 3.0}, {1.5, 4.0}};
  bases.push_back(from_folder);
  for (const Case& base : bases) expect_same_case(with_changes(base, {}), base);

  // The sign of a zero load is a bit like any other.
  Case signed_zero = bases.front();
  signed_zero.boundaries.bottom = BottomBoundary::PressureHead;
  signed_zero.boundaries.bottom_head = -0.0;
  EXPECT_TRUE(std::signbit(with_changes(signed_zero, {}).boundaries.bottom_head));
}

TEST(CaseWithChanges, EachChangeLandsOnItsKey) {
  const Case base = read_case(fs::path(SLUROX_EXAMPLES_DIR) / "filled_pond.toml");
  ASSERT_GE(base.filling.size(), 2u);
  ASSERT_GE(base.times.output.size(), 2u);
  struct Row {
    CaseChange change;
    std::function<void(Case&)> expected;  // what the change does to the base
  };
  const std::vector<Row> rows = {
      {{"material.C", 2.5e-5}, [](Case& c) { c.material.C = 2.5e-5; }},
      {{"material.D", std::int64_t{3}}, [](Case& c) { c.material.D = 3.0; }},
      {{"layer.ME", 0.75}, [](Case& c) { c.layer.ME = 0.75; }},
      {{"boundaries.bottom", std::int64_t{3}},
       [](Case& c) { c.boundaries.bottom = BottomBoundary::Pervious; }},
      {{"time.output[2]", 321.5}, [](Case& c) { c.times.output[1] = 321.5; }},
      {{"time.max_steps", std::int64_t{777}}, [](Case& c) { c.times.max_steps = 777; }},
      {{"filling[2].end", 444.5}, [](Case& c) { c.filling[1].end = 444.5; }},
      {{"filling[3].rate", 0.02}, [](Case& c) { c.filling[2].rate = 0.02; }},
      {{"numerics.elements", std::int64_t{64}}, [](Case& c) { c.numerics.elements = 64; }},
      {{"numerics.error_estimate", false}, [](Case& c) { c.numerics.error_estimate = false; }},
      {{"numerics.error_estimate", true}, [](Case& c) { c.numerics.error_estimate = true; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change.key);
    Case expected = base;
    row.expected(expected);
    try {
      expect_same_case(with_changes(base, {row.change}), expected);
    } catch (const CaseError& error) {
      ADD_FAILURE() << "refused: " << error.what();
    }
  }
}

// Each plain number the table of keys reaches through a member of the case
// is changed by its name "section.name", and the change lands on that member
// alone: a key whose name, member and reader disagree shows here.
TEST(CaseWithChanges, EachNumberOfTheTableIsChangedByItsName) {
  const Case base = parse_case(
      "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
      "[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"evaporation\"\nbottom = \"impervious\"\n"
      "[time]\nstart = 1.0\nmax_step = 1.0\noutput = [10.0]\n[paths]\ndesiccation = \"yes\"\n"
      "[crust]\nA2 = 4.0\nB2 = -0.25\na = 0.4\nb = 0.05\nc = 1.1\nd = 0.6\nETA = 0.2\nCV = 0.1\n"
      "[numerics]\nrtol = 1e-6\natol = 1e-10\n"
      "[pond]\narea = [[0.0, 100.0], [5.0, 120.0]]\nperiod = 30.0\n",
      "keys");
  std::size_t changed_keys = 0;
  for (const case_file::CaseKey& key : case_file::case_keys()) {
    if (!key.number) continue;
    const std::string name = std::string(key.section) + "." + std::string(key.name);
    SCOPED_TRACE(name);
    // The next double up: a change no rounding of the value could hide.
    const double to = std::nextafter(key.number_of(base), std::numeric_limits<double>::infinity());
    Case expected = base;
    key.number(expected) = to;
    try {
      const Case changed = with_changes(base, {{name, to}});
      EXPECT_EQ(key.number_of(changed), to);
      EXPECT_EQ(changed, expected);
      ++changed_keys;
    } catch (const CaseError& error) {
      ADD_FAILURE() << "refused: " << error.what();
    }
  }
  EXPECT_GE(changed_keys, 23u);
}

TEST(CaseWithChanges, ChangesGoTogetherInTheirOrder) {
  const Case base = read_case(fs::path(SLUROX_EXAMPLES_DIR) / "tailings_slurry.toml");
  // A pressure-head base reads bottom_head, which the base case leaves out;
  // a key changed twice keeps its last value; the base stays as it was.
  const Case changed = with_changes(base, {{"boundaries.bottom", "pressure-head"},
                                           {"boundaries.bottom_head", 4.0},
                                           {"material.C", 3e-5},
                                           {"material.C", 4e-5}});
  EXPECT_EQ(changed.boundaries.bottom, BottomBoundary::PressureHead);
  EXPECT_EQ(changed.boundaries.bottom_head, 4.0);
  EXPECT_EQ(changed.material.C, 4e-5);
  EXPECT_EQ(base.boundaries.bottom, BottomBoundary::Impervious);
  EXPECT_EQ(base.material.C, 1.0e-5);
  // A section the base leaves out is made with its first key.
  const Case crusted = with_changes(
      base, {{"paths.desiccation", "yes"}, {"boundaries.top", "evaporation"},
             {"crust.A2", 4.0}, {"crust.B2", -0.3}, {"crust.a", 1.0}, {"crust.b", 1.0},
             {"crust.c", 0.1}, {"crust.d", 0.4}, {"numerics.scheme", "legacy"}});
  ASSERT_TRUE(crusted.paths.crust.has_value());
  EXPECT_EQ(crusted.paths.crust->d, 0.4);
}

TEST(CaseWithChanges, ABadChangeIsRefusedWithItsKey) {
  const Case base = read_case(fs::path(SLUROX_EXAMPLES_DIR) / "tailings_slurry.toml");
  struct Row {
    std::vector<CaseChange> changes;
    std::vector<std::string> keys;  // of the problems, in order
    std::string text;               // the first problem's text opens with it
  };
  const std::vector<Row> rows = {
      {{{"material.C", -1.0}}, {"material.C"}, "[material] C = -1 is out of range"},
      {{{"material.C", "big"}}, {"material.C"}, "[material] C: expected a number > 0"},
      {{{"material.CC", 1.0}}, {"material.CC"}, "unknown key \"CC\" in [material]"},
      {{{"boundaries.bottom", "porous"}}, {"boundaries.bottom"},
       "[boundaries] bottom = \"porous\" is not known"},
      // A load of a boundary the case does not have is never read: refused.
      {{{"boundaries.bottom_head", 4.0}}, {"boundaries.bottom_head"},
       "[boundaries] bottom_head: is read only with bottom = \"pressure-head\""},
      {{{"time.output[10]", 1.0}}, {"time.output[10]"},
       "change of time.output[10] = 1: cannot be set: time.output holds 9 entries"},
      {{{"material.C.x", 1.0}}, {"material.C.x"},
       "change of material.C.x = 1: cannot be set: material.C is not a table"},
      {{{"filling[1].rate", 1.0}}, {"filling[1].rate"},
       "change of filling[1].rate = 1: cannot be set: the case has no filling"},
      {{{"material..C", 1.0}}, {"material..C"}, "change of material..C = 1: is not a key"},
      {{{"time.output[0]", 1.0}}, {"time.output[0]"}, "change of time.output[0] = 1: is not a key"},
      // Every problem at once.
      {{{"material.C", -1.0}, {"layer.ME", 100.0}}, {"material.C", "layer.ME"},
       "[material] C = -1 is out of range"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.changes.front().key);
    try {
      with_changes(base, row.changes);
      ADD_FAILURE() << "the changed case was accepted";
    } catch (const CaseError& error) {
      std::vector<std::string> keys;
      for (const CaseProblem& problem : error.problems()) {
        keys.push_back(problem.key);
        // A case made in memory has no place in a file.
        EXPECT_EQ(problem.file, "");
        EXPECT_EQ(problem.line, 0);
      }
      EXPECT_EQ(keys, row.keys);
      EXPECT_EQ(error.problems().front().text.rfind(row.text, 0), 0u)
          << error.problems().front().text;
    }
  }
}

}  // namespace
}  // namespace slurox
