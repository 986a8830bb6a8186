// Two sessions share nothing mutable: two cases run at once in two threads
// leave the same bytes, in every file and on each console, as the same two
// cases run one after the other. Each session runs two cases in turn, so that
// what a session keeps from one run to the next is exercised as well.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {
namespace {

struct Outcome {
  std::map<std::string, std::string> files;
  std::vector<double> RTIME, RHEIGHT, RVOID;
  std::vector<int> statuses;
};

// A case of the session: the slurry over the given base, then a second run of
// the same session on another case, whose records follow in the same files.
Outcome run_session(std::int32_t bottom_code) {
  CaseRun run;
  Outcome out;
  RunInputs first = slurry_inputs();
  first.bottom_code = bottom_code;
  set_output_times(first, {10.0, 60.0});
  out.statuses.push_back(run.run(first).status);

  RunInputs second = quick_inputs();
  second.bottom_code = bottom_code == 1 ? 3 : 1;
  set_output_times(second, {0.1});
  out.statuses.push_back(run.run(second).status);

  for (const char* name : kRunFiles) out.files[name] = run.file(name);
  out.files["console"] = run.console();
  out.RTIME = run.arrays.RTIME;
  out.RHEIGHT = run.arrays.RHEIGHT;
  out.RVOID = run.arrays.RVOID;
  return out;
}

TEST(TwoSessions, InTwoThreadsGiveTheFilesOfTheCasesRunInTurn) {
  const std::array<std::int32_t, 2> bases = {1, 3};
  std::array<Outcome, 2> in_turn;
  for (std::size_t k = 0; k < 2; ++k) in_turn[k] = run_session(bases[k]);

  std::array<Outcome, 2> at_once;
  {
    std::thread a([&] { at_once[0] = run_session(bases[0]); });
    std::thread b([&] { at_once[1] = run_session(bases[1]); });
    a.join();
    b.join();
  }

  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(at_once[k].statuses, (std::vector<int>{0, 0}));
    for (const auto& [name, bytes] : in_turn[k].files) {
      EXPECT_TRUE(at_once[k].files[name] == bytes) << "case " << k + 1 << ", " << name;
    }
    EXPECT_EQ(at_once[k].RTIME, in_turn[k].RTIME);
    EXPECT_EQ(at_once[k].RHEIGHT, in_turn[k].RHEIGHT);
    EXPECT_EQ(at_once[k].RVOID, in_turn[k].RVOID);
  }
  // The two cases are different cases: the comparison above is not between
  // two copies of one file.
  EXPECT_NE(in_turn[0].files["ts.out"], in_turn[1].files["ts.out"]);
  EXPECT_NE(in_turn[0].files["vd.out"].find("ALPHA"), std::string::npos);
}

// A run does not depend on the runs before it in its session: the same case
// run twice (one that ends by quiet steps, whose count a later run must not
// inherit) writes the same records twice, one block after the other.
TEST(TwoSessions, ASecondRunOfASessionRepeatsTheFirst) {
  CaseRun run("1000.0\n1e-20\n2\n1000.0\n1e-20\n2\n");
  std::array<RunResult, 2> results;
  for (RunResult& result : results) {
    RunInputs in = quick_inputs();
    in.desiccation_code = 5;
    set_output_times(in, {5.0});
    result = run.run(in);
    ASSERT_EQ(result.status, 0);
  }
  EXPECT_EQ(results[1].ending, RunEnding::QuietSteps);
  EXPECT_EQ(results[1].steps, results[0].steps);
  for (const char* name : kRunFiles) {
    const std::string bytes = run.file(name);
    const std::string first = bytes.substr(0, bytes.size() / 2);
    EXPECT_TRUE(bytes == first + first) << name;
  }
  const std::string console = run.console();
  const std::string first = console.substr(0, console.size() / 2);
  EXPECT_TRUE(console == first + first);

  // Nor does the ERROR the console gave outlast its run: the next run without
  // desiccation goes back to the default and reaches its output time.
  RunInputs in = quick_inputs();
  set_output_times(in, {0.1});
  const RunResult after = run.run(in);
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.ending, RunEnding::LastOutputTime);
}

}  // namespace
}  // namespace slurox::test
