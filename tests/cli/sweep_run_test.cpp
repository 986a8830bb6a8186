// Running a sweep: the rows come in the order of the cases whatever the
// threads, a refused case and a stopped one give their rows and the sweep
// goes on; sweep.csv's columns and fields; the progress line's text.

#include "cli/sweep_run.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sweep_csv.h"
#include "sweep/sweep_file.h"
#include "cli/sweep_progress.h"
#include "slurox/result.hpp"

namespace slurox::cli {
namespace {

// A 1 m slurry of the example's soil, a few outputs: a run of some
// milliseconds on the legacy scheme, whose solids height is the layer's at E0.
// ME = 7.9, just below E0 = 7.92, is reached at once.
constexpr const char* kSweep = R"(
[vary]
"material.C" = [1e-5, -1.0, 2e-5]
"layer.ME" = [0.5, 7.9]

[material]
A1 = 5.0
B1 = -0.2
Z1 = 0.1
C = 1.0e-5
D = 4.0
GS = 2.65
GW = 9.81
[layer]
H0 = 1.0
ME = 0.5
[boundaries]
top = "surcharge"
bottom = "impervious"
[time]
max_step = 1.0
output = [1.0, 5.0, 20.0]
[numerics]
scheme = "legacy"
)";

struct Ran {
  std::vector<std::size_t> order;  // of the calls of row_done
  std::vector<SweepRow> rows;
  std::size_t last_done = 0;
};

Ran run(const sweeping::SweepPlan& plan, unsigned threads) {
  Ran ran;
  SweepSettings settings;
  settings.threads = threads;
  settings.row_done = [&](std::size_t index, const SweepRow& row) {
    ran.order.push_back(index);
    ran.rows.push_back(row);
  };
  settings.progress = [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, plan.case_count());
    EXPECT_GE(done, ran.last_done);
    ran.last_done = done;
  };
  run_sweep(plan, settings);
  return ran;
}

void expect_same_row(const SweepRow& a, const SweepRow& b) {
  EXPECT_EQ(a.ending, b.ending);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.message, b.message);
  EXPECT_EQ(a.final_time, b.final_time);
  EXPECT_EQ(a.final_height, b.final_height);
  EXPECT_EQ(a.steady_state_height, b.steady_state_height);
  EXPECT_EQ(a.solids_height, b.solids_height);
  EXPECT_EQ(a.top_outflow, b.top_outflow);
  EXPECT_EQ(a.bottom_outflow, b.bottom_outflow);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.solves, b.solves);
}

TEST(SweepRun, RowsComeInTheOrderOfTheCasesWithRefusedAndStoppedOnes) {
  const sweeping::SweepPlan plan = sweeping::parse_sweep(kSweep, "sweep.toml", {});
  ASSERT_EQ(plan.case_count(), 6u);
  const Ran ran = run(plan, 4);
  EXPECT_EQ(ran.order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ran.last_done, 6u);
  ASSERT_EQ(ran.rows.size(), 6u);

  // C = -1: refused by the check, with its first problem and no figures.
  for (const std::size_t i : {2u, 3u}) {
    const SweepRow& row = ran.rows[i];
    EXPECT_EQ(row.ending, "refused") << i;
    EXPECT_EQ(row.status, 2) << i;
    EXPECT_EQ(row.message.rfind("[material] C = -1 is out of range", 0), 0u) << row.message;
    EXPECT_FALSE(row.final_time || row.final_height || row.steps || row.solves) << i;
  }
  // ME just below E0: the run stops at the minimum void ratio and says why.
  for (const std::size_t i : {1u, 5u}) {
    const SweepRow& row = ran.rows[i];
    EXPECT_EQ(row.ending, "minimum_void_ratio") << i;
    EXPECT_EQ(row.status, 4) << i;
    EXPECT_FALSE(row.message.empty()) << i;
  }
  // The runs that ended: the solids of 1 m of slurry at E0 = 5 x 0.1^-0.2,
  // laid out as 500 elements of the single-precision 1/500 each, are
  // 500 x that / (1 + E0) thick, and the steady state does not depend on C.
  const double E0 = 5.0 * std::pow(0.1, -0.2);
  const double column_at_E0 = 500.0 * static_cast<double>(1.0f / 500.0f);
  for (const std::size_t i : {0u, 4u}) {
    const SweepRow& row = ran.rows[i];
    EXPECT_EQ(row.status, 0) << i;
    // The legacy scheme at its step leaves the balance off by a few per cent:
    // the row says so as summary.json does, its status staying 0.
    ASSERT_TRUE(row.water_balance_error) << i;
    Summary balance;
    balance.water_balance_error = *row.water_balance_error;
    EXPECT_EQ(row.message, water_balance_note(balance)) << i;
    ASSERT_TRUE(row.solids_height && row.final_height && row.steady_state_height) << i;
    EXPECT_NEAR(*row.solids_height, column_at_E0 / (1.0 + E0), 1e-12) << i;
    EXPECT_LT(*row.final_height, 1.0) << i;
    EXPECT_GT(*row.final_height, *row.steady_state_height - 1e-9) << i;
  }
  EXPECT_EQ(ran.rows[0].steady_state_height, ran.rows[4].steady_state_height);
  // A more pervious slurry settles further by the same time.
  EXPECT_LT(*ran.rows[4].final_height, *ran.rows[0].final_height);

  // One thread gives the same rows, to the last bit.
  const Ran alone = run(plan, 1);
  ASSERT_EQ(alone.rows.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    expect_same_row(alone.rows[i], ran.rows[i]);
  }
}

// Asked to stop, a sweep begins no further case, cancels the run under way
// at its next step, and hands the rows of the cases begun: on one thread,
// the first case, cancelled a few steps in; asked before its first case,
// none at all.
TEST(SweepRun, AStopEndsTheSweepWithTheRowsOfTheCasesBegun) {
  const sweeping::SweepPlan plan = sweeping::parse_sweep(kSweep, "sweep.toml", {});
  struct Case {
    const char* name;
    int answers_before_stop;  // the calls of `stop` answered "go on"
    std::vector<std::size_t> handed;
  };
  const Case cases[] = {{"a few steps into the first case", 5, {0}},
                        {"before the first case", 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> asked{0};
    std::vector<std::size_t> handed;
    std::vector<SweepRow> rows;
    std::size_t last_done = 99;
    SweepSettings settings;
    settings.threads = 1;
    settings.stop = [&] { return asked.fetch_add(1) >= c.answers_before_stop; };
    settings.row_done = [&](std::size_t index, const SweepRow& row) {
      handed.push_back(index);
      rows.push_back(row);
    };
    settings.progress = [&](std::size_t done, std::size_t) { last_done = done; };
    run_sweep(plan, settings);
    EXPECT_EQ(handed, c.handed);
    EXPECT_EQ(last_done, c.handed.size());  // the last call: the cases done
    if (!rows.empty()) {
      EXPECT_EQ(rows[0].ending, "cancelled");
      EXPECT_EQ(rows[0].status, 0);
      ASSERT_TRUE(rows[0].final_time && rows[0].steps);
      EXPECT_LT(*rows[0].final_time, 20.0);  // before its last output time
      EXPECT_LE(*rows[0].steps, 5);
    }
  }
}

TEST(SweepCsv, ColumnsAndFields) {
  std::ostringstream out;
  write_sweep_header(out, {"material.C", "boundaries.bottom"});
  SweepRow ended;
  ended.ending = "steady_state";
  ended.scheme = "adaptive";
  ended.final_time = 0.1 + 0.2;  // no short decimal text
  ended.final_height = 4.99940386312651;
  ended.solids_height = 1.0 / 3.0;
  ended.top_outflow = 5.0;
  ended.bottom_outflow = 0.0;
  ended.water_balance_error = -0.0625;
  ended.steps = 1884;
  ended.solves = 11330;
  write_sweep_row(out, 0, {2e-5, std::string("pervious")}, ended);
  SweepRow stopped;
  stopped.ending = "stopped";
  stopped.status = 3;
  stopped.scheme = "legacy";
  stopped.message = "NODE 3: \"unstable\", base";
  stopped.steps = 7;
  stopped.solves = 21;
  write_sweep_row(out, 1, {std::int64_t{3}, std::string("a,b")}, stopped);

  std::istringstream in(out.str());
  std::string header, first, second, rest;
  std::getline(in, header);
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_FALSE(std::getline(in, rest));
  EXPECT_EQ(header,
            "case,material.C,boundaries.bottom,ending,status,message,scheme,final_time,final_height,"
            "steady_state_height,solids_height,top_outflow,bottom_outflow,water_balance_error,steps,"
            "solves");
  // The numbers read back as the doubles they were; no steady state is an
  // empty field.
  EXPECT_EQ(first,
            "0,2e-05,pervious,steady_state,0,,adaptive,0.30000000000000004,4.99940386312651,,"
            "0.3333333333333333,5,0,-0.0625,1884,11330");
  EXPECT_EQ(std::stod("0.30000000000000004"), 0.1 + 0.2);
  EXPECT_EQ(std::stod("0.3333333333333333"), 1.0 / 3.0);
  // Quotes and commas quoted as CSV has them; a run without a column has
  // empty figures.
  EXPECT_EQ(second, "1,3,\"a,b\",stopped,3,\"NODE 3: \"\"unstable\"\", base\",legacy,,,,,,,,7,21");
}

TEST(SweepProgress, TheLineShowsCasesAndTimes) {
  std::array<char, 160> line{};
  const std::size_t n = format_sweep_progress(line, 12, 40, 65.4);
  EXPECT_EQ(std::string(line.data(), n),
            "[#######-----------------]  cases 12 of 40   elapsed 1:05   left ~2:33");
  const std::size_t all = format_sweep_progress(line, 40, 40, 3725.0);
  EXPECT_EQ(std::string(line.data(), all),
            "[########################]  cases 40 of 40   elapsed 1:02:05");
  std::array<char, 10> short_line{};
  EXPECT_EQ(format_sweep_progress(short_line, 1, 2, 1.0), 9u);  // cut to the buffer
}

}  // namespace
}  // namespace slurox::cli
