// A case as the run's inputs: each key of a case file reaches its member of
// RunInputs (the codes, the boundary values of the boundary that reads them,
// the stage table, the crust, the bounds), the profile views stay on their
// vectors when the inputs move, and what the run asks its console is answered.

#include "dispatch/case_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "slurox/case.hpp"

namespace slurox::case_file {
namespace {

const std::string kMaterial =
    "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n";

CaseInputs inputs_of_text(const std::string& text) {
  return inputs_of(parse_case(text, "case.toml"));
}

TEST(CaseInputs, BoundaryValuesReachTheRunWithTheirBoundary) {
  struct Loads {
    std::string boundaries;
    std::int32_t top_code, bottom_code;
    double LT, VT, HB, VB;
  };
  const Loads cases[] = {
      {"top = \"surcharge\"\nsurcharge = 20.0\nbottom = \"pressure-head\"\nbottom_head = 3.5", 2,
       2, 20.0, 0.0, 3.5, 0.0},
      {"top = \"evaporation\"\nevaporation_rate = 0.004\nbottom = \"velocity\"\n"
       "bottom_velocity = -0.002",
       1, 4, 0.0, 0.004, 0.0, -0.002},
      {"top = 2\nbottom = 3", 2, 3, 0.0, 0.0, 0.0, 0.0},
  };
  for (const Loads& c : cases) {
    const CaseInputs run =
        inputs_of_text(kMaterial + "[layer]\nH0 = 10.0\nME = 0.5\n[boundaries]\n" + c.boundaries +
                       "\n[time]\nstart = 2.0\nmax_step = 5.0\noutput = [10.0, 30.0]\n");
    const RunInputs& in = run.inputs;
    EXPECT_EQ(in.top_code, c.top_code) << c.boundaries;
    EXPECT_EQ(in.bottom_code, c.bottom_code) << c.boundaries;
    EXPECT_EQ(in.LT, c.LT) << c.boundaries;
    EXPECT_EQ(in.VT, c.VT) << c.boundaries;
    EXPECT_EQ(in.HB, c.HB) << c.boundaries;
    EXPECT_EQ(in.VB, c.VB) << c.boundaries;
    // The rest of an ordinary new layer.
    EXPECT_EQ(in.A1, 5.0);
    EXPECT_EQ(in.Z1, 0.1);
    EXPECT_EQ(in.GW, 9.81);
    EXPECT_EQ(in.H0, 10.0);
    EXPECT_EQ(in.starting_time, 2.0);
    EXPECT_EQ(in.MAXDT, 5.0);
    ASSERT_EQ(in.NO, 2);
    EXPECT_EQ(in.OPT[1], 30.0);
    EXPECT_EQ(in.continue_code, 2);
    EXPECT_EQ(in.staged_filling_code, 2);
    EXPECT_EQ(in.NS, 0);
    EXPECT_EQ(in.desiccation_code, 2);
    EXPECT_EQ(in.max_steps, 1000000);
    EXPECT_FALSE(in.legacy_rules);
    EXPECT_TRUE(run.console_answers.empty());
  }
}

TEST(CaseInputs, ScheduleBecomesTheStageTable) {
  const CaseInputs run = inputs_of_text(
      kMaterial +
      "[layer]\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
      "[time]\nmax_step = 5.0\noutput = [1000.0]\nmax_steps = 300\n"
      "[[filling]]\nbegin = 0.0\nend = 400.0\nrate = 0.005\n"
      "[[filling]]\nbegin = 400.0\nend = 600.0\n"
      "[[filling]]\nat = 700.0\nheight = 0.75\n");
  const RunInputs& in = run.inputs;
  EXPECT_EQ(in.staged_filling_code, 1);
  EXPECT_EQ(in.H0, 0.0);  // an empty pond
  ASSERT_EQ(in.NS, 3);
  // A rate: TBF, TEF and the rate; a pause places nothing; a layer has no
  // duration and its height.
  EXPECT_EQ(in.TBF[0], 0.0);
  EXPECT_EQ(in.TEF[0], 400.0);
  EXPECT_EQ(in.FRH[0], 0.005);
  EXPECT_EQ(in.TBF[1], 400.0);
  EXPECT_EQ(in.TEF[1], 600.0);
  EXPECT_EQ(in.FRH[1], 0.0);
  EXPECT_EQ(in.TBF[2], 700.0);
  EXPECT_EQ(in.TEF[2], 700.0);
  EXPECT_EQ(in.FRH[2], 0.75);
  EXPECT_EQ(in.max_steps, 300);
}

TEST(CaseInputs, CrustAndConsoleAnswers) {
  const std::string drying =
      kMaterial +
      "[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"evaporation\"\nevaporation_rate = "
      "0.005\nbottom = \"impervious\"\n[time]\nmax_step = 1.0\noutput = [10.0]\n"
      "[crust]\nA2 = 4.0\nB2 = -0.3\na = 1.0\nb = 2.0\nc = 0.1\nd = 0.4\nETA = 0.25\nCV = 1.5\n"
      "[numerics]\nscheme = \"legacy\"\n";  // the drying crust's scheme
  const CaseInputs direct = inputs_of_text(drying + "[paths]\ndesiccation = \"yes\"\n");
  const RunInputs& in = direct.inputs;
  EXPECT_EQ(in.desiccation_code, 1);
  EXPECT_EQ(in.A2, 4.0);
  EXPECT_EQ(in.B2, -0.3);
  EXPECT_EQ(in.a, 1.0);
  EXPECT_EQ(in.b, 2.0);
  EXPECT_EQ(in.c, 0.1);
  EXPECT_EQ(in.d, 0.4);
  EXPECT_EQ(in.ETA, 0.25);
  EXPECT_EQ(in.CV, 1.5);
  EXPECT_TRUE(direct.console_answers.empty());

  // A code above 2 keeps its code and answers the console, one record per
  // line, each number in the digits that read back as the same double.
  const CaseInputs asking =
      inputs_of_text(drying + "[paths]\ndesiccation = 7\nrate_tolerance = 1.0e-12\n"
                              "iteration_tolerance = 0.1\ndesiccation_answer = \"yes\"\n");
  EXPECT_EQ(asking.inputs.desiccation_code, 7);
  EXPECT_EQ(asking.console_answers, "1e-12\n0.1\n1\n");
}

TEST(CaseInputs, ProfileViewsStayOnTheirVectorsWhenMoved) {
  const Case c = parse_case(
      kMaterial +
          "[layer]\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\nbottom = \"pervious\"\n"
          "[time]\nstart = 500.0\nmax_step = 5.0\noutput = [600.0]\n"
          "[continuation]\nprofile = [[1.0, 3.0], [1.5, 4.0], [3.0, 7.5]]\n",
      "case.toml");
  CaseInputs first = inputs_of(c);
  CaseInputs run = std::move(first);
  const RunInputs& in = run.inputs;
  EXPECT_EQ(in.continue_code, 1);
  ASSERT_EQ(in.ND, 3);
  // H0 left out: the height of the profile, 3.0 - 1.0.
  EXPECT_EQ(in.H0, 2.0);
  EXPECT_EQ(in.given_ZNODE.data(), run.elevation.data());
  EXPECT_EQ(in.given_ERATIO.data(), run.void_ratio.data());
  ASSERT_EQ(in.given_ZNODE.size(), 3u);
  EXPECT_EQ(in.given_ZNODE[2], 3.0);
  EXPECT_EQ(in.given_ERATIO[1], 4.0);

  CaseInputs assigned;
  assigned = std::move(run);
  EXPECT_EQ(assigned.inputs.given_ZNODE.data(), assigned.elevation.data());
  EXPECT_EQ(assigned.inputs.given_ERATIO[0], 3.0);
}

}  // namespace
}  // namespace slurox::case_file
