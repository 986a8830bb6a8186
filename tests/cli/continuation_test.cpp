// Continuing from an earlier run's folder: the final column read back from the
// end of its echo file, and a continued run that starts from it.

#include "cli/continuation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/case_file.h"
#include "cli/result_store.h"
#include "slurox/session.hpp"

namespace slurox::cli {
namespace {

namespace fs = std::filesystem;

// Runs small cases through a Session in a scratch folder and checks that a later run can take over
// where an earlier one stopped. The two texts below are joined with layer, time and continuation
// sections into case files for parse_case. The fixture's run() solves such a case and flushes its
// files, read_final_column reads the last column back from the file named input, and a continued
// case must carry that column and its time into its own first listing. Two further tests give
// malformed or missing files and compare the error text.
const char* const kMaterial =
    "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n";
const char* const kBoundaries = "[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n";

// Members are destroyed in reverse order, so session_ goes before the store and before the two
// streams it was constructed with.
class Continuation : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep tests running side by side out of each other's folders;
    // SetUp still clears the folder in case an old process left one of the same name.
    dir_ = fs::temp_directory_path() /
           ("slurox_continuation_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "first");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a case in dir_/folder; the session stays alive for the result's column.
  RunResult run(const Case& run_case, const fs::path& folder) {
    fs::create_directories(dir_ / folder);
    // A second call replaces both store and session, so the column of an earlier result must be
    // read before it.
    store_ = std::make_unique<ResultStore>(run_case.inputs.NO);
    session_ = std::make_unique<Session>(dir_ / folder, console_, no_input_);
    RunInputs inputs = run_case.run_inputs();
    RunResult result = session_->run(inputs, store_->arrays());
    // The session is still open when the tests read its files, so buffered output has to be
    // written out here.
    session_->flush();
    return result;
  }

  void write(const fs::path& name, const std::string& text) {
    // Binary mode keeps each \r\n as written, and the temporary stream closes at the end of the
    // statement, before the file is read.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  fs::path dir_;
  std::ostringstream console_;
  std::istringstream no_input_;
  std::unique_ptr<ResultStore> store_;
  std::unique_ptr<Session> session_;
};

// A 1 m slurry stopped at day 20, well before its steady state.
Case first_case() {
  return parse_case(std::string(kMaterial) + "[layer]\nH0 = 1.0\nME = 0.5\n" + kBoundaries +
                        "[time]\nmax_step = 1.0\noutput = [5.0, 20.0]\n",
                    "first.toml");
}

TEST_F(Continuation, FinalColumnIsEveryTenthNodeOfTheRunsEnd) {
  const RunResult result = run(first_case(), "first");
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.NNODE, 501);
  const FinalColumn column = read_final_column(dir_ / "first" / "input");

  // Nodes 1, 11, ..., 501 from the bottom up; the file keeps 15 digits.
  const double E0 = 5.0 * std::pow(0.1, -0.2);
  // Indices 0, 10, ..., 500 of the 501 nodes make 500 / 10 + 1 = 51 pairs. ERATIO is scaled by E0,
  // here 5.0 * 0.1^-0.2 or about 7.92, to give a void ratio.
  ASSERT_EQ(column.elevation.size(), 51u);
  for (std::size_t k = 0; k < 51; ++k) {
    const double z = result.ZNODE[10 * k];
    const double e = E0 * result.ERATIO[10 * k];
    // The added 1 keeps the tolerance from shrinking to nothing where z is near 0.
    EXPECT_NEAR(column.elevation[k], z, 1e-14 * (1.0 + std::abs(z))) << k;
    EXPECT_NEAR(column.void_ratio[k], e, 1e-14 * e) << k;
  }
  EXPECT_NEAR(column.final_height, result.ZNODE[500], 1e-4 * result.ZNODE[500]);
  EXPECT_NEAR(column.stopping_time, 20.0, 1e-9);
}

TEST_F(Continuation, ContinuedRunStartsFromTheFirstRunsEndAndTime) {
  ASSERT_EQ(run(first_case(), "first").status, 0);
  const FinalColumn column = read_final_column(dir_ / "first" / "input");

  // continue_from is relative to the case file's folder; start defaults to
  // the earlier run's stopping time.
  const Case second = parse_case(std::string(kMaterial) + "[layer]\nME = 0.5\n" + kBoundaries +
                                     "[time]\nmax_step = 1.0\noutput = [40.0]\n"
                                     "[continuation]\ncontinue_from = \"first\"\n",
                                 "second.toml", dir_);
  ASSERT_TRUE(second.continued());
  EXPECT_EQ(second.inputs.continue_code, 1);
  // Exact equality: the case must take over the values as read, without recomputing them.
  EXPECT_EQ(second.elevation, column.elevation);
  EXPECT_EQ(second.void_ratio, column.void_ratio);
  EXPECT_EQ(second.inputs.starting_time, column.stopping_time);

  const RunResult result = run(second, "second");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(store_->time(0), column.stopping_time);
  // The starting listing's top is the top pair the first run wrote.
  EXPECT_NEAR(store_->height(0), column.elevation.back(), 1e-12);
  // The store lists rows from the top down while the column runs from the bottom up, so the last
  // row is compared with front().
  EXPECT_NEAR(store_->void_ratio(0, store_->rows(0) - 1), column.void_ratio.front(), 1e-12);
}

TEST_F(Continuation, FilesWithoutAFinalColumnAreNamed) {
  struct Bad {
    const char* text;
    std::string problem;
  };
  const Bad cases[] = {
      {" 5.0000        -0.2000\tA1\r\n", "holds no final column (the run did not reach its end)"},
      {"    1.5     2.0\r\n    1.4     1.0\r\n 2.0000    \t\tFINAL HEIGHT OF SOIL\r\n junk\r\n",
       ":4: expected the stopping time after the final height"},
      {"    1.5     2.0\r\n 2.0000    \t\tFINAL HEIGHT OF SOIL\r\n",
       ": the stopping time is missing at its end"},
  };
  for (const Bad& bad : cases) {
    write("input", bad.text);
    try {
      read_final_column(dir_ / "input");
      ADD_FAILURE() << "read: " << bad.text;
    } catch (const std::runtime_error& error) {
      // A problem that starts with a colon, such as ":4:", follows the path directly; other
      // wording is set off by a space.
      EXPECT_EQ(std::string(error.what()), (dir_ / "input").string() + (bad.problem[0] == ':' ? "" : " ") + bad.problem);
    }
  }
  EXPECT_THROW(read_final_column(dir_ / "missing"), std::runtime_error);
}

TEST_F(Continuation, AMissingFolderIsACaseProblem) {
  try {
    parse_case(std::string(kMaterial) + "[layer]\nME = 0.5\n" + kBoundaries +
                   "[time]\nmax_step = 1.0\noutput = []\n[continuation]\ncontinue_from = \"nowhere\"\n",
               "case.toml", dir_);
    FAIL() << "accepted";
  } catch (const CaseError& error) {
    ASSERT_EQ(error.problems().size(), 1u);
    EXPECT_EQ(error.problems()[0], "case.toml:18:17: [continuation] continue_from = \"nowhere\": cannot open " +
                                       (dir_ / "nowhere" / "input").string());
  }
}

}  // namespace
}  // namespace slurox::cli
