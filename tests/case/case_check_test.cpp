// The one check of a case: the problems of bad values, through the case file
// (placed at the key they name) and on cases built in code (no place), and
// that a case the run would refuse once it has begun writing its files is
// refused by the check first.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/case_inputs.h"
#include "slurox/case.hpp"
#include "slurox/legacy.hpp"
#include "slurry_case.h"

namespace slurox {
namespace {

// A good case, one key a line:
//    1 [material]   2 A1   3 B1   4 Z1   5 C   6 D   7 GS   8 GW
//    9 [layer]     10 H0  11 ME
//   12 [boundaries] 13 top 14 bottom
//   15 [time]      16 max_step 17 output
// and what a row adds after line 17, from line 18 on.
std::vector<std::string> good_lines() {
  // The position in this list is the line number the tables below rely on, so a line put in or
  // taken out here shifts the places they expect. With these constants E0 = 5 * 0.1^-0.2 =
  // 7.92447, the figure that several expected texts print in full.
  return {"[material]", "A1 = 5.0",  "B1 = -0.2", "Z1 = 0.1",
          "C = 1.0e-5", "D = 4.0",   "GS = 2.65", "GW = 9.81",
          "[layer]",    "H0 = 10.0", "ME = 0.5",  "[boundaries]",
          "top = \"surcharge\"", "bottom = \"impervious\"", "[time]", "max_step = 5.0",
          "output = [10.0, 100.0]"};
}

// One variation of the good case together with everything the check has to say about it. The
// fields are filled by position in the tables, so their order matters.
struct Row {
  const char* what;
  // The number counts from 1 in the good case, not in the edited text. A text with a newline in it
  // becomes two lines of the file but stays one entry, so edits of 16 and 17 in the same row do
  // not disturb each other. An empty text leaves a blank line, which keeps the later line numbers
  // as they were.
  std::vector<std::pair<std::size_t, std::string>> edits;  // line number, new text
  std::string added;                                        // lines after line 17
  // The complete list in the order reported, compared as a whole: a second problem, or the same
  // ones in another order, fails the row.
  std::vector<std::string> problems;
};

// Edits come first, while the entries still match the line numbers; only then are the lines
// joined. Every line gets its newline, the last one too, so that the added text starts on a line
// of its own.
std::string case_text(const Row& row) {
  std::vector<std::string> lines = good_lines();
  // The index is not checked: the number must lie from 1 to 17, since 0 would wrap around to a
  // huge unsigned index and 18 is past the end.
  for (const auto& [number, text] : row.edits) lines[number - 1] = text;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text + row.added;
}

// Turns the exception of a refused case into a list that can be compared. The parsed case itself
// is dropped: an accepted text gives an empty list. Only CaseError is caught, so another exception
// leaves the function and fails the test.
std::vector<std::string> problems_of(const std::string& text) {
  std::vector<std::string> texts;
  try {
    // The text is passed in directly and the name serves as a label: the expected problems begin
    // with it.
    parse_case(text, "case.toml");
  } catch (const CaseError& error) {
    for (const CaseProblem& problem : error.problems()) texts.push_back(problem.text);
  }
  return texts;
}

const std::string kRateStage = "[[filling]]\nbegin = 0.0\nend = 50.0\nrate = 0.01\n";  // 18-21
const std::string kDesiccation = "[paths]\ndesiccation = \"yes\"\n";
// The drying crust runs on the legacy scheme only.
const std::string kLegacyScheme = "[numerics]\nscheme = \"legacy\"\n";
// Constants that are good in themselves: the cracking function at zero stress is 1/1^0.1 + 1/0.4 =
// 3.5, which is finite. A row that uses them is therefore refused for where the crust stands, not
// for its values.
const std::string kCrust = "[crust]\nA2 = 4.0\nB2 = -0.3\na = 1.0\nb = 1.0\nc = 0.1\nd = 0.4\n";
// Replaces one line by one line, so no later place moves. The row of desiccation with a schedule
// leaves it out, because a schedule on an evaporating top is a problem of its own and would add a
// second text.
const std::pair<std::size_t, std::string> kEvaporatingTop{13, "top = \"evaporation\""};

// Since whole lists are compared, a row has to be wrong in one respect only. Where a change would
// break a second rule, the row also sets what is needed to satisfy that rule, such as the
// evaporating top and the legacy scheme beside desiccation.
TEST(CaseCheck, EachBadCaseIsNamedWithItsKeyAndReason) {
  std::string many_stages;
  // 51 is the smallest number of stages over the limit of 50. Stage i runs from i to i + 1 and
  // begins where the one before ends, and without a rate it is a pause, so nothing but the count
  // is wrong.
  for (int i = 0; i < 51; ++i) {
    many_stages += "[[filling]]\nbegin = " + std::to_string(i) + "\nend = " + std::to_string(i + 1) + "\n";
  }

  // A place is line:column, with the column at the value: "A1 = " takes five characters, so its
  // value is at 6. A problem of a whole section or stage points at column 1 of its header, and a
  // missing section has no line at all. For the first row, 1.5e308 * 0.1^-0.2 is about 2.4e308,
  // above the largest double of 1.8e308; for C, 1e308 is multiplied by 7.92^4, about 3900.
  const Row rows[] = {
      // E0 = A1 Z1^B1 and K0 = C E0^D overflow although each constant is in range.
      {"A1 near the largest double", {{2, "A1 = 1.5e308"}}, "",
       {"case.toml:2:6: [material] A1 = 1.5e+308: with Z1 = 0.1 and B1 = -0.2 the void ratio at "
        "zero effective stress E0 = A1 Z1^B1 = inf is not a finite number > 0: expected "
        "constants that give one"}},
      {"-B1 near the largest double", {{3, "B1 = -1e308"}}, "",
       {"case.toml:2:6: [material] A1 = 5: with Z1 = 0.1 and B1 = -1e+308 the void ratio at "
        "zero effective stress E0 = A1 Z1^B1 = inf is not a finite number > 0: expected "
        "constants that give one"}},
      {"C near the largest double", {{5, "C = 1e308"}}, "",
       {"case.toml:5:5: [material] C = 1e+308: with D = 4 and E0 = 7.924465962305568 the "
        "conductivity at E0, K0 = C E0^D = inf, is not a finite number > 0: expected constants "
        "that give one"}},
      {"D near the largest double", {{6, "D = 1e308"}}, "",
       {"case.toml:5:5: [material] C = 1e-05: with D = 1e+308 and E0 = 7.924465962305568 the "
        "conductivity at E0, K0 = C E0^D = inf, is not a finite number > 0: expected constants "
        "that give one"}},
      {"solids lighter than water", {{7, "GS = 0.9"}}, "",
       {"case.toml:7:6: [material] GS = 0.9 is out of range: expected a number >= 1 (specific "
        "gravity of the solids: solids lighter than water float, and a layer of them does not "
        "settle under its own weight)"}},
      {"a value for a boundary that does not read it, even 0",
       {{13, "top = \"surcharge\"\nevaporation_rate = 0.0"}}, "",
       {"case.toml:14:20: [boundaries] evaporation_rate: is read only with top = "
        "\"evaporation\", and the top here is \"surcharge\""}},
      {"a base head on an impervious base", {{14, "bottom = \"impervious\"\nbottom_head = 2.0"}},
       "",
       {"case.toml:15:15: [boundaries] bottom_head: is read only with bottom = "
        "\"pressure-head\", and the bottom here is \"impervious\""}},
      {"a negative surcharge", {{13, "top = \"surcharge\"\nsurcharge = -1"}}, "",
       {"case.toml:14:13: [boundaries] surcharge = -1 is out of range: expected a number >= 0 "
        "(LT, the stress on a surcharged top)"}},
      // Water poured onto the top is not evaporation: the legacy scheme would
      // ignore the sign and the adaptive one pile the water into the soil.
      {"a negative evaporation rate", {{13, "top = \"evaporation\"\nevaporation_rate = -1.0"}},
       "",
       {"case.toml:14:20: [boundaries] evaporation_rate = -1 is out of range: expected a number "
        ">= 0 (VT, the rate at which water evaporates through an evaporating top, a velocity; "
        "water standing on the surface is a drained top (top = \"surcharge\"), not a negative "
        "rate)"}},
      {"overlapping stages", {}, kRateStage + "[[filling]]\nbegin = 40.0\nend = 60.0\n",
       {"case.toml:23:9: [filling 2] begin = 40 is before the end 50 of stage 1: stages come in "
        "time order and do not overlap"}},
      {"a pause that ends before it begins", {},
       kRateStage + "[[filling]]\nbegin = 70.0\nend = 60.0\n",
       {"case.toml:24:7: [filling 2] end = 60 is not after begin = 70: a stage ends after it "
        "begins (a layer placed at once is { at, height })"}},
      {"a negative rate", {}, "[[filling]]\nbegin = 0.0\nend = 50.0\nrate = -0.01\n",
       {"case.toml:21:8: [filling 1] rate = -0.01 is out of range: expected a number > 0 "
        "(height of soil at E0 placed on top per unit time)"}},
      {"a negative height", {}, kRateStage + "[[filling]]\nat = 60.0\nheight = -1.0\n",
       {"case.toml:24:10: [filling 2] height = -1 is out of range: expected a number > 0 "
        "(height of the layer, at E0)"}},
      {"a stage before the start", {}, "[[filling]]\nbegin = -5.0\nend = 50.0\nrate = 0.01\n",
       {"case.toml:19:9: [filling 1] begin = -5 is before the start 0: a stage begins at or "
        "after the start"}},
      {"a stage of two kinds", {}, "[[filling]]\nbegin = 0.0\nend = 50.0\nheight = 1.0\n",
       {"case.toml:18:1: [filling 1]: a stage is { begin, end, rate } (a rate), { begin, end } "
        "(a pause) or { at, height } (a layer placed at once), not a mix of them"}},
      {"too many stages", {}, many_stages,
       {"case.toml:18:1: [[filling]] holds 51 stages: at most 50 are allowed"}},
      {"a schedule on an evaporating top", {kEvaporatingTop}, kRateStage,
       {"case.toml:18:1: [[filling]]: a filling schedule needs a surcharged top; an evaporating "
        "top (top = \"evaporation\") is refused with it"}},
      {"a schedule under a surcharge on the legacy scheme",
       {{13, "top = \"surcharge\"\nsurcharge = 5"}},
       kRateStage + "[numerics]\nscheme = \"legacy\"\n",
       {"case.toml:14:13: [boundaries] surcharge = 5: the legacy scheme places a filling "
        "schedule on a top free of load: a surcharge with a filling schedule runs on the "
        "adaptive scheme ([numerics] scheme = \"adaptive\"), where it acts on the surface the "
        "fill has reached"}},
      {"a new layer's schedule that begins with a layer", {}, "[[filling]]\nat = 0.0\nheight = 1.0\n",
       {"case.toml:18:1: [filling 1]: the schedule of a new layer cannot begin with a layer "
        "placed at once: give its height as [layer] H0, or begin with a rate or a pause"}},
      {"an empty pond that begins with a pause", {{10, "H0 = 0.0"}},
       "[[filling]]\nbegin = 0.0\nend = 10.0\n[[filling]]\nbegin = 10.0\nend = 20.0\nrate = 0.1\n",
       {"case.toml:10:6: [layer] H0 = 0: a pond that starts empty needs a first filling stage "
        "that places soil at a rate (a pause or a layer first would leave nothing to start "
        "from)"}},
      {"a pond with neither H0 nor a schedule", {{10, ""}}, "",
       {"case.toml:9:1: [layer] lacks the key H0: expected a number > 0 (initial height of the "
        "slurry)"}},
      {"the old staged-filling switch without a schedule", {},
       "[paths]\nstaged_filling = \"yes\"\n",
       {"case.toml:19:18: [paths] staged_filling: a staged run is given by its filling "
        "schedule: give the stages as [[filling]] (the key alone places nothing)"}},
      {"desiccation without the crust", {kEvaporatingTop}, kDesiccation + kLegacyScheme,
       {"case.toml:19:15: [paths] desiccation: the desiccation path needs the constants of the "
        "drying crust (shrinkage law, cracking function, crack-wall loss): give them in the "
        "section [crust]"}},
      {"a crust without desiccation", {}, kCrust,
       {"case.toml:18:1: [crust] is read only on a run with desiccation (desiccation = \"yes\" "
        "in [paths])"}},
      // (1e-300)^2 underflows to 0, so 1/a^c is infinite.
      {"a cracking function without a finite value", {kEvaporatingTop},
       kDesiccation + "[crust]\nA2 = 4.0\nB2 = -0.3\na = 1e-300\nb = 1.0\nc = 2\nd = 0.4\n" +
           kLegacyScheme,
       {"case.toml:23:5: [crust] a = 1e-300: with c = 2 and d = 0.4 the cracking function at "
        "zero stress, 1/a^c + 1/d = inf, is not finite: expected constants that give a finite "
        "crust void ratio"}},
      {"desiccation with a schedule", {}, kDesiccation + kCrust + kRateStage + kLegacyScheme,
       {"case.toml:19:15: [paths] desiccation: the desiccation path places no filling: a run "
        "with desiccation takes no [[filling]] schedule"}},
      {"nine elements", {}, "[numerics]\nelements = 9\n",
       {"case.toml:19:12: [numerics] elements = 9 is out of range: expected an integer from 10 "
        "to 20000 (elements of the column in the adaptive scheme)"}},
      // Tolerances that double arithmetic cannot meet, or that end a run far from its
      // answer, with either scheme (only the adaptive one reads them).
      {"a relative tolerance of one", {}, "[numerics]\nrtol = 1.0\n",
       {"case.toml:19:8: [numerics] rtol = 1 is out of range: expected a number from 1e-12 to "
        "0.01 (relative tolerance of the adaptive time integration: a tighter one asks for more "
        "digits than double arithmetic carries, a looser one gives no meaningful answer)"}},
      {"a relative tolerance of a tenth", {}, "[numerics]\nscheme = \"adaptive\"\nrtol = 0.1\n",
       {"case.toml:20:8: [numerics] rtol = 0.1 is out of range: expected a number from 1e-12 to "
        "0.01 (relative tolerance of the adaptive time integration: a tighter one asks for more "
        "digits than double arithmetic carries, a looser one gives no meaningful answer)"}},
      {"a relative tolerance below the rounding", {}, "[numerics]\nrtol = 1e-14\n",
       {"case.toml:19:8: [numerics] rtol = 1e-14 is out of range: expected a number from 1e-12 "
        "to 0.01 (relative tolerance of the adaptive time integration: a tighter one asks for more "
        "digits than double arithmetic carries, a looser one gives no meaningful answer)"}},
      // E0 = 5 0.1^-0.2 = 7.92447.
      {"an absolute tolerance of one", {}, "[numerics]\natol = 1.0\n",
       {"case.toml:19:8: [numerics] atol = 1 is out of range: expected a number from "
        "7.924465962305568e-20 to 0.07924465962305569, 1e-20 to 0.01 of E0 = A1 Z1^B1 = "
        "7.924465962305568 (absolute tolerance of the adaptive time integration, whose order "
        "the void ratios of the column share: a smaller one asks for more digits than double "
        "arithmetic carries, a larger one gives no meaningful answer)"}},
      {"an absolute tolerance near the least double", {}, "[numerics]\natol = 1e-300\n",
       {"case.toml:19:8: [numerics] atol = 1e-300 is out of range: expected a number from "
        "7.924465962305568e-20 to 0.07924465962305569, 1e-20 to 0.01 of E0 = A1 Z1^B1 = "
        "7.924465962305568 (absolute tolerance of the adaptive time integration, whose order "
        "the void ratios of the column share: a smaller one asks for more digits than double "
        "arithmetic carries, a larger one gives no meaningful answer)"}},
      {"an absolute tolerance of zero", {}, "[numerics]\natol = 0.0\n",
       {"case.toml:19:8: [numerics] atol = 0 is out of range: expected a number > 0 (absolute "
        "tolerance of the adaptive time integration)"}},
      // The weight of the 10 m slurry's solids in water, (GS - 1) GW 10 / (1 + E0) = 18.1,
      // less GW (HB - 10) leaves the base of a head of 12 m a stress of -1.5.
      {"a head that leaves the adaptive scheme's base no stress",
       {{14, "bottom = \"pressure-head\"\nbottom_head = 12.0"}},
       "[numerics]\nscheme = \"adaptive\"\n",
       {"case.toml:20:10: [numerics] scheme = \"adaptive\": the pressure head at the base "
        "leaves no positive effective stress there"}},
      // An upward flow of 1 m/day lifts the soft slurry off its base: at rest its base
      // settles at K0 (GS - 1)/(1 + E0) = 0.0073 m/day.
      {"a base flow that draws the column apart",
       {{14, "bottom = \"velocity\"\nbottom_velocity = 1.0"}},
       "[numerics]\nscheme = \"adaptive\"\n",
       {"case.toml:20:10: [numerics] scheme = \"adaptive\": the flow through the base would draw "
        "the column apart (its effective stress would fall below zero): no steady state"}},
      {"no step allowed", {{16, "max_step = 5.0\nmax_steps = 0"}}, "",
       {"case.toml:17:13: [time] max_steps = 0 is out of range: expected an integer from 1 to "
        "2147483647 (bound on the accepted steps of the run)"}},
      // Cut to 32 bits these would read as other values (2 is "no").
      {"a bound beyond 32 bits", {{16, "max_step = 5.0\nmax_steps = 4294967296"}}, "",
       {"case.toml:17:13: [time] max_steps = 4294967296 is beyond 32 bits: expected an integer "
        "from 1 to 2147483647 (bound on the accepted steps of the run)"}},
      {"a code beyond 32 bits", {}, "[paths]\ndesiccation = 4294967298\n",
       {"case.toml:19:15: [paths] desiccation = 4294967298 is beyond 32 bits: expected one of "
        "\"yes\", \"no\" or a code 1, 2 or above"}},
      // The output times are not judged against a start that is not a number.
      {"a start that is not a number",
       {{16, "start = nan\nmax_step = 5.0"}, {17, "output = [-50.0, 10.0]"}}, "",
       {"case.toml:16:9: [time] start = nan is out of range: expected a finite number (real "
        "time of the initial state)"}},
      {"a start that is a word",
       {{16, "start = \"soon\"\nmax_step = 5.0"}, {17, "output = [-50.0, 10.0]"}}, "",
       {"case.toml:16:9: [time] start: expected a finite number (real time of the initial "
        "state), found a string"}},
      {"a missing section is one problem, not one a key", {{1, ""}, {2, ""}, {3, ""}, {4, ""},
                                                           {5, ""}, {6, ""}, {7, ""}, {8, ""}},
       "", {"case.toml: the section [material] is missing"}},
  };
  // The rows are independent, and EXPECT lets the loop go on, so one run of the test shows every
  // row that differs, by its description.
  for (const Row& row : rows) {
    EXPECT_EQ(problems_of(case_text(row)), row.problems) << row.what;
  }
}

// A case built in code, the good case of the file above.
Case good_case() { return test::slurry_case(); }

// A column whose own weight, at most GW GS H0, is lost against the stress
// offset Z1 settles by nothing but rounding: refused, on the smaller of the
// two figures (the one out of the ordinary), with both named. What ordinary
// units give, a laboratory column or stresses in MPa, passes.
TEST(CaseCheck, AColumnWithoutWeightIsRefused) {
  // Holds the three figures the rule weighs against each other, GW GS H0 and Z1, apart from GS,
  // which stays that of the good case.
  struct WeightRow {
    const char* what;
    double H0, GW, Z1;
    // With a profile, H0 is 0 in these rows and the height comes from the elevations, so the
    // problem is named at the profile instead of at H0.
    std::vector<std::pair<double, double>> profile;  // elevation, e; none for a new layer
    const char* key;  // of the one problem; none when the case is good
  };
  // The limit is GW GS H0 = 1e-9 Z1, which for GW = 9.81, GS = 2.65 and Z1 = 0.1 means H0 =
  // 3.85e-12. The two rows around it lie a thousandth to either side, far more than rounding can
  // move. The laboratory column gives 9.81 * 2.65 * 0.01 = 0.26 against a limit of 1e-10, and the
  // column in MPa 0.26 against 1e-13.
  const WeightRow rows[] = {
      {"a column far thinner than its units", 1e-300, 9.81, 0.1, {}, "layer.H0"},
      {"a unit weight of water that weighs nothing", 10.0, 1e-300, 0.1, {}, "material.GW"},
      {"a continued profile of no thickness", 0.0, 9.81, 0.1, {{0.0, 3.0}, {1e-300, 3.0}},
       "continuation.profile"},
      {"just below a billionth of Z1", 0.999e-9 * 0.1 / (9.81 * 2.65), 9.81, 0.1, {}, "layer.H0"},
      {"just above it", 1.001e-9 * 0.1 / (9.81 * 2.65), 9.81, 0.1, {}, nullptr},
      {"a laboratory column", 0.01, 9.81, 0.1, {}, nullptr},
      {"stresses in MPa", 10.0, 0.00981, 1e-4, {}, nullptr},
      {"a continued profile", 0.0, 9.81, 0.1, {{0.0, 3.0}, {2.0, 5.0}}, nullptr},
  };
  for (const WeightRow& row : rows) {
    // Adds the row's name to a failure of any check below, as most of them do not print it.
    SCOPED_TRACE(row.what);
    Case c = good_case();
    c.layer.H0 = row.H0;
    c.material.GW = row.GW;
    c.material.Z1 = row.Z1;
    // Scaling A1 keeps E0 = A1 Z1^B1 at 7.92 when Z1 changes, so that only the weight is on trial.
    // For Z1 = 1e-4, A1 = 5 * 1000^-0.2 = 1.256, and 1.256 * (1e-4)^-0.2 is 7.92 again; for Z1 =
    // 0.1 the factor is 1.
    c.material.A1 = 5.0 * std::pow(0.1 / row.Z1, -0.2);  // E0 as the good case's
    c.layer.ME = 0.5;
    for (const auto& [z, e] : row.profile) c.profile.push_back({z, e});
    const std::vector<CaseProblem> problems = check_case(c);
    if (row.key == nullptr) {
      // The text after << is evaluated only when the expectation fails, that is when there is a
      // first problem, so front() is not called on an empty list.
      EXPECT_TRUE(problems.empty()) << problems.front().text;
      continue;
    }
    // Must stop the test, not just record a failure, because the lines below index the first
    // problem. It also holds the check to one problem for the product, not one for each of its
    // factors.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, row.key);
    EXPECT_NE(problems[0].text.find("is below a billionth of the law's stress offset Z1"),
              std::string::npos)
        << problems[0].text;
    // Both factors have to appear in the text, whichever of them the key names. A key that starts
    // with m is the material.GW row, whose GW prints as 1e-300; the other refused rows have a GW
    // of 9.81. A new refused row with another GW needs its own figure here.
    EXPECT_NE(problems[0].text.find("GW GS H0 = " + std::string(row.key[0] == 'm' ? "1e-300" : "9.81")),
              std::string::npos)
        << problems[0].text;
  }
  // Through a case file, the problem is placed at the key it names.
  Row file_row{"H0 = 1e-300", {{10, "H0 = 1e-300"}}, "", {}};
  const std::vector<std::string> texts = problems_of(case_text(file_row));
  ASSERT_EQ(texts.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix and leaves the rest of the long text open.
  EXPECT_EQ(texts[0].rfind("case.toml:10:6: [layer] H0 = 1e-300: the column's weight", 0), 0u)
      << texts[0];
}

// Puts four unrelated problems into one case, to show that the check collects them all instead of
// stopping at the first, and in what order: material, boundaries, filling, continuation.
TEST(CaseCheck, CasesBuiltInCodeGetProblemsWithoutAPlace) {
  // The starting case has to be free of problems, or the list of four below would not be due to
  // the four changes.
  EXPECT_TRUE(check_case(good_case()).empty());

  Case c = good_case();
  c.material.A1 = 1.5e308;
  // A cast can put a number into the field that none of the named tops has. The check must catch
  // it by value and report the number itself, 7, beside the codes it knows.
  c.boundaries.top = static_cast<TopBoundary>(7);
  // A comparison with NaN is false, so a test of the form e <= 0 would let this value pass; the
  // check has to ask for what is good. The elevations rise and the first pair is sound, which
  // leaves one problem in the profile.
  c.profile = {{0.0, 3.0}, {1.0, std::numeric_limits<double>::quiet_NaN()}};
  // A layer that begins at 5 and ends at 6 can be built only in code, as a file gives a layer the
  // single time "at". The profile makes this a continued column, so the rule that a new layer's
  // schedule cannot begin with a placed layer adds no problem to the list.
  c.filling = {{FillingStage::Kind::Layer, 5.0, 6.0, 0.0, 1.0}};
  const std::vector<CaseProblem> problems = check_case(c);
  std::vector<std::string> texts;
  for (const CaseProblem& p : problems) {
    EXPECT_TRUE(p.file.empty()) << p.text;
    EXPECT_EQ(p.line, 0) << p.text;
    texts.push_back(p.text);
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "[material] A1 = 1.5e+308: with Z1 = 0.1 and B1 = -0.2 the void ratio at zero "
                "effective stress E0 = A1 Z1^B1 = inf is not a finite number > 0: expected "
                "constants that give one",
                "[boundaries] top = 7 is not a code of it: expected one of \"evaporation\", "
                "\"surcharge\" or a code 1, 2",
                "[filling 1] at = 5: a layer is placed at once: its end must be its time "
                "(begin), not 6",
                "[continuation] profile, pair 2: void ratio nan is out of range: expected a "
                "number > 0"}));
  // The comparison above only records a failure, so the size is asserted before the fourth problem
  // is indexed.
  ASSERT_EQ(problems.size(), 4u);
  // The index in a key counts from 1, like "pair 2" in the text: the bad pair is element 1 of the
  // vector.
  EXPECT_EQ(problems[3].key, "continuation.profile[2].void_ratio");
  EXPECT_EQ(problems[3].value, "nan");
}

// What the run refuses after it has written its echo ("input") or opened its
// result files, the check refuses before: each case here is refused by a
// session's run (those marked so: the others the check refuses on grounds of
// its own), and by the check. Cases the check passes run without a refusal.
TEST(CaseCheck, WhatTheRunWouldRefuseIsRefusedFirst) {
  // One change to the good case. The change is a plain function pointer, so the lambdas in the
  // tables cannot capture anything and have to set all they need on the case they are given.
  struct Variant {
    const char* what;
    void (*change)(Case&);
    // Read by the loop over the bad cases only. False marks a case that the check refuses on
    // grounds of its own, as it does the infinite void ratio; the run is then not started.
    bool run_refuses = true;
  };
  // Most rows break one rule on a case that is otherwise good. D = -1e308 goes the other way from
  // the overflows: E0 = 7.92 is above 1, so E0^D underflows to 0 and K0 = 0 is not a number > 0.
  const Variant bad[] = {
      {"A1 overflowing E0", [](Case& c) { c.material.A1 = 1.5e308; }},
      {"B1 overflowing E0", [](Case& c) { c.material.B1 = -1e308; }},
      {"C overflowing K0", [](Case& c) { c.material.C = 1e308; }},
      {"D overflowing K0", [](Case& c) { c.material.D = 1e308; }},
      {"D underflowing K0", [](Case& c) { c.material.D = -1e308; }},
      {"B1 not a number", [](Case& c) { c.material.B1 = std::nan(""); }},
      {"GW zero", [](Case& c) { c.material.GW = 0.0; }},
      {"no height", [](Case& c) { c.layer.H0 = 0.0; }},
      {"max_step infinite", [](Case& c) { c.times.max_step = std::numeric_limits<double>::infinity(); }},
      {"output before the start", [](Case& c) { c.times.output = {-1.0}; }},
      {"a void ratio at -1", [](Case& c) { c.profile = {{0.0, 3.0}, {1.0, -1.0}}; }},
      {"a void ratio not a number",
       [](Case& c) { c.profile = {{0.0, 3.0}, {1.0, std::nan("")}}; }},
      {"a void ratio infinite",
       [](Case& c) { c.profile = {{0.0, std::numeric_limits<double>::infinity()}, {1.0, 3.0}}; },
       false},
      {"elevations not increasing", [](Case& c) { c.profile = {{1.0, 3.0}, {1.0, 4.0}}; }},
      {"a stage that ends before it begins",
       [](Case& c) { c.filling = {{FillingStage::Kind::Rate, 20.0, 10.0, 0.01, 0.0}}; }},
      {"a schedule on an evaporating top",
       [](Case& c) {
         // The stage is a good one, from 0 to 10 at a rate, so it is the pairing with this top
         // that is refused.
         c.boundaries.top = TopBoundary::Evaporation;
         c.filling = {{FillingStage::Kind::Rate, 0.0, 10.0, 0.01, 0.0}};
       }},
      {"a schedule under a surcharge",
       [](Case& c) {
         // Refused because the loop below puts the case on the legacy scheme, which places a
         // schedule on a top free of load; the surcharge and the stage are each fine alone.
         c.boundaries.surcharge = 5.0;
         c.filling = {{FillingStage::Kind::Rate, 0.0, 10.0, 0.01, 0.0}};
       }},
      {"a new layer's schedule that begins with a layer",
       [](Case& c) { c.filling = {{FillingStage::Kind::Layer, 5.0, 5.0, 0.0, 1.0}}; }},
      {"desiccation without the crust",
       [](Case& c) {
         c.boundaries.top = TopBoundary::Evaporation;
         c.paths.desiccation = Desiccation::Yes;
       }},
      {"desiccation with a crust left at zero",
       [](Case& c) {
         c.boundaries.top = TopBoundary::Evaporation;
         c.paths.desiccation = Desiccation::Yes;
         // Unlike the row before, a crust is given here, so testing for its presence is not
         // enough: with d = 0 the term 1/d of the cracking function is not finite.
         c.paths.crust = Crust{};
       }},
      {"asking the console without answers",
       [](Case& c) { c.paths.desiccation = Desiccation::Ask; }},
  };
  // The other direction: cases near the refused ones that both the check and the run have to
  // accept, so that the check does not grow stricter than it should.
  const Variant good[] = {
      {"as it is", [](Case&) {}, false},
      {"under a surcharge on a pressure-head base",
       [](Case& c) {
         c.boundaries.surcharge = 5.0;
         c.boundaries.bottom = BottomBoundary::PressureHead;
         // A head of 10 equals the height of the slurry, so it takes nothing from the stress at
         // the base; the head of 12 in the file rows is the one that does.
         c.boundaries.bottom_head = 10.0;
       },
       false},
      {"an empty pond filled at a rate",
       [](Case& c) {
         c.layer.H0 = 0.0;
         // An empty pond has to start with a stage that places soil at a rate: here 5 * 0.1 = 0.5
         // of height before the pause. Each stage begins where the last one ended, and the layer
         // has its end equal to its begin, as a layer placed at once must.
         c.filling = {{FillingStage::Kind::Rate, 0.0, 5.0, 0.1, 0.0},
                      {FillingStage::Kind::Pause, 5.0, 8.0, 0.0, 0.0},
                      {FillingStage::Kind::Layer, 8.0, 8.0, 0.0, 0.5}};
       },
       false},
      {"a drying crust",
       [](Case& c) {
         c.boundaries.top = TopBoundary::Evaporation;
         c.boundaries.evaporation_rate = 0.005;
         c.paths.desiccation = Desiccation::Yes;
         // The first six constants are those of kCrust, with 3.5 for the cracking function at zero
         // stress.
         c.paths.crust = Crust{4.0, -0.3, 1.0, 1.0, 0.1, 0.4, 0.0, 0.0};
       },
       false},
  };
  // Runs the case for real in a scratch directory and tells whether it was refused for its input.
  // Any other status, a failure of another kind included, counts as not refused.
  const auto refused_by_run = [](const Case& c) {
    case_file::CaseInputs run = case_file::inputs_of(c);
    std::vector<double> matrix(51 * 3, 0.0), vectors(3, 0.0);
    // Copies, so that each of the five arrays handed to the session has storage of its own and
    // results written to one do not overwrite another.
    std::vector<double> a = matrix, b = matrix, v = vectors;
    std::ostringstream console;
    // An empty stream is at its end on the first read, so a run that asks a question gets no
    // answer instead of waiting at the terminal.
    std::istringstream no_input;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "slurox_case_check_run";
    // The directory has the same name for every call, which works because the calls follow one
    // another and each removes it with its files at the end.
    std::filesystem::create_directories(dir);
    Session session(dir, console, no_input);
    const RunResult result = session.run(run.inputs, {matrix, a, b, vectors, v});
    std::filesystem::remove_all(dir);
    return result.status == SLUROX_STATUS_REFUSED_INPUT;
  };
  // What the legacy run refuses: the case on its scheme.
  for (const Variant& variant : bad) {
    Case c = good_case();
    c.numerics.scheme = Scheme::Legacy;
    // Scheme and output time are set before the change, so that a variant can replace them. The
    // other way round, the output time of -1 would be overwritten by 1 and that row would become a
    // good case.
    c.times.output = {1.0};
    variant.change(c);
    // The check is asked about the very case the run is then given, so the two verdicts are about
    // the same values.
    EXPECT_FALSE(check_case(c).empty()) << variant.what;
    if (variant.run_refuses) {
      EXPECT_TRUE(refused_by_run(c)) << variant.what;
    }
  }
  for (const Variant& variant : good) {
    Case c = good_case();
    c.numerics.scheme = Scheme::Legacy;
    c.times.output = {1.0};
    variant.change(c);
    const std::vector<CaseProblem> problems = check_case(c);
    EXPECT_TRUE(problems.empty()) << variant.what << ": "
                                  << (problems.empty() ? "" : problems.front().text);
    // A refusal here would mean that the run applies a rule the check does not know, and the case
    // would be stopped only after files had been written.
    EXPECT_FALSE(refused_by_run(c)) << variant.what;
  }
}

}  // namespace
}  // namespace slurox
