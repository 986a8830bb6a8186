// Continuing from an earlier run's folder: the final column read back from the
// end of its echo file, a continued run that starts from it, and the earlier
// runs that cannot be continued, each with its reason.

#include "case_file/continuation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dispatch/case_inputs.h"
#include "slurox/case.hpp"
#include "slurox/legacy.hpp"

namespace slurox::case_file {
namespace {

namespace fs = std::filesystem;

const char* const kMaterial =
    "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n";
const char* const kBoundaries = "[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n";

// A case continued from the folder "first" (line 18 holds continue_from).
std::string second_case_text() {
  return std::string(kMaterial) + "[layer]\nME = 0.5\n" + kBoundaries +
         "[time]\nmax_step = 1.0\noutput = [40.0]\n[continuation]\ncontinue_from = \"first\"\n";
}

class Continuation : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("slurox_continuation_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "first");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a case in dir_/folder; the session stays alive for the result's column.
  RunResult run(const Case& run_case, const fs::path& folder) {
    fs::create_directories(dir_ / folder);
    inputs_ = std::make_unique<CaseInputs>(inputs_of(run_case));
    const std::size_t outputs = static_cast<std::size_t>(inputs_->inputs.NO) + 2;
    for (auto* v : {&RNODE_, &RELEV_, &RVOID_}) v->assign(51 * outputs, 0.0);
    for (auto* v : {&RHEIGHT_, &RTIME_}) v->assign(outputs, 0.0);
    session_ = std::make_unique<Session>(dir_ / folder, console_, no_input_);
    RunResult result =
        session_->run(inputs_->inputs, {RNODE_, RELEV_, RVOID_, RHEIGHT_, RTIME_});
    session_->flush();
    return result;
  }

  void write(const fs::path& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  std::vector<CaseProblem> problems_of(const std::string& text) {
    try {
      parse_case(text, "case.toml", dir_);
    } catch (const CaseError& error) {
      return error.problems();
    }
    ADD_FAILURE() << "accepted";
    return {};
  }

  fs::path dir_;
  std::ostringstream console_;
  std::istringstream no_input_;
  std::unique_ptr<CaseInputs> inputs_;
  std::vector<double> RNODE_, RELEV_, RVOID_, RHEIGHT_, RTIME_;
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
  ASSERT_EQ(column.elevation.size(), 51u);
  for (std::size_t k = 0; k < 51; ++k) {
    const double z = result.ZNODE[10 * k];
    const double e = E0 * result.ERATIO[10 * k];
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
  const Case second = parse_case(second_case_text(), "second.toml", dir_);
  ASSERT_TRUE(second.continued());
  EXPECT_EQ(second.continued_from, dir_ / "first");
  ASSERT_EQ(second.profile.size(), column.elevation.size());
  for (std::size_t k = 0; k < column.elevation.size(); ++k) {
    EXPECT_EQ(second.profile[k].elevation, column.elevation[k]);
    EXPECT_EQ(second.profile[k].void_ratio, column.void_ratio[k]);
  }
  EXPECT_EQ(second.times.start, column.stopping_time);

  const RunResult result = run(second, "second");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(RTIME_[0], column.stopping_time);
  // The starting listing's top is the top pair the first run wrote.
  EXPECT_NEAR(RHEIGHT_[0], column.elevation.back(), 1e-12);
  EXPECT_NEAR(RVOID_[0], column.void_ratio.back(), 1e-12);
}

TEST_F(Continuation, TextsWithoutAFinalColumnAreNamed) {
  struct Bad {
    const char* text;
    std::string problem;
  };
  const Bad cases[] = {
      {" 5.0000        -0.2000\tA1\r\n", "input holds no final column (the run did not reach its end)"},
      {"    1.5     2.0\r\n    1.4     1.0\r\n 2.0000    \t\tFINAL HEIGHT OF SOIL\r\n junk\r\n",
       "input:4: expected the stopping time after the final height"},
      {"    1.5     2.0\r\n 2.0000    \t\tFINAL HEIGHT OF SOIL\r\n",
       "input: the stopping time is missing at its end"},
  };
  for (const Bad& bad : cases) {
    try {
      parse_final_column(bad.text, "input");
      ADD_FAILURE() << "read: " << bad.text;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), bad.problem);
    }
  }
  // The last of two runs, values as written (the check judges them).
  const FinalColumn column = parse_final_column(
      "    1.5     2.0\n    1.4     1.0\n 2.0\t\tFINAL HEIGHT OF SOIL\n 10.\t\tSTOPPING TIME\n"
      "    nan     3.0\n    1.2     1.0\n 3.0\t\tFINAL HEIGHT OF SOIL\n 20.\t\tSTOPPING TIME\n",
      "input");
  EXPECT_EQ(column.elevation, (std::vector<double>{1.0, 3.0}));
  EXPECT_EQ(column.void_ratio[0], 1.2);
  EXPECT_TRUE(std::isnan(column.void_ratio[1]));
  EXPECT_EQ(column.stopping_time, 20.0);
}

// A final column of three points as a run writes it, after the end of its
// dialogue (line 1): the records of lines 2 to 4 from the top down, then the
// final height and the stopping time.
std::string echo_with_column(const std::string& top, const std::string& middle,
                             const std::string& bottom, const std::string& height = " 7.9000",
                             const std::string& time = " 20.000") {
  return "  51            NUMBER OF NODE\r\n" + top + "\r\n" + middle + "\r\n" + bottom +
         "\r\n" + height + "    \t\tFINAL HEIGHT OF SOIL\r\n" + time +
         "    \t\tSTOPPING TIME\r\n";
}

// A record of the column that is not a void ratio and an elevation is
// refused with its line and token: read around, it would leave a shorter
// column (the points above it lost) that the check could not tell apart.
TEST(FinalColumnRecords, ATokenThatIsNoNumberIsNamedWithItsLine) {
  const std::string good = "    1.0     7.9";
  const std::string low = "    3.0     0.0";
  struct Bad {
    std::string echo;
    std::string problem;
  };
  const std::string pair = ": a record of the final column holds a void ratio and an elevation";
  const Bad cases[] = {
      {echo_with_column(good, "4.5 abc", low), "input:3: \"abc\" is not a number" + pair},
      {echo_with_column(good, "1e999 4.0", low),
       "input:3: \"1e999\" is beyond the range of a double" + pair},
      {echo_with_column(good, "    4.4x     4.0", low), "input:3: \"4.4x\" is not a number" + pair},
      {echo_with_column(good, "0x10 4.0", low), "input:3: \"0x10\" is not a number" + pair},
      {echo_with_column(good, "4.42D+00 4.0", low),
       "input:3: \"4.42D+00\" is not a number" + pair},
      {echo_with_column("1.0 7.9 2.0", "2.0 4.0", low),
       "input:2: \"2.0\" follows the void ratio and the elevation" + pair},
      {echo_with_column(good, "    2.0", low), "input:3: one number" + pair},
      {echo_with_column(good, "2.0 4.0", "  "), "input:4: an empty line" + pair},
      {echo_with_column(good, "2.0 4.0", low, " 1e999"),
       "input:5: the final height \"1e999\" is beyond the range of a double"},
      {echo_with_column(good, "2.0 4.0", low, " 7.9000", " 2O.000"),
       "input:6: the stopping time \"2O.000\" is not a number"},
  };
  for (const Bad& bad : cases) {
    try {
      const FinalColumn column = parse_final_column(bad.echo, "input");
      ADD_FAILURE() << "read " << column.elevation.size() << " points: " << bad.echo;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), bad.problem) << bad.echo;
    }
  }
}

TEST(FinalColumnRecords, TheColumnIsWhatFollowsTheLastDialogue) {
  // A run cut short within its final column (the file's second and third
  // records), then a run that ended: the second run's column is read, and
  // the values the writer gives a void ratio that is not finite come in as
  // written, for the check to judge.
  const std::string cut = "  51            NUMBER OF NODE\r\n    1.0     7.9\r\n    NaN";
  const FinalColumn column = parse_final_column(
      cut + "\r\n 5.0000        -0.2000\tA1,B1,C,D,Z1\r\n" +
          echo_with_column("    Inf     7.9", "    NaN     4.0", "    3.0     0.0"),
      "input");
  EXPECT_EQ(column.elevation, (std::vector<double>{0.0, 4.0, 7.9}));
  EXPECT_EQ(column.void_ratio[0], 3.0);
  EXPECT_TRUE(std::isnan(column.void_ratio[1]));
  EXPECT_TRUE(std::isinf(column.void_ratio[2]));
  EXPECT_EQ(column.final_height, 7.9);
  EXPECT_EQ(column.stopping_time, 20.0);
}

// What cannot be continued is refused with its reason, at continue_from.
TEST_F(Continuation, EarlierRunsThatCannotBeContinuedAreNamed) {
  const std::string input = (dir_ / "first" / "input").string();
  struct Bad {
    const char* what;
    std::string input_text;  // empty: "input" is a folder
    std::string problem;
  };
  const Bad cases[] = {
      {"a folder named input", "",
       "case.toml:18:17: [continuation] continue_from = \"first\": " + input +
           " is a folder, not the echo file of a run"},
      {"a run that did not end", " 5.0000        -0.2000\tA1\r\n",
       "case.toml:18:17: [continuation] continue_from = \"first\": " + input +
           " holds no final column (the run did not reach its end)"},
      // Listed from the top down: the nan is the second point from the bottom.
      {"a void ratio that is not a number",
       "    7.9     1.0\r\n    nan     0.5\r\n    3.0     0.0\r\n 1.0\t\tFINAL HEIGHT OF SOIL\r\n"
       " 20.\t\tSTOPPING TIME\r\n",
       "case.toml:18:17: [continuation] continue_from, point 2 from the bottom of " + input +
           ": void ratio nan is out of range: expected a number > 0"},
      {"a void ratio at -1",
       "    7.9     1.0\r\n    -1.0     0.5\r\n    3.0     0.0\r\n 1.0\t\tFINAL HEIGHT OF SOIL\r\n"
       " 20.\t\tSTOPPING TIME\r\n",
       "case.toml:18:17: [continuation] continue_from, point 2 from the bottom of " + input +
           ": void ratio -1 is out of range: expected a number > 0"},
  };
  for (const Bad& bad : cases) {
    fs::remove_all(dir_ / "first" / "input");
    if (bad.input_text.empty()) {
      fs::create_directories(dir_ / "first" / "input");
    } else {
      write(fs::path("first") / "input", bad.input_text);
    }
    const std::vector<CaseProblem> problems = problems_of(second_case_text());
    ASSERT_EQ(problems.size(), 1u) << bad.what;
    EXPECT_EQ(problems[0].text, bad.problem) << bad.what;
  }
  // A bad record reaches the case as a problem of continue_from, whose check
  // would otherwise see a valid column of fewer points.
  write(fs::path("first") / "input",
        echo_with_column("    1.0     7.9", "4.5 abc", "    3.0     0.0"));
  {
    const std::vector<CaseProblem> problems = problems_of(second_case_text());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, "continuation.continue_from");
    EXPECT_EQ(problems[0].text,
              "case.toml:18:17: [continuation] continue_from = \"first\": " + input +
                  ":3: \"abc\" is not a number: a record of the final column holds a void "
                  "ratio and an elevation");
  }
  // A pipe is refused at once: a read of it would wait for a writer.
  fs::remove_all(dir_ / "first" / "input");
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
  {
    const std::vector<CaseProblem> problems = problems_of(second_case_text());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "case.toml:18:17: [continuation] continue_from = \"first\": " +
                                    input +
                                    " is not a regular file (a pipe, a device or a socket), not "
                                    "the echo file of a run");
  }
  fs::remove_all(dir_ / "first");
  const std::vector<CaseProblem> problems = problems_of(second_case_text());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].text,
            "case.toml:18:17: [continuation] continue_from = \"first\": cannot open " + input);
}

}  // namespace
}  // namespace slurox::case_file
