// A case written as its case file reads back as the same case, every number
// to its last bit, and the text is the canonical one: written again it is the
// same text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "slurox/case.hpp"
#include "slurry_case.h"

namespace slurox {
namespace {

// parse_case of the text gives the case back, and its text is the same.
void expect_round_trip(const Case& c, const std::string& what) {
  const std::string text = case_toml(c);
  Case read;
  try {
    read = parse_case(text, what);
  } catch (const CaseError& error) {
    FAIL() << what << ": " << error.what() << "\n" << text;
  }
  Case expected = c;
  expected.continued_from.clear();  // its profile is written instead
  EXPECT_TRUE(read == expected) << what << "\n" << text;
  EXPECT_EQ(case_toml(read), text) << what;
}

TEST(CaseToml, BundledExamplesReadBackAsTheSameCase) {
  std::size_t written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SLUROX_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".toml") continue;
    expect_round_trip(read_case(entry.path()), entry.path().filename().string());
    ++written;
  }
  EXPECT_GE(written, 7u);
}

// Numbers whose shortest text takes every digit, or an exponent, and the
// ends of the range of doubles.
constexpr double kThird = 1.0 / 3.0;
constexpr double kTiniest = std::numeric_limits<double>::denorm_min();
constexpr double kLargest = std::numeric_limits<double>::max();

TEST(CaseToml, EveryKindOfValueReadsBackToItsLastBit) {
  Case staged = test::slurry_case();
  staged.material.C = 0.1 + 0.2;  // 0.30000000000000004
  staged.material.GS = 2.0 + kThird;
  staged.material.D = kTiniest;
  staged.layer.ME = 1e-300;
  staged.boundaries.bottom = BottomBoundary::PressureHead;
  staged.boundaries.bottom_head = -0.0;  // its sign kept
  staged.times.start = -kLargest;
  staged.times.max_steps = 2147483647;
  staged.filling = {{FillingStage::Kind::Rate, 0.0, 20.0, 0.25 + kThird, 0.0},
                    {FillingStage::Kind::Pause, 20.0, 50.0, 0.0, 0.0},
                    {FillingStage::Kind::Layer, 60.0, 60.0, 0.0, 1e-7}};

  Case drying = test::slurry_case();
  drying.boundaries.top = TopBoundary::Evaporation;
  drying.boundaries.evaporation_rate = 0.005;
  drying.boundaries.bottom = BottomBoundary::Velocity;
  drying.boundaries.bottom_velocity = -1e-3;
  drying.paths.desiccation = Desiccation::Yes;
  drying.paths.crust = Crust{4.0, -0.3, 1.0, 0.0, 0.1, 0.4, kThird, 2.5};
  drying.numerics.scheme = Scheme::Legacy;  // the drying crust's scheme

  Case asking = test::slurry_case();
  asking.boundaries.surcharge = 12.5;
  asking.boundaries.bottom = BottomBoundary::Pervious;
  asking.paths.desiccation = static_cast<Desiccation>(7);  // any code above 2 asks
  asking.paths.answers = ConsoleAnswers{1e-4, 2e-6, Desiccation::No};
  asking.numerics.elements = 64;
  asking.numerics.rtol = 1e-5;
  asking.numerics.error_estimate = false;
  Case estimating = test::slurry_case();
  estimating.numerics.error_estimate = true;

  Case continued = test::slurry_case();
  continued.layer.H0 = 0.0;
  continued.times.start = 500.0;
  continued.times.output = {600.0, 1000.0};
  continued.continued_from = "earlier-results";
  for (int i = 0; i < 200; ++i) {
    continued.profile.push_back({0.05 * i, 3.0 + kThird * std::sqrt(static_cast<double>(i))});
  }

  expect_round_trip(staged, "staged");
  expect_round_trip(drying, "drying");
  expect_round_trip(asking, "asking");
  expect_round_trip(continued, "continued");
  expect_round_trip(estimating, "estimating");
  EXPECT_NE(case_toml(estimating).find("error_estimate = true"), std::string::npos);

  // The sign of a zero is a bit like any other.
  const Case read = parse_case(case_toml(staged), "staged");
  EXPECT_TRUE(std::signbit(read.boundaries.bottom_head));
}

// What a reader of the text sees: floats stay floats, the boundaries and the
// paths are words, a boundary value is written when the run reads it and it
// is not zero, a code with no word is its number.
TEST(CaseToml, TextIsTheCanonicalCaseFile) {
  Case c = test::slurry_case();
  c.boundaries.bottom_head = 3.0;  // not read on an impervious base
  const std::string text = case_toml(c);
  EXPECT_NE(text.find("[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1e-05\nD = 4.0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[layer]\nH0 = 10.0\nME = 0.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("top = \"surcharge\"\nbottom = \"impervious\"\n\n[time]"), std::string::npos)
      << text;
  EXPECT_NE(text.find("output = [10.0, 100.0]\nmax_steps = 1000000\n"), std::string::npos);
  EXPECT_NE(text.find("desiccation = \"no\""), std::string::npos);
  EXPECT_EQ(text.find("bottom_head"), std::string::npos);
  EXPECT_EQ(text.find("[numerics]"), std::string::npos);  // all defaults
  EXPECT_EQ(text.find("[continuation]"), std::string::npos);

  c.boundaries.top = static_cast<TopBoundary>(9);
  c.paths.desiccation = static_cast<Desiccation>(5);
  const std::string coded = case_toml(c);
  EXPECT_NE(coded.find("top = 9\n"), std::string::npos) << coded;
  EXPECT_NE(coded.find("desiccation = 5\n"), std::string::npos) << coded;
  // The reader judges such codes: a top code 9 is refused with its key.
  try {
    parse_case(coded, "coded");
    FAIL() << "accepted";
  } catch (const CaseError& error) {
    EXPECT_EQ(error.problems().front().key, "boundaries.top");
  }
}

}  // namespace
}  // namespace slurox
