// The surcharge schedule of a case file: read into the case, written back as
// the same case, changed by its names, and each schedule a run could not
// follow refused with its key and line.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "slurox/case.hpp"

namespace slurox {
namespace {

// A good case on the adaptive scheme, one key a line; a row adds its
// schedule from line 20 on.
//    1 [material] .. 8 GW   9 [layer] 10 H0 11 ME   12 [boundaries] 13 top
//   14 bottom   15 [time] 16 max_step 17 output   18 [numerics] 19 scheme
std::string good_case(const std::string& top = "top = \"surcharge\"",
                      const std::string& scheme = "scheme = \"adaptive\"") {
  return "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\n"
         "GW = 9.81\n[layer]\nH0 = 10.0\nME = 0.5\n[boundaries]\n" +
         top + "\nbottom = \"impervious\"\n[time]\nmax_step = 5.0\noutput = [10.0, 100.0]\n" +
         "[numerics]\n" + scheme + "\n";
}

// A valid schedule on its own: the step at 30 comes before the ramp from 50 to 80. The last two
// refusals below reuse it, so that only the top or the scheme can be at fault there.
const std::string kCapAndRamp =
    "[[loads]]\nat = 30.0\nsurcharge = 20.0\n"             // lines 20-22
    "[[loads]]\nbegin = 50.0\nend = 80.0\nsurcharge = 35.0\n";  // lines 23-26

// Gives the problem texts in the order the error holds them, or an empty list if the case is
// accepted, which then differs from the list a refusal expects. An exception of another type
// passes through and fails the test.
std::vector<std::string> problems_of(const std::string& text) {
  std::vector<std::string> texts;
  try {
    parse_case(text, "case.toml");
  } catch (const CaseError& error) {
    for (const CaseProblem& problem : error.problems()) texts.push_back(problem.text);
  }
  return texts;
}

TEST(CaseLoads, ScheduleIsReadWrittenBackAndChangedByName) {
  const Case c = parse_case(good_case() + kCapAndRamp, "case.toml");
  ASSERT_EQ(c.loads.size(), 2u);
  // A step holds its one time as both begin and end, so at = 30.0 is read as 30.0, 30.0; a ramp
  // keeps its two times apart.
  EXPECT_EQ(c.loads[0], (Load{Load::Kind::Step, 30.0, 30.0, 20.0}));
  EXPECT_EQ(c.loads[1], (Load{Load::Kind::Ramp, 50.0, 80.0, 35.0}));
  // The second reading goes under another file name, so the equality also shows that the name
  // makes no difference to the case.
  EXPECT_EQ(parse_case(case_toml(c), "again.toml"), c);
  EXPECT_EQ(with_changes(c, {}), c);

  // Either name of an entry: its place in brackets or after a dot.
  const Case changed = with_changes(
      c, {{"loads.1.surcharge", 25.0}, {"loads[2].end", 90.0}, {"loads.2.begin", 40.0}});
  // Names count the loads from 1, the vector from 0: loads.2.begin is loads[1].begin. The changed
  // ramp, from 40 to 90, still follows the step at 30, so the new schedule remains valid.
  Case expected = c;
  expected.loads[0].surcharge = 25.0;
  expected.loads[1].end = 90.0;
  expected.loads[1].begin = 40.0;
  EXPECT_EQ(changed, expected);

  // A change is judged as the case file would be.
  try {
    // Begin at 20 would put the ramp ahead of the step at 30. The change is named with a dot, but
    // the problem gives its key in brackets.
    with_changes(c, {{"loads.2.begin", 20.0}});
    FAIL() << "a ramp moved before the step was taken";
  } catch (const CaseError& error) {
    ASSERT_EQ(error.problems().size(), 1u);
    EXPECT_EQ(error.problems()[0].key, "loads[2].begin");
  }
  // With two loads in the case, a third place names nothing: a change does not append a load.
  EXPECT_THROW(with_changes(c, {{"loads.3.surcharge", 1.0}}), CaseError);
}

// One faulty schedule with the complete list of problems expected from it; what also becomes the
// name of its test.
struct Refusal {
  const char* what;
  std::string text;
  std::vector<std::string> problems;
};

class CaseLoadRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CaseLoadRefusal, IsPlacedAtItsKey) {
  // The whole lists are compared, so a further problem reported beside the expected one fails as
  // well.
  EXPECT_EQ(problems_of(GetParam().text), GetParam().problems) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    EachSchedule, CaseLoadRefusal,
    ::testing::Values(
        Refusal{"out of order",
                good_case() + "[[loads]]\nat = 30.0\nsurcharge = 20.0\n"
                              "[[loads]]\nat = 10.0\nsurcharge = 30.0\n",
                {"case.toml:24:6: [loads 2] at = 10 is before load 1 at 30: the loads come in "
                 "time order"}},
        Refusal{"before the start",
                good_case() + "[[loads]]\nat = -1.0\nsurcharge = 20.0\n",
                {"case.toml:21:6: [loads 1] at = -1 is before the start 0: the schedule acts "
                 "from the start on (the surcharge at the start is [boundaries] surcharge)"}},
        Refusal{"overlapping ramps",
                good_case() + "[[loads]]\nbegin = 10.0\nend = 50.0\nsurcharge = 20.0\n"
                              "[[loads]]\nbegin = 40.0\nend = 60.0\nsurcharge = 30.0\n",
                {"case.toml:25:9: [loads 2] begin = 40 is within the ramp of load 1 from 10 to "
                 "50: ramps do not overlap, and a load comes after the ramp before it ends"}},
        Refusal{"a step within a ramp",
                good_case() + "[[loads]]\nbegin = 10.0\nend = 50.0\nsurcharge = 20.0\n"
                              "[[loads]]\nat = 10.0\nsurcharge = 30.0\n",
                {"case.toml:25:6: [loads 2] at = 10 is within the ramp of load 1 from 10 to 50: "
                 "ramps do not overlap, and a load comes after the ramp before it ends"}},
        Refusal{"two steps at one time",
                good_case() + "[[loads]]\nat = 30.0\nsurcharge = 20.0\n"
                              "[[loads]]\nat = 30.0\nsurcharge = 30.0\n",
                {"case.toml:24:6: [loads 2] at = 30 is the time of the step of load 1: two "
                 "steps at one time are one step to the later surcharge"}},
        Refusal{"a ramp that does not end after it begins",
                good_case() + "[[loads]]\nbegin = 30.0\nend = 30.0\nsurcharge = 20.0\n",
                {"case.toml:22:7: [loads 1] end = 30 is not after begin = 30: a ramp ends after "
                 "it begins (a load placed at once is { at, surcharge })"}},
        Refusal{"a negative surcharge",
                good_case() + "[[loads]]\nat = 30.0\nsurcharge = -5.0\n",
                {"case.toml:22:13: [loads 1] surcharge = -5 is out of range: expected a number "
                 ">= 0 (the stress on the surcharged top from then on)"}},
        Refusal{"at together with begin and end",
                good_case() + "[[loads]]\nat = 30.0\nbegin = 30.0\nend = 40.0\nsurcharge = 5.0\n",
                {"case.toml:20:1: [loads 1]: a load is { at, surcharge } (a step) or { begin, "
                 "end, surcharge } (a ramp), not a mix of them"}},
        Refusal{"a load without its surcharge", good_case() + "[[loads]]\nat = 30.0\n",
                {"case.toml:20:1: [loads 1] lacks the key surcharge: expected a number >= 0 "
                 "(the stress on the surcharged top from then on)"}},
        Refusal{"an evaporating top",
                good_case("top = \"evaporation\"") + kCapAndRamp,
                {"case.toml:20:1: [[loads]]: a surcharge schedule needs a surcharged top (top = "
                 "\"surcharge\"), and the top here is \"evaporation\""}},
        Refusal{"the legacy scheme",
                good_case("top = \"surcharge\"", "scheme = \"legacy\"") + kCapAndRamp,
                {"case.toml:20:1: [[loads]]: the legacy scheme keeps the surcharge of its start "
                 "for the whole run: a surcharge schedule runs on the adaptive scheme "
                 "([numerics] scheme = \"adaptive\")"}}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name, and no name
      // twice, so descriptions must still differ after the replacement: "out of order" becomes
      // out_of_order.
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p) {
        // The cast is needed because std::isalnum is undefined for a negative char value.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

}  // namespace
}  // namespace slurox
