// Running a case: a case with problems is refused with every problem of its
// check before anything is written, and the console answers a case gives are
// those the run reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "slurox/case.hpp"
#include "slurox/run_options.hpp"
#include "slurry_case.h"

namespace slurox {
namespace {

// The slurry 4 m high, outputs to 1000.
Case slurry() {
  Case c = test::slurry_case();
  c.layer.H0 = 4.0;
  c.times.max_step = 20.0;
  c.times.output = {10.0, 100.0, 1000.0};
  return c;
}

TEST(RunCase, CaseWithProblemsIsRefusedBeforeAnythingIsWritten) {
  Case c = slurry();
  c.layer.ME = 8.0;          // above E0 = 7.92...
  c.times.max_step = -1.0;
  const std::vector<CaseProblem> expected = check_case(c);
  ASSERT_EQ(expected.size(), 2u);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "slurox-run-case-refused";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  RunOptions options;
  options.directory = folder;
  try {
    run(c, options);
    FAIL() << "the case was run";
  } catch (const CaseError& error) {
    ASSERT_EQ(error.problems().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(error.problems()[i].key, expected[i].key);
      EXPECT_EQ(error.problems()[i].text, expected[i].text);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

// A desiccation code above 2 asks the console for the two tolerances and the
// code to go on with: answered with the tolerances every other run uses and
// "no", the run is the run of desiccation "no", figure for figure.
TEST(RunCase, ConsoleAnswersOfTheCaseAreWhatTheRunReads) {
  Case plain = slurry();
  plain.numerics.scheme = Scheme::Legacy;  // whose loop reads the tolerances
  Case asking = plain;
  asking.paths.desiccation = Desiccation::Ask;
  asking.paths.answers = ConsoleAnswers{9.999999682655225e-21, 9.999999682655225e-21,
                                        Desiccation::No};
  const Result expected = run(plain);
  const Result answered = run(asking);
  ASSERT_EQ(expected.summary.status, 0);
  EXPECT_EQ(answered.summary.status, 0) << answered.message;
  EXPECT_EQ(answered.summary.ending, expected.summary.ending);
  EXPECT_EQ(answered.summary.final_time, expected.summary.final_time);
  EXPECT_EQ(answered.summary.final_height, expected.summary.final_height);
  EXPECT_EQ(answered.summary.steps, expected.summary.steps);
  EXPECT_EQ(answered.summary.solves, expected.summary.solves);
  EXPECT_EQ(answered.rewritten.desiccation_code, 2);

  // The options' answers come before the case's: a rate tolerance of 1 makes
  // every step a quiet one, and the run ends after three of them.
  asking.paths.answers->rate_tolerance = 1.0;
  const Result quiet = run(asking);
  EXPECT_EQ(quiet.summary.ending, RunEnding::QuietSteps);
  RunOptions options;
  options.answers = ConsoleAnswers{9.999999682655225e-21, 9.999999682655225e-21, Desiccation::No};
  EXPECT_EQ(run(asking, options).summary.final_height, expected.summary.final_height);
}

}  // namespace
}  // namespace slurox
