// A deposit continued from the folder of an earlier run of it: the cells of
// its column.csv carry the run on as it was, so that a run stopped at a time
// and continued equals the run straight through, the stresses of the join
// unmoved; and what such a continuation refuses.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_file/deposit_column.h"
#include "slurox/case.hpp"
#include "slurox/run_options.hpp"

namespace slurox {
namespace {

namespace fs = std::filesystem;

// A marine soil of the e-log laws at rest under a clay crust, a pond of
// tailings filled on them over 200 days, a cap of 100 at day 300 lowered to
// 30 at day 1500, raised to 150 at day 4000: by day 3000 the marine soil has
// swelled back on its slope Cr from the largest stress it carried, and
// reloaded it follows Cr up to that stress before its virgin line: the
// continuation must carry that stress.
constexpr const char* kMaterials = R"([water]
unit_weight = 9.81
[materials.marine]
GS = 2.78
compressibility = { law = "log", Cc = 1.0, Cr = 0.1, e_ref = 2.70, stress_ref = 40.0 }
permeability = { law = "log", Ck = 1.3, k_ref = 1.728e-3, e_ref = 4.30 }
[materials.clay]
GS = 2.70
compressibility = { law = "power", A = 2.2, B = -0.12, Z = 2.0 }
permeability = { law = "carrier", C = 3.0e-5, D = 4.5 }
[materials.tailings]
GS = 2.65
compressibility = { law = "power", A = 5.0, B = -0.2, Z = 0.1 }
permeability = { law = "power", C = 1.0e-5, D = 4.0 }
[boundaries]
top = "surcharge"
bottom = "impervious"
[numerics]
scheme = "adaptive"
elements = 200
rtol = 1e-8
atol = 1e-10
error_estimate = false
)";

std::string whole_case(const std::string& outputs) {
  return std::string(kMaterials) + R"([[deposit]]
material = "marine"
height = 1.0
initial = "equilibrium"
[[deposit]]
material = "clay"
height = 1.0
initial = "equilibrium"
[[filling]]
begin = 0.0
end = 200.0
rate = 0.02
material = "tailings"
[[loads]]
at = 300.0
surcharge = 100.0
[[loads]]
at = 1500.0
surcharge = 30.0
[[loads]]
at = 4000.0
surcharge = 150.0
[time]
max_step = 50.0
output = )" + outputs + "\n";
}

// From day 3000 under the load then acting and the loads after it, on the
// cells of the folder "first".
std::string continued_case() {
  std::string text = kMaterials;
  text.replace(text.find("bottom"), 0, "surcharge = 30.0\n");
  return text + R"([time]
start = 3000.0
max_step = 50.0
output = [5000.0, 8000.0]
[[loads]]
at = 4000.0
surcharge = 150.0
[continuation]
continue_from = "first"
)";
}

class DepositContinuation : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("slurox_deposit_continuation_" +
                                        std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Result run_in(const Case& c, const std::string& folder) {
    RunOptions options;
    options.directory = dir_ / folder;
    fs::create_directories(*options.directory);
    return run(c, options);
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
};

double base_stress(const Profile& p) { return p.effective_stress.back(); }

TEST_F(DepositContinuation, StoppedAndContinuedEqualsTheRunThrough) {
  const Result through =
      run(parse_case(whole_case("[3000.0, 5000.0, 8000.0]"), "through.toml"), {});
  ASSERT_EQ(through.summary.status, 0) << through.message;
  const Result first = run_in(parse_case(whole_case("[3000.0]"), "first.toml"), "first");
  ASSERT_EQ(first.summary.status, 0) << first.message;

  const Case second = parse_case(continued_case(), "second.toml", dir_);
  ASSERT_FALSE(second.deposit_cells.empty());
  // The marine cells have swelled back under the lowered load: each carried
  // more than the base (the most loaded of them) carries now, which its void
  // ratio alone does not tell.
  const double base_now = first.outputs.back().effective_stress.back();
  std::size_t swelled = 0;
  for (const DepositCell& cell : second.deposit_cells) {
    if (cell.material != "marine") continue;
    ++swelled;
    EXPECT_GT(cell.largest_stress, 1.2 * base_now);
  }
  EXPECT_GT(swelled, 10u);
  const Result continued = run_in(second, "second");
  ASSERT_EQ(continued.summary.status, 0) << continued.message;

  // The join: the base stress of an impervious base is its lowest cell's,
  // the same cells on both sides of it.
  const Profile& end_of_first = first.outputs.back();
  const Profile& start_of_second = continued.outputs.front();
  ASSERT_EQ(end_of_first.time, 3000.0);
  ASSERT_EQ(start_of_second.time, 3000.0);
  EXPECT_NEAR(base_stress(start_of_second), base_stress(end_of_first),
              1e-9 * base_stress(end_of_first));
  EXPECT_NEAR(start_of_second.elevation.front(), end_of_first.elevation.front(), 1e-12);

  // After it, the same equations from the same state along other steps: the
  // heights agree to the integrator's tolerances, a small part of what the
  // column settles from the join (at rtol 1e-8 some 4e-8 m of 0.44 m, the
  // base stress to 3e-7 of itself).
  ASSERT_EQ(through.outputs.size(), 4u);
  ASSERT_EQ(continued.outputs.size(), 3u);
  const double settlement = through.outputs[1].elevation.front() - through.outputs[3].elevation.front();
  ASSERT_GT(settlement, 0.01);
  for (std::size_t k = 1; k < 3; ++k) {
    EXPECT_NEAR(continued.outputs[k].elevation.front(), through.outputs[k + 1].elevation.front(),
                1e-6 * settlement)
        << "t = " << continued.outputs[k].time;
    EXPECT_NEAR(base_stress(continued.outputs[k]), base_stress(through.outputs[k + 1]),
                1e-6 * base_stress(through.outputs[k + 1]));
  }
  // The continued run's water is counted from the cells it starts with.
  EXPECT_LT(std::abs(continued.summary.water_balance_error), 1e-9);
  ASSERT_TRUE(continued.steady_state && through.steady_state);
  EXPECT_NEAR(continued.steady_state->elevation.front(), through.steady_state->elevation.front(),
              1e-9 * through.steady_state->elevation.front());
}

TEST(DepositColumnFile, CellsReadBackAsWritten) {
  const std::vector<DepositCell> cells = {{"clay", 0.1, 1.7213468213071021, 43.925641104283262},
                                          {"tailings", 1.0 / 3.0, 6.5, 0.0}};
  std::ostringstream out;
  case_file::write_deposit_column(out, cells, Units{"m", "kPa", "day"});
  EXPECT_EQ(out.str().substr(0, 19), "# units: -,m,-,kPa\n");
  EXPECT_EQ(case_file::parse_deposit_column(out.str(), "column.csv"), cells);
}

TEST(DepositColumnFile, RowsThatAreNoCellAreNamedWithTheirLine) {
  const std::string header = "# units: -,m,-,kPa\nmaterial,solids,void_ratio,largest_stress\n";
  struct Bad {
    std::string text;
    std::string named;
  };
  const std::vector<Bad> bad = {
      {header + "clay,0.1,1.5,40\nclay,0.1,nan,40\n", "column.csv:4: the void ratio \"nan\""},
      {header + ",0.1,1.5,40\n", "column.csv:3: a row names no material"},
      {header + "clay,0.1,1.5\n", "column.csv:3: the largest stress \"\""},
      {header + "clay,0.1,1.5,40,7\n", "column.csv:3: \"7\" follows"},
      {"clay,0.1,1.5,40\n", "column.csv:1: expected the header"},
      {header, "column.csv holds no cell"},
  };
  for (const Bad& b : bad) {
    try {
      case_file::parse_deposit_column(b.text, "column.csv");
      ADD_FAILURE() << "accepted: " << b.text;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(b.named), std::string::npos) << error.what();
    }
  }
}

// Each refusal at its key: a profile of pairs, layers beside the cells, a
// folder of a run of one material (no column.csv), a cell of a material the
// case lacks.
TEST_F(DepositContinuation, WhatCannotBeContinuedIsRefusedAtItsKey) {
  const Result first = run_in(parse_case(whole_case("[3000.0]"), "first.toml"), "first");
  ASSERT_EQ(first.summary.status, 0) << first.message;
  fs::create_directories(dir_ / "one");
  std::ofstream(dir_ / "one" / "input") << std::ifstream(dir_ / "first" / "input").rdbuf();

  std::string pairs = continued_case();
  pairs.replace(pairs.find("continue_from = \"first\""), 23, "profile = [[0.0, 3.0], [5.0, 2.0]]");
  std::string with_layers = continued_case() + "[[deposit]]\nmaterial = \"clay\"\nheight = 1.0\n";
  std::string from_one = continued_case();
  from_one.replace(from_one.find("\"first\""), 7, "\"one\"");
  std::string lacking = continued_case();
  lacking.replace(lacking.find("[materials.tailings]"), 20, "[materials.sand]");
  struct Refusal {
    std::string text, key, says;
  };
  const std::vector<Refusal> refusals = {
      {pairs, "continuation.profile", "a profile of pairs gives no material"},
      {with_layers, "deposit", "give no [[deposit]] layers beside [continuation]"},
      {from_one, "continuation.continue_from", "column.csv"},
      {lacking, "continuation.continue_from", "of the material tailings, which the case does not"},
  };
  for (const Refusal& r : refusals) {
    const std::vector<CaseProblem> problems = problems_of(r.text);
    bool found = false;
    for (const CaseProblem& p : problems) {
      found = found || (p.key == r.key && p.message.find(r.says) != std::string::npos);
    }
    EXPECT_TRUE(found) << r.key << ": " << (problems.empty() ? "" : problems.front().message);
  }
}

}  // namespace
}  // namespace slurox
