// The echo of a case written from the case itself is what the legacy
// dialogue writes for the same case, byte for byte: every boundary with its
// value, a filling schedule of each kind of stage, a continued column (its H0
// given and left to the profile), output times listed and evenly spaced, and
// desiccation codes given and asked with their answers. The codes the run
// reports are those the dialogue rewrites.

#include "dispatch/case_echo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dispatch/case_inputs.h"
#include "run/dialogue.h"
#include "slurox/case.hpp"
#include "base/run_stop.h"
#include "slurry_case.h"

namespace slurox::case_file {
namespace {

struct EchoCase {
  const char* name;
  Case c;
};

Case with(void (*change)(Case&)) {
  Case c = test::slurry_case();
  change(c);
  return c;
}

Crust some_crust() { return {0.8, -0.15, 2.0, 0.5, 1.5, 0.05, 0.3, 1.2}; }

const EchoCase kCases[] = {
    {"surcharge on an impervious base",
     with([](Case& c) { c.boundaries.surcharge = 20.0; })},
    {"evaporation onto a pressure-head base", with([](Case& c) {
       c.boundaries.top = TopBoundary::Evaporation;
       c.boundaries.evaporation_rate = 0.004;
       c.boundaries.bottom = BottomBoundary::PressureHead;
       c.boundaries.bottom_head = 3.5;
     })},
    {"pervious base", with([](Case& c) { c.boundaries.bottom = BottomBoundary::Pervious; })},
    {"velocity base", with([](Case& c) {
       c.boundaries.bottom = BottomBoundary::Velocity;
       c.boundaries.bottom_velocity = -0.002;
     })},
    {"filling schedule from an empty pond", with([](Case& c) {
       c.layer.H0 = 0.0;
       c.filling = {{FillingStage::Kind::Rate, 0.0, 50.0, 0.01, 0.0},
                    {FillingStage::Kind::Pause, 50.0, 80.0, 0.0, 0.0},
                    {FillingStage::Kind::Layer, 90.0, 90.0, 0.0, 0.75}};
       c.times.output = {10.0, 100.0, 400.0};
     })},
    {"continued column, H0 left to the profile", with([](Case& c) {
       c.layer.H0 = 0.0;
       c.profile = {{1.0, 3.0}, {1.5, 4.0}, {3.0, 7.5}};
       c.times.start = 50.0;
       c.times.output = {60.0, 200.0};
     })},
    {"continued column, H0 given", with([](Case& c) {
       c.layer.H0 = 2.5;
       c.profile = {{0.0, 3.0}, {2.0, 7.0}};
       c.boundaries.bottom = BottomBoundary::Pervious;
     })},
    {"output times every 25 up to 300, a start of 5", with([](Case& c) {
       c.times.start = 5.0;
       c.times.output = {12.5};
       c.times.every = 25.0;
       c.times.until = 300.0;
     })},
    {"desiccation asked, answered no", with([](Case& c) {
       c.paths.desiccation = Desiccation::Ask;
       c.paths.answers = ConsoleAnswers{1e-6, 1e-9, Desiccation::No};
     })},
    {"desiccation asked, answered yes", with([](Case& c) {
       c.paths.desiccation = Desiccation::Ask;
       c.paths.answers = ConsoleAnswers{2.5e-7, 1e-12, Desiccation::Yes};
       c.paths.crust = some_crust();
     })},
    {"desiccation given", with([](Case& c) {
       c.paths.desiccation = Desiccation::Yes;
       c.paths.crust = some_crust();
     })},
};

TEST(CaseEcho, IsWhatTheDialogueWritesForTheSameCase) {
  for (const EchoCase& row : kCases) {
    SCOPED_TRACE(row.name);
    CaseInputs inputs = inputs_of(row.c);
    std::ostringstream console, dialogue_echo;
    std::istringstream answers(inputs.console_answers);
    ASSERT_NO_THROW(run_control::run_dialogue(inputs.inputs, {console, dialogue_echo, answers}));

    std::ostringstream echo;
    write_case_echo(echo, row.c);
    ASSERT_FALSE(dialogue_echo.str().empty());
    EXPECT_EQ(echo.str(), dialogue_echo.str());

    const RewrittenCodes codes = rewritten_codes(row.c);
    EXPECT_EQ(codes.top_code, inputs.inputs.top_code);
    EXPECT_EQ(codes.bottom_code, inputs.inputs.bottom_code);
    EXPECT_EQ(codes.desiccation_code, inputs.inputs.desiccation_code);
  }
}

// The legacy table holds 50 output times; the echo of a case with more
// names every one of them, as the adaptive scheme reaches them all.
TEST(CaseEcho, NamesEveryOutputTimeBeyondTheLegacyTable) {
  Case c = test::slurry_case();
  c.times.output.clear();
  c.times.every = 10.0;
  c.times.until = 1200.0;
  std::ostringstream echo;
  write_case_echo(echo, c);
  const std::string text = echo.str();
  EXPECT_NE(text.find(" 120\t        NUMBER OF OUTPUT FILES\r\n"), std::string::npos) << text;
  std::size_t listed = 0;
  for (std::size_t at = text.find("SPECIFIED TIME FOR OUTPUT"); at != std::string::npos;
       at = text.find("SPECIFIED TIME FOR OUTPUT", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, 120u);
  EXPECT_NE(text.find(" 1200.0    \tSPECIFIED TIME FOR OUTPUT"), std::string::npos);
}

}  // namespace
}  // namespace slurox::case_file
