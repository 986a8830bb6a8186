// The case file: a good case becomes the case's values (codes, output times,
// the given profile of a continued run), and every kind of bad input is
// reported with the place in the file, the key and what was expected.

#include "slurox/case.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace slurox {
namespace {

// A good case, one key a line, so that a test can name the line it changes.
std::vector<std::string> good_lines() {
  return {
      "[material]",                    // 1
      "A1 = 5.0",                      // 2
      "B1 = -0.2",                     // 3
      "Z1 = 0.1",                      // 4
      "C = 1.0e-5",                    // 5
      "D = 4",                         // 6: an integer is a number too
      "GS = 2.65",                     // 7
      "GW = 9.81",                     // 8
      "[layer]",                       // 9
      "H0 = 10",                       // 10
      "ME = 0.5",                      // 11
      "[boundaries]",                  // 12
      "top = \"surcharge\"",           // 13
      "bottom = \"impervious\"",       // 14
      "[time]",                        // 15
      "start = 2.0",                   // 16
      "max_step = 5.0",                // 17
      "output = [10.0, 30.0, 100.0]",  // 18
  };
}

// Each entry gets its own newline, the last one included, so appended text starts on a fresh line.
// An entry that itself holds a newline becomes several lines of the file and pushes the later ones
// down.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The good case with lines replaced (numbered from 1); an empty text blanks a
// line, so that the lines after it keep their numbers.
std::string edited(std::initializer_list<std::pair<std::size_t, std::string>> edits) {
  // Works on a fresh copy, so no edit leaks into another case. The numbers must lie in 1 to 18,
  // since the subscript does not check them.
  std::vector<std::string> lines = good_lines();
  for (const auto& [number, text] : edits) lines[number - 1] = text;
  return join(lines);
}
std::string with_line(std::size_t number, const std::string& text) {
  return edited({{number, text}});
}

// Turns a refusal into plain texts, in the order in which the error holds them. A case that is
// accepted marks the test as failed but still returns, with an empty list, so a caller must check
// for that before it takes the first entry.
std::vector<std::string> problems_of(const std::string& text) {
  try {
    parse_case(text, "case.toml");
  } catch (const CaseError& error) {
    std::vector<std::string> texts;
    for (const CaseProblem& problem : error.problems()) texts.push_back(problem.text);
    return texts;
  }
  // The non-fatal form is needed here: FAIL() returns without a value, which a function that
  // returns a vector cannot do.
  ADD_FAILURE() << "the case was accepted";
  return {};
}

// The numbers are compared exactly, not within a tolerance: a decimal in the file must become the
// same double as the same decimal written in C++.
TEST(CaseFile, GoodCaseGivesItsValues) {
  const Case parsed = parse_case(join(good_lines()), "case.toml");
  EXPECT_EQ(parsed.material.A1, 5.0);
  EXPECT_EQ(parsed.material.B1, -0.2);
  EXPECT_EQ(parsed.material.Z1, 0.1);
  EXPECT_EQ(parsed.material.C, 1.0e-5);
  EXPECT_EQ(parsed.material.D, 4.0);
  EXPECT_EQ(parsed.material.GS, 2.65);
  EXPECT_EQ(parsed.material.GW, 9.81);
  EXPECT_EQ(parsed.layer.H0, 10.0);
  EXPECT_EQ(parsed.layer.ME, 0.5);
  EXPECT_EQ(parsed.boundaries.top, TopBoundary::Surcharge);
  EXPECT_EQ(parsed.boundaries.bottom, BottomBoundary::Impervious);
  EXPECT_EQ(parsed.times.start, 2.0);
  EXPECT_EQ(parsed.times.max_step, 5.0);
  EXPECT_EQ(parsed.times.output, (std::vector<double>{10.0, 30.0, 100.0}));
  // From here on the checks concern what the good lines do not mention: the step bound, the paths,
  // a continued run, a filling schedule and the scheme all take their values from the defaults.
  EXPECT_EQ(parsed.times.max_steps, 1000000);
  EXPECT_EQ(parsed.paths.desiccation, Desiccation::No);
  EXPECT_FALSE(parsed.paths.crust);
  EXPECT_FALSE(parsed.continued());
  EXPECT_FALSE(parsed.is_staged());
  EXPECT_EQ(parsed.numerics.scheme, Scheme::Adaptive);  // the default scheme
}

// Each row replaces one of the two boundary lines and leaves the other as it was, so a row for the
// top still expects bottom code 1 and a row for the bottom still expects top code 2. This also
// shows that one key does not disturb the other.
TEST(CaseFile, BoundaryWordsAndNumbersGiveTheirCodes) {
  struct Word {
    std::size_t line;
    std::string text;
    std::int32_t top_code, bottom_code;
  };
  const Word words[] = {
      {13, "top = \"evaporation\"", 1, 1},   {13, "top = \"surcharge\"", 2, 1},
      {14, "bottom = \"impervious\"", 2, 1}, {14, "bottom = \"pressure-head\"", 2, 2},
      {14, "bottom = \"pervious\"", 2, 3},   {14, "bottom = \"velocity\"", 2, 4},
      {13, "top = 1", 1, 1},                  {14, "bottom = 3", 2, 3},
  };
  for (const Word& word : words) {
    const Case parsed = parse_case(with_line(word.line, word.text), "case.toml");
    // Compared as numbers, so that the table ties each word to its code; a renumbered enumerator
    // would fail here even though the words still parse.
    EXPECT_EQ(static_cast<std::int32_t>(parsed.boundaries.top), word.top_code) << word.text;
    EXPECT_EQ(static_cast<std::int32_t>(parsed.boundaries.bottom), word.bottom_code) << word.text;
  }
}

TEST(CaseFile, StartDefaultsToZeroAndNoOutputTimeIsAllowed) {
  std::vector<std::string> lines = good_lines();
  lines[15] = "";  // no start
  lines[17] = "output = []";
  const Case parsed = parse_case(join(lines), "case.toml");
  EXPECT_EQ(parsed.times.start, 0.0);
  EXPECT_TRUE(parsed.times.output.empty());
}

// Builds a case that starts from a given profile of three pairs, each an elevation and a void
// ratio, from the bottom up. An empty argument leaves H0 out; any other text stands in its place
// inside [layer].
std::string continued_case(const std::string& column_lines) {
  std::vector<std::string> lines = good_lines();
  lines[9] = column_lines;  // replaces H0
  lines.push_back("[continuation]");
  lines.push_back("profile = [[1.0, 3.0], [1.5, 4.0], [3.0, 7.5]]");
  return join(lines);
}

TEST(CaseFile, ProfileMakesAContinuedRun) {
  const Case parsed = parse_case(continued_case(""), "case.toml");
  // A fatal check, like the one on the size, because the lines below index into the profile.
  ASSERT_TRUE(parsed.continued());
  ASSERT_EQ(parsed.profile.size(), 3u);
  EXPECT_EQ(parsed.profile[0].elevation, 1.0);
  EXPECT_EQ(parsed.profile[2].elevation, 3.0);
  EXPECT_EQ(parsed.profile[1].void_ratio, 4.0);
  EXPECT_TRUE(parsed.continued_from.empty());
  // Without H0 the layer's height is that of the profile (0 in the case).
  EXPECT_EQ(parsed.layer.H0, 0.0);
  // A height that is given wins over the profile's own, which would be 3.0 - 1.0 = 2.0 here.
  EXPECT_EQ(parse_case(continued_case("H0 = 4.5"), "case.toml").layer.H0, 4.5);
}

// Compares whole messages, place included. A wrong value is placed at the value (in A1 = "5" the
// quote is column 6), an unknown key at its name, a missing key at the header of its section, and
// a missing section has no line at all, only the file.
TEST(CaseFile, EachKindOfBadInputIsNamedWithItsPlace) {
  struct Bad {
    const char* kind;
    std::string text;
    std::string problem;
  };
  const Bad cases[] = {
      {"missing key", with_line(5, ""),
       "case.toml:1:1: [material] lacks the key C: expected a number > 0 (constant of the "
       "conductivity law k = C e^D, a velocity)"},
      {"mistyped number", with_line(2, "A1 = \"5\""),
       "case.toml:2:6: [material] A1: expected a number > 0 (constant of the compression law "
       "e = A1 (sigma' + Z1)^B1), found a string"},
      {"mistyped code", with_line(14, "bottom = 3.0"),
       "case.toml:14:10: [boundaries] bottom: expected one of \"impervious\", "
       "\"pressure-head\", \"pervious\", \"velocity\" or a code 1, 2, 3, 4, found a number"},
      {"unknown word", with_line(13, "top = \"flux\""),
       "case.toml:13:7: [boundaries] top = \"flux\" is not known: expected one of "
       "\"evaporation\", \"surcharge\" or a code 1, 2"},
      {"code outside the list", with_line(14, "bottom = 5"),
       "case.toml:14:10: [boundaries] bottom = 5 is not a code of it: expected one of "
       "\"impervious\", \"pressure-head\", \"pervious\", \"velocity\" or a code 1, 2, 3, 4"},
      {"unknown key", with_line(8, "GW = 9.81\nE0 = 7.9"),
       "case.toml:9:1: unknown key \"E0\" in [material]: expected A1, B1, Z1, C, D, GS, GW"},
      {"not positive", with_line(5, "C = -1.0e-5"),
       "case.toml:5:5: [material] C = -1e-05 is out of range: expected a number > 0 (constant "
       "of the conductivity law k = C e^D, a velocity)"},
      {"not negative", with_line(3, "B1 = 0"),
       "case.toml:3:6: [material] B1 = 0 is out of range: expected a number < 0 (exponent of "
       "the compression law)"},
      {"not positive", with_line(11, "ME = 0"),
       "case.toml:11:6: [layer] ME = 0 is out of range: expected a number > 0 (minimum "
       "void ratio: a node reaching it stops the run)"},
      // E0 = 5 x 0.1^-0.2 = 5 x 1.5848931924611136 = 7.924465962305568.
      {"not below E0", with_line(11, "ME = 8"),
       "case.toml:11:6: [layer] ME = 8 is out of range: expected a number > 0 and below E0 = "
       "A1 Z1^B1 = 7.924465962305568 (minimum void ratio: a node reaching it stops the run)"},
      {"not finite", with_line(6, "D = inf"),
       "case.toml:6:5: [material] D = inf is out of range: expected a finite number (exponent "
       "of the conductivity law)"},
      {"not a number", with_line(17, "max_step = nan"),
       "case.toml:17:12: [time] max_step = nan is out of range: expected a number > 0 "
       "(largest time step)"},
      {"output not an array", with_line(18, "output = 10.0"),
       "case.toml:18:10: [time] output: expected an array of numbers such as [1.0, 2.0] "
       "(output times, ascending, after the start), found a number"},
      {"output entry mistyped", with_line(18, "output = [10.0, true]"),
       "case.toml:18:17: [time] output, entry 2: expected a finite number, found a boolean"},
      {"output before the start", with_line(18, "output = [2.0, 30.0]"),
       "case.toml:18:11: [time] output, entry 1 = 2: output times must come after the "
       "start 2"},
      {"output not ascending", with_line(18, "output = [10.0, 30.0, 30.0]"),
       "case.toml:18:23: [time] output, entry 3 = 30: output times must ascend, and this one "
       "is not after entry 2 = 30"},
      {"switch mistyped", join({join(good_lines()), "[numerics]\nerror_estimate = \"yes\""}),
       "case.toml:21:18: [numerics] error_estimate: expected true or false (whether the "
       "adaptive scheme estimates the error of its heights by a second run on half the cells), "
       "found a string"},
      {"missing section", edited({{12, ""}, {13, ""}, {14, ""}}),
       "case.toml: the section [boundaries] is missing"},
      {"not a section", edited({{1, "layer = 3\n[material]"}, {9, ""}, {10, ""}, {11, ""}}),
       "case.toml:1:9: layer: expected the section [layer], found an integer"},
  };
  for (const Bad& bad : cases) {
    const std::vector<std::string> problems = problems_of(bad.text);
    // Fatal, because front() on an empty vector is undefined, and the list is empty when the case
    // was accepted.
    ASSERT_FALSE(problems.empty()) << bad.kind;
    // Only the first problem is compared, so a row may raise further ones without failing. Tests
    // that need the exact number of problems compare the whole list instead.
    EXPECT_EQ(problems.front(), bad.problem) << bad.kind;
  }
}

TEST(CaseFile, SyntaxErrorIsPlaced) {
  // The rest of the line is the TOML reader's own description.
  const std::vector<std::string> problems = problems_of(with_line(4, "Z1 = = 0.1"));
  ASSERT_EQ(problems.size(), 1u);
  // Searching backwards from position 0 can match only at position 0, so this asks whether the
  // text starts with the prefix. Column 6 is the second equals sign of "Z1 = = 0.1".
  EXPECT_EQ(problems[0].rfind("case.toml:4:6: not a valid TOML file: ", 0), 0u) << problems[0];
}

// A fault of the profile as a whole, its count or its order, is placed at the opening bracket,
// column 11 after "profile = ". A fault inside a pair is placed at that pair or number: in the
// second pair of the fourth row the bracket is column 24 and the 0.0 column 30.
TEST(CaseFile, BadProfilesAreRefused) {
  struct Bad {
    std::string profile, problem;
  };
  // Line 20 holds the profile.
  const Bad cases[] = {
      {"[[1.0, 3.0]]",
       "case.toml:20:11: [continuation] profile holds 1 pairs: a profile needs 2 to 20000"},
      {"[[1.0, 3.0], [2.0, 4.0], [2.0, 5.0]]",
       "case.toml:20:11: [continuation] profile, pair 3: elevation 2 is not above the elevation "
       "2 of pair 2: elevations must increase from the bottom up"},
      {"[[3.0, 3.0], [2.0, 4.0]]",
       "case.toml:20:11: [continuation] profile, pair 2: elevation 2 is not above the elevation "
       "3 of pair 1: elevations must increase from the bottom up"},
      {"[[1.0, 3.0], [2.0, 0.0]]",
       "case.toml:20:30: [continuation] profile, pair 2: void ratio 0 is out of range: "
       "expected a number > 0"},
      {"[[1.0, 3.0], [2.0]]",
       "case.toml:20:24: [continuation] profile, pair 2: expected [elevation, void ratio], two "
       "numbers, found an array of 1 entry"},
      {"[[1.0, 3.0], 4.0]",
       "case.toml:20:24: [continuation] profile, pair 2: expected [elevation, void ratio], two "
       "numbers, found a number"},
      {"[[1.0, 3.0], [2.0, 4.0]]\ncontinue_from = \"earlier\"",
       "case.toml:21:17: [continuation] continue_from: give either profile or continue_from, "
       "not both"},
  };
  for (const Bad& bad : cases) {
    std::vector<std::string> lines = good_lines();
    lines.push_back("[continuation]");
    lines.push_back("profile = " + bad.profile);
    // The whole list is compared, so each bad profile must give exactly one problem and no
    // follow-on ones.
    EXPECT_EQ(problems_of(join(lines)), std::vector<std::string>{bad.problem}) << bad.profile;
  }
  // More pairs than the node capacity.
  std::string many = "profile = [";
  // Counts from 0 to 20000 inclusive, which is 20001 pairs, one more than allowed. The elevations
  // rise and the void ratios are positive, so the count is the only thing to refuse. TOML allows
  // the comma left after the last pair.
  for (int i = 0; i <= 20000; ++i) many += "[" + std::to_string(i) + ", 3.0],";
  std::vector<std::string> lines = good_lines();
  lines.push_back("[continuation]");
  lines.push_back(many + "]");
  EXPECT_EQ(problems_of(join(lines)),
            std::vector<std::string>{"case.toml:20:11: [continuation] profile holds 20001 pairs: "
                                     "a profile needs 2 to 20000"});
}

TEST(CaseFile, DesiccationCodeAboveTwoTakesTheConsoleAnswers) {
  std::vector<std::string> lines = good_lines();
  lines.push_back("[paths]");
  // Any code of 3 or more makes the three keys that follow necessary; they hold in the file what
  // the run would otherwise ask at its console.
  lines.push_back("desiccation = 7");
  lines.push_back("rate_tolerance = 1.0e-12");
  lines.push_back("iteration_tolerance = 0.1");
  lines.push_back("desiccation_answer = \"no\"");
  const Case parsed = parse_case(join(lines), "case.toml");
  // The code stays 7 and is not overwritten by the answer, which is kept apart in the answers.
  EXPECT_EQ(static_cast<std::int32_t>(parsed.paths.desiccation), 7);
  // Must be fatal: the next lines dereference the optional, which is undefined when it is empty.
  ASSERT_TRUE(parsed.paths.answers);
  EXPECT_EQ(parsed.paths.answers->rate_tolerance, 1.0e-12);
  EXPECT_EQ(parsed.paths.answers->iteration_tolerance, 0.1);
  EXPECT_EQ(parsed.paths.answers->desiccation, Desiccation::No);
  // A code above 2 does not by itself make a drying run; here the answer "no" decides.
  EXPECT_FALSE(parsed.has_desiccation());
}

TEST(CaseFile, PathKeysAreReadOnlyWithTheirCode) {
  struct Bad {
    std::vector<std::string> paths;
    std::string problem;
  };
  const Bad cases[] = {
      {{"desiccation = 3", "rate_tolerance = 1e-20", "desiccation_answer = 2"},
       "case.toml:19:1: [paths] lacks the key iteration_tolerance: expected a number > 0 "
       "(ERROR1, the convergence tolerance of the iteration)"},
      {{"rate_tolerance = 1e-20"},
       "case.toml:20:18: [paths] rate_tolerance: is read only with a desiccation code of 3 or "
       "more, which asks for it"},
      {{"desiccation = 0"},
       "case.toml:20:15: [paths] desiccation = 0 is not a code of it: expected one of \"yes\", "
       "\"no\" or a code 1, 2 or above"},
      {{"desiccation = 3", "rate_tolerance = 1e-20", "iteration_tolerance = 1e-20",
        "desiccation_answer = 1"},
       "case.toml:23:22: [paths] desiccation_answer: the desiccation path needs the constants "
       "of the drying crust (shrinkage law, cracking function, crack-wall loss): give them in "
       "the section [crust]"},
  };
  for (const Bad& bad : cases) {
    std::vector<std::string> lines = good_lines();
    lines.push_back("[paths]");
    lines.insert(lines.end(), bad.paths.begin(), bad.paths.end());
    // Appended after the [paths] keys, so that the line numbers in the expected messages hold.
    lines.push_back("[numerics]\nscheme = \"legacy\"");  // the drying crust's scheme
    EXPECT_EQ(problems_of(join(lines)), std::vector<std::string>{bad.problem}) << bad.problem;
  }
}

// Every key the loads, the schedule, the crust and the numerics add, read
// into the case.
TEST(CaseFile, NewKeysGiveTheirValues) {
  std::vector<std::string> lines = good_lines();
  // The value goes into the same entry as the boundary word because a key belongs to the section
  // above it; pushed at the end it would land in [time].
  lines[13] = "bottom = \"velocity\"\nbottom_velocity = -0.001";
  lines[15] = "";  // the schedule begins at the start, 0
  // Follows the output line directly and so still belongs to [time]. It has to come before the
  // first [[filling]] header, which would claim it.
  lines.push_back("max_steps = 2500");
  lines.push_back("[[filling]]\nbegin = 0.0\nend = 20.0\nrate = 0.25");
  // The keys that are present decide the kind of a stage: begin and end with a rate place material
  // steadily, begin and end alone are a pause, and at with height is a layer placed at once.
  lines.push_back("[[filling]]\nbegin = 20.0\nend = 50.0");
  lines.push_back("[[filling]]\nat = 60\nheight = 1.5");
  lines.push_back(
      "[numerics]\nscheme = \"legacy\"\nelements = 64\nrtol = 1e-5\natol = 1e-9\n"
      "error_estimate = false");
  const Case parsed = parse_case(join(lines), "case.toml");
  EXPECT_EQ(parsed.boundaries.bottom, BottomBoundary::Velocity);
  EXPECT_EQ(parsed.boundaries.bottom_velocity, -0.001);
  EXPECT_EQ(parsed.times.max_steps, 2500);
  ASSERT_EQ(parsed.filling.size(), 3u);
  EXPECT_EQ(parsed.filling[0].kind, FillingStage::Kind::Rate);
  EXPECT_EQ(parsed.filling[0].begin, 0.0);
  EXPECT_EQ(parsed.filling[0].end, 20.0);
  EXPECT_EQ(parsed.filling[0].rate, 0.25);
  EXPECT_EQ(parsed.filling[1].kind, FillingStage::Kind::Pause);
  EXPECT_EQ(parsed.filling[1].begin, 20.0);
  EXPECT_EQ(parsed.filling[1].end, 50.0);
  EXPECT_EQ(parsed.filling[2].kind, FillingStage::Kind::Layer);
  EXPECT_EQ(parsed.filling[2].begin, 60.0);
  // A layer takes no time, so its single time, 60, is stored as both begin and end.
  EXPECT_EQ(parsed.filling[2].end, 60.0);
  EXPECT_EQ(parsed.filling[2].height, 1.5);
  EXPECT_EQ(parsed.numerics.elements, 64);
  EXPECT_EQ(parsed.numerics.rtol, 1e-5);
  EXPECT_EQ(parsed.numerics.atol, 1e-9);
  // Compared with an optional that holds false, which an empty optional does not equal; a switch
  // that is given as false is thus told apart from one left out.
  EXPECT_EQ(parsed.numerics.error_estimate, std::optional<bool>(false));

  // A second case is needed because a case has one bottom boundary, and the velocity above leaves
  // no place for a pressure head.
  lines = good_lines();
  lines[12] = "top = \"surcharge\"\nsurcharge = 12.5";
  lines[13] = "bottom = \"pressure-head\"\nbottom_head = -1.5";
  const Case loaded = parse_case(join(lines), "case.toml");
  EXPECT_EQ(loaded.boundaries.surcharge, 12.5);
  EXPECT_EQ(loaded.boundaries.bottom_head, -1.5);
  // The values of boundaries that were not chosen stay at 0.
  EXPECT_EQ(loaded.boundaries.evaporation_rate, 0.0);
  EXPECT_EQ(loaded.boundaries.bottom_velocity, 0.0);
}

// The same schedule as [[filling]] sections, written as one array; both forms must fill the same
// stage list.
TEST(CaseFile, ScheduleAsAnArrayOfInlineTables) {
  std::vector<std::string> lines = good_lines();
  lines[9] = "";  // an empty pond
  // Without a start the run begins at 0, where the first stage begins. Both edits by index come
  // before the insert below, which moves every line down by one.
  lines[15] = "";
  // Before the first section, where a key belongs to no section.
  lines.insert(lines.begin(),
               "filling = [ { begin = 0.0, end = 5.0, rate = 0.1 }, { at = 8.0, height = 0.5 } ]");
  const Case parsed = parse_case(join(lines), "case.toml");
  ASSERT_EQ(parsed.filling.size(), 2u);
  EXPECT_TRUE(parsed.is_staged());
  EXPECT_EQ(parsed.layer.H0, 0.0);
  EXPECT_EQ(parsed.filling[0].rate, 0.1);
  EXPECT_EQ(parsed.filling[1].kind, FillingStage::Kind::Layer);
}

TEST(CaseFile, CrustGivesTheConstantsOfADryingRun) {
  std::vector<std::string> lines = good_lines();
  lines[12] = "top = \"evaporation\"\nevaporation_rate = 0.005";
  lines.push_back("[paths]\ndesiccation = \"yes\"");
  // ETA and CV are left out on purpose, so that the last two checks see their defaults.
  lines.push_back("[crust]\nA2 = 4.0\nB2 = -0.3\na = 1.0\nb = 1.0\nc = 0.1\nd = 0.4");
  lines.push_back("[numerics]\nscheme = \"legacy\"");
  const Case parsed = parse_case(join(lines), "case.toml");
  EXPECT_TRUE(parsed.has_desiccation());
  EXPECT_EQ(parsed.boundaries.evaporation_rate, 0.005);
  ASSERT_TRUE(parsed.paths.crust);
  // Refers into the parsed case, which lives to the end of the test; the check before it makes the
  // dereference valid.
  const Crust& k = *parsed.paths.crust;
  EXPECT_EQ(k.A2, 4.0);
  EXPECT_EQ(k.B2, -0.3);
  EXPECT_EQ(k.a, 1.0);
  EXPECT_EQ(k.b, 1.0);
  EXPECT_EQ(k.c, 0.1);
  EXPECT_EQ(k.d, 0.4);
  EXPECT_EQ(k.ETA, 0.0);  // both default to 0
  EXPECT_EQ(k.CV, 0.0);
}

TEST(CaseFile, EveryProblemIsReportedInTheOrderOfTheFile) {
  std::vector<std::string> lines = good_lines();
  // With A1 = -5 the bound E0 = A1 Z1^B1 would be about -7.92, and ME = 0.5 would lie above it.
  // The count of four requires that no such follow-on problem is reported for ME.
  lines[1] = "A1 = -5.0";
  lines[12] = "top = 2.5";
  lines[16] = "";  // no max_step
  lines.push_back("[output]");
  const std::vector<std::string> problems = problems_of(join(lines));
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].rfind("case.toml:2:6: [material] A1 = -5 is out of range", 0), 0u);
  EXPECT_EQ(problems[1].rfind("case.toml:13:7: [boundaries] top: expected one of", 0), 0u);
  EXPECT_EQ(problems[2].rfind("case.toml:15:1: [time] lacks the key max_step", 0), 0u);
  EXPECT_EQ(problems[3].rfind("case.toml:19:2: unknown section [output]", 0), 0u);
}

// A problem as a caller gets it: its place, key, value and reason apart.
TEST(CaseFile, ProblemsAreStructured) {
  // Catches the error itself, since problems_of keeps only the texts and drops the separate
  // fields.
  try {
    parse_case(with_line(11, "ME = 8"), "case.toml");
    FAIL() << "accepted";
  } catch (const CaseError& error) {
    ASSERT_EQ(error.problems().size(), 1u);
    const CaseProblem& p = error.problems()[0];
    EXPECT_EQ(p.file, "case.toml");
    EXPECT_EQ(p.line, 11);
    EXPECT_EQ(p.column, 6);
    // The key is the section and the name joined by a dot, while the text writes the same key as
    // "[layer] ME". The value is text, as it appears in the message.
    EXPECT_EQ(p.key, "layer.ME");
    EXPECT_EQ(p.value, "8");
    EXPECT_EQ(p.message.rfind("is out of range: expected a number > 0 and below E0", 0), 0u)
        << p.message;
    EXPECT_EQ(p.text, "case.toml:11:6: [layer] ME = 8 " + p.message);
    // With a single problem, what() is exactly the text of that problem.
    EXPECT_EQ(std::string(error.what()), p.text);
  }
}

TEST(CaseFile, BundledExamplesAreValid) {
  // The folder comes from a macro that the build has to define.
  const std::filesystem::path examples = SLUROX_EXAMPLES_DIR;
  // Counts the files read, because a loop over a folder with no case files would otherwise pass
  // without checking anything.
  std::size_t read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".toml") {
      continue;
    }
    // Non-fatal, so one bad example does not hide the others; the path names the one that failed.
    EXPECT_NO_THROW(read_case(entry.path())) << entry.path();
    ++read;
  }
  EXPECT_GE(read, 7u);
  const Case slurry = read_case(examples / "tailings_slurry.toml");
  EXPECT_FALSE(slurry.continued());
  EXPECT_EQ(slurry.layer.H0, 10.0);
  EXPECT_TRUE(read_case(examples / "continued_run.toml").continued());
}

TEST(CaseFile, FilesThatAreNoCaseFilesAreNamed) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  // The process id keeps test processes that run at the same time from using each other's files in
  // the shared temporary folder.
  const std::filesystem::path fifo =
      folder / ("slurox_case_fifo_" + std::to_string(::getpid()) + ".toml");
  const std::filesystem::path large =
      folder / ("slurox_case_large_" + std::to_string(::getpid()) + ".toml");
  // mkfifo fails when the name already exists, so a leftover is removed first; removing a path
  // that does not exist is no error.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // resize_file needs an existing file, so an empty one is created and closed first, then extended
  // to one byte past the bound without writing its content.
  std::ofstream{large}.close();
  std::filesystem::resize_file(large, kMaxCaseFileBytes + 1);
  struct Unreadable {
    std::filesystem::path path;
    std::string problem;
  };
  const Unreadable cases[] = {
      {"/nonexistent/case.toml", "/nonexistent/case.toml: cannot open the case file"},
      {folder, folder.string() + ": is a folder, not a case file"},
      // A device is no case file; nor is a pipe, which is refused without
      // waiting for a writer.
      {"/dev/zero",
       "/dev/zero: is not a regular file (a pipe, a device or a socket), not a case file"},
      {fifo, fifo.string() +
                 ": is not a regular file (a pipe, a device or a socket), not a case file"},
      // A regular file beyond the bound is read only to it.
      {large, large.string() + ": is larger than 16 MiB, more than a case file holds"},
  };
  for (const Unreadable& c : cases) {
    try {
      read_case(c.path);
      // Non-fatal, so the remaining paths are still tried when one of them is read after all.
      ADD_FAILURE() << "read: " << c.path;
    } catch (const CaseError& error) {
      ASSERT_EQ(error.problems().size(), 1u);
      // These texts have a path but no line or column, since the refusal concerns the file itself
      // and not a place in it.
      EXPECT_EQ(error.problems()[0].text, c.problem);
      EXPECT_EQ(error.problems()[0].file, c.path.string());
    }
  }
  // Removed only after the loop, which still needs both files on disk.
  std::filesystem::remove(fifo);
  std::filesystem::remove(large);
}

}  // namespace
}  // namespace slurox
