// The output times of a case: as many as the scheme holds (the legacy scheme
// its table of 50, the adaptive one up to the bound), the evenly spaced ones
// of [time] every, exact and merged with those listed, and every way of
// asking for them wrongly refused at its key.

#include "slurox/case.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slurox {
namespace {

// The case file of the tests' slurry with its [time] and [numerics] given.
std::string case_text(const std::string& time, const std::string& scheme,
                      const std::string& numerics = "") {
  return "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
         "[layer]\nH0 = 10.0\nME = 0.5\n"
         "[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
         "[time]\nmax_step = 5.0\n" +
         time + "\n[numerics]\nscheme = \"" + scheme + "\"\n" + numerics;
}

// "output = [10.0, 20.0, ...]": n times 10 apart.
std::string listed(int n) {
  std::string text = "output = [";
  for (int i = 1; i <= n; ++i) text += std::to_string(10 * i) + ".0" + (i < n ? ", " : "]");
  return text;
}

std::vector<std::string> problems_of(const std::string& text) {
  try {
    parse_case(text, "case.toml");
  } catch (const CaseError& error) {
    std::vector<std::string> texts;
    for (const CaseProblem& problem : error.problems()) texts.push_back(problem.text);
    return texts;
  }
  return {};
}

TEST(OutputTimes, EachSchemeHoldsItsNumber) {
  struct Row {
    const char* what;
    std::string time, scheme;
    std::vector<std::string> problems;
    std::string numerics = "";
  };
  const Row rows[] = {
      {"legacy, its 50", listed(50), "legacy", {}},
      {"legacy, 51", listed(51), "legacy",
       {"case.toml:17:10: [time] asks for 51 output times: the legacy scheme holds at most 50 "
        "(the adaptive scheme, [numerics] scheme = \"adaptive\", up to 100000)"}},
      {"legacy, 100 of every", "output = []\nevery = 10.0\nuntil = 1000.0", "legacy",
       {"case.toml:18:9: [time] asks for 100 output times with every = 10: the legacy scheme "
        "holds at most 50 (the adaptive scheme, [numerics] scheme = \"adaptive\", up to "
        "100000)"}},
      {"adaptive, 400", listed(400), "adaptive", {}},
      {"adaptive, every beyond the bound", "output = []\nevery = 1e-3\nuntil = 1000.0",
       "adaptive",
       {"case.toml:18:9: [time] every = 0.001: spaces more output times from 0 to 1000 than "
        "the 100000 allowed"}},
      {"adaptive, more rows than a run keeps", "output = []\nevery = 1e-2\nuntil = 1000.0",
       "adaptive",
       {"case.toml:17:10: [time] asks for 100000 output times of 20001 faces each: the profiles "
        "would hold more than the 20000000 rows (some gigabytes) a run keeps: ask for fewer times "
        "or fewer elements"},
       "elements = 20000\n"},
      {"every without an end", "output = []\nevery = 10.0", "adaptive",
       {"case.toml:18:9: [time] every = 10: needs an end: give until, or output times whose "
        "last ends the spaced ones"}},
      {"until without every", "output = [10.0]\nuntil = 100.0", "adaptive",
       {"case.toml:18:9: [time] until = 100: is read only with every, the spacing of the times "
        "it ends"}},
      {"every not > 0", "output = [10.0]\nevery = -1.0", "adaptive",
       {"case.toml:18:9: [time] every = -1 is out of range: expected a number > 0 (spacing of "
        "evenly spaced output times from the start)"}},
      {"until at the start", "output = []\nevery = 1.0\nuntil = 0.0", "adaptive",
       {"case.toml:19:9: [time] until = 0: the spaced output times end at 0, which is not after "
        "the start 0"}},
      {"every not a number", "output = [10.0]\nevery = \"ten\"", "adaptive",
       {"case.toml:18:9: [time] every: expected a number > 0 (spacing of evenly spaced output "
        "times from the start), found a string"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(problems_of(case_text(row.time, row.scheme, row.numerics)), row.problems)
        << row.what;
  }
  // The cases accepted hold every time asked.
  EXPECT_EQ(parse_case(case_text(listed(400), "adaptive"), "case.toml").times.output.size(), 400u);
}

TEST(OutputTimes, EveryGivesExactTimesMergedWithTheListed) {
  struct Row {
    const char* what;
    Times times;
    std::vector<double> expected;
  };
  auto times = [](double start, std::vector<double> output, double every,
                  std::optional<double> until) {
    Times t;
    t.start = start;
    t.output = std::move(output);
    t.every = every;
    t.until = until;
    return t;
  };
  const Row rows[] = {
      // 3 x 0.1 is 0.30000000000000004: the end is the time asked.
      {"tenths up to 0.3", times(0.0, {}, 0.1, 0.3), {0.1, 0.2, 0.3}},
      // The listed 0.3 is that time, given once; 0.7 of 7 x 0.1 is not 0.7000000000000001.
      {"tenths merged", times(0.0, {0.3, 0.35, 0.7}, 0.1, std::nullopt),
       {0.1, 0.2, 0.3, 0.35, 0.4, 0.5, 0.6000000000000001, 0.7}},
      // From the start, not from 0; a listed time past until is kept.
      {"from the start", times(2.0, {10.0, 30.0, 100.0}, 25.0, 80.0),
       {10.0, 27.0, 30.0, 52.0, 77.0, 100.0}},
      {"a spacing beyond the end", times(0.0, {5.0}, 10.0, std::nullopt), {5.0}},
  };
  for (const Row& row : rows) EXPECT_EQ(output_times(row.times), row.expected) << row.what;

  // Many spaced times land on their products, with no drift of a sum.
  const std::vector<double> days = output_times(times(0.0, {}, 30.0, 7300.0));
  ASSERT_EQ(days.size(), 243u);
  for (std::size_t k = 0; k < days.size(); ++k) EXPECT_EQ(days[k], 30.0 * double(k + 1));
}

TEST(OutputTimes, EveryRoundTripsThroughTheCaseFile) {
  const Case c = parse_case(case_text("output = [5.0]\nevery = 30.0\nuntil = 7300.0", "adaptive"),
                            "case.toml");
  ASSERT_TRUE(c.times.every && c.times.until);
  EXPECT_EQ(*c.times.every, 30.0);
  EXPECT_EQ(*c.times.until, 7300.0);
  EXPECT_EQ(parse_case(case_toml(c), "again"), c);
  // A change of either key, or one added, reads as the case file would.
  const Case changed = with_changes(c, {{"time.every", 10.0}, {"time.until", 100.0}});
  EXPECT_EQ(output_times(changed.times).size(), 11u);
  EXPECT_EQ(with_changes(changed, {}), changed);
}

}  // namespace
}  // namespace slurox
