// The library's sweep: the rows come in the order of the cases whatever the
// threads and each is the case's own run; a change the case refuses gives
// its refused row and the sweep goes on; a run that throws gives its failed
// row; the one table of fields names every figure once.

#include "slurox/sweep.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "../case/slurry_case.h"

namespace slurox {
namespace {

// Each inner vector is one case's list of changes, here a single change. Index 1 is the negative C
// that must be refused, and index 3 sets the layer height in place of C. The tests below write out
// these indices and the count of 5, so an entry added or moved here must be matched there.
std::vector<std::vector<CaseChange>> conductivities() {
  return {{{"material.C", 5e-6}}, {{"material.C", -1.0}}, {{"material.C", 2e-5}},
          {{"layer.H0", 4.0}}, {{"material.C", 1e-5}}};
}

TEST(SweepEngine, RowsInTheOrderOfTheCasesAreEachCasesOwnRun) {
  const Case base = test::slurry_case();
  // With three threads a later case may finish before an earlier one, which is what puts the order
  // of the rows to the test; one thread gives the plain order.
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::size_t> order;
    std::vector<SweepRow> rows;
    std::size_t last_done = 0;
    SweepSettings settings;
    settings.threads = threads;
    // The callbacks append to plain vectors without a lock, so the test relies on the sweep making
    // these calls one at a time and on the last having returned when sweep() does.
    settings.row_done = [&](std::size_t index, const SweepRow& row) {
      order.push_back(index);
      rows.push_back(row);
    };
    settings.progress = [&](std::size_t done, std::size_t total) {
      EXPECT_EQ(total, 5u);
      last_done = done;
    };
    sweep(sweep_cases(base, conductivities()), settings);
    // Fatal, because rows[1] to rows[4] are read below without a further check.
    ASSERT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(last_done, 5u);
    // The refused change: its row, its problem, no figure.
    EXPECT_EQ(rows[1].ending, "refused");
    EXPECT_EQ(rows[1].status, kRefusedStatus);
    EXPECT_NE(rows[1].message.find("material"), std::string::npos) << rows[1].message;
    // The condition is true as soon as either optional holds a value, so both must be empty.
    EXPECT_FALSE(rows[1].final_height || rows[1].steps);
    for (const std::size_t i : {0u, 2u, 3u, 4u}) {
      SCOPED_TRACE("case " + std::to_string(i));
      // The same changes are run alone under the sweep's own options, so the figures below can be
      // compared for exact equality, without a tolerance.
      const Result alone = run(with_changes(base, conductivities()[i]), sweep_run_options());
      EXPECT_EQ(rows[i].status, alone.summary.status);
      EXPECT_EQ(rows[i].ending, ending_word(alone.summary.ending));
      ASSERT_TRUE(rows[i].final_height && rows[i].steps && rows[i].solids_height);
      EXPECT_EQ(*rows[i].final_height, alone.summary.final_height);
      EXPECT_EQ(*rows[i].solids_height, alone.summary.solids_height);
      EXPECT_EQ(*rows[i].steps, alone.summary.steps);
    }
    // A thinner layer settles less; a tenfold conductivity reaches the end sooner.
    EXPECT_LT(*rows[3].solids_height, *rows[4].solids_height);
  }
}

TEST(SweepEngine, ACaseThatThrowsGivesItsFailedRow) {
  // A hand-made set of cases needs no solver: a count and a function from index to row are enough.
  SweepCases cases;
  cases.count = 3;
  cases.run = [](std::size_t index, Observer*) -> SweepRow {
    if (index == 1) throw std::runtime_error("out of memory");
    SweepRow row;
    row.ending = "steady_state";
    // The index becomes the height, so 2.0 in the last row shows that it came from case 2.
    row.final_height = static_cast<double>(index);
    return row;
  };
  std::vector<SweepRow> rows;
  SweepSettings settings;
  settings.threads = 2;
  // The index is ignored, so finding the failed row at rows[1] also checks the order.
  settings.row_done = [&](std::size_t, const SweepRow& row) { rows.push_back(row); };
  sweep(cases, settings);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].ending, "stopped");
  EXPECT_NE(rows[1].status, 0);
  EXPECT_EQ(rows[1].message, "the run failed: out of memory");
  EXPECT_EQ(rows[2].final_height, 2.0);
}

TEST(SweepEngine, TheFieldsAreNamedOnceAndReadTheirOwnFigures) {
  std::set<std::string_view> names;
  // Each figure gets a value of its own, so a field that reads its neighbour's member is caught.
  SweepRow row;
  row.ending = "steady_state";
  row.status = 4;
  row.message = "m";
  row.scheme = "adaptive";
  row.final_time = 1.0;
  row.final_height = 2.0;
  row.steady_state_height = 3.0;
  row.solids_height = 4.0;
  row.top_outflow = 5.0;
  row.bottom_outflow = 6.0;
  row.water_balance_error = 7.0;
  row.pond_balance_error = 7.5;
  row.steps = 8;
  row.solves = 9;
  // Variants compare equal only when they hold the same alternative, so an integer 4 does not
  // match a 4.0: status, steps and solves must arrive as 64-bit integers.
  const std::vector<SummaryValue> expected = {
      std::string("steady_state"), std::int64_t{4}, std::string("m"), std::string("adaptive"),
      1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 7.5, std::int64_t{8}, std::int64_t{9}};
  const std::vector<std::string_view> expected_names = {
      "ending", "status", "message", "scheme", "final_time", "final_height",
      "steady_state_height", "solids_height", "top_outflow", "bottom_outflow",
      "water_balance_error", "pond_balance_error", "steps", "solves"};
  ASSERT_EQ(summary_fields().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const SummaryField& field = summary_fields()[i];
    EXPECT_EQ(field.name, expected_names[i]);
    EXPECT_TRUE(names.insert(field.name).second) << field.name;
    EXPECT_EQ(field.value(row), expected[i]) << field.name;
    // An implication written as an "or": a field of kind Number must read as empty from a row
    // without figures, while the other kinds may hold a value there.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(field.value(SweepRow{})) ||
                field.kind != SummaryField::Kind::Number)
        << field.name;
  }
}

}  // namespace
}  // namespace slurox
