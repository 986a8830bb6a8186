// The adaptive scheme as a host of the C++ library runs it: a bundled example
// with [numerics] scheme = "adaptive" ends normally, agrees with its
// converged answer, and its water balance closes; files change nothing of
// the Result and have the legacy layout; an observer can end the run; the
// drying crust agrees with a converged legacy run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "library/cancelling.h"
#include "library/files_and_memory.h"
#include "library/same_result.h"
#include "run/run_fixture.h"
#include "slurox/slurox.hpp"

namespace slurox::test {
namespace {

const std::filesystem::path kExamples = SLUROX_EXAMPLES_DIR;

Case adaptive_example(const std::string& name) {
  Case c = read_case(kExamples / (name + ".toml"));
  c.numerics.scheme = Scheme::Adaptive;
  return c;
}

bool finite(double x) { return std::isfinite(x); }

::testing::AssertionResult all_finite(const std::vector<double>& values, const char* what) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!finite(values[i])) {
      return ::testing::AssertionFailure() << what << " entry " << i << " is " << values[i];
    }
  }
  return ::testing::AssertionSuccess();
}

void expect_finite(const Result& r) {
  const Summary& s = r.summary;
  for (double x : {s.final_time, s.final_height, s.solids_height, s.top_outflow, s.bottom_outflow,
                   s.steady_state_height.value_or(0.0)}) {
    EXPECT_TRUE(finite(x));
  }
  for (const Profile& p : r.outputs) {
    SCOPED_TRACE("t = " + std::to_string(p.time));
    EXPECT_TRUE(all_finite(p.elevation, "elevation"));
    EXPECT_TRUE(all_finite(p.void_ratio, "void ratio"));
    EXPECT_TRUE(all_finite(p.solid_content, "solid content"));
    EXPECT_TRUE(all_finite(p.effective_stress, "effective stress"));
    EXPECT_TRUE(all_finite(p.pore_pressure, "pore pressure"));
    EXPECT_TRUE(all_finite(p.excess_pore_pressure, "excess pore pressure"));
    ASSERT_TRUE(p.height_error.has_value());
    EXPECT_TRUE(finite(*p.height_error) && *p.height_error >= 0.0);
  }
  for (const HistoryRow& h : r.history) {
    EXPECT_TRUE(finite(h.time) && finite(h.height) && finite(h.top_outflow) &&
                finite(h.bottom_outflow) && finite(h.time_step) && h.time_step > 0.0)
        << "step " << h.step;
  }
  EXPECT_TRUE(all_finite(r.final_column.elevation, "final elevation"));
  EXPECT_TRUE(all_finite(r.final_column.void_ratio, "final void ratio"));
}

// The height of soil at E0 a filling schedule has placed before time t (a
// layer placed at t not yet: an output at its time shows the column before it).
double placed_before(const Case& c, double t) {
  double placed = 0.0;
  for (const FillingStage& s : c.filling) {
    if (s.kind == FillingStage::Kind::Rate && t > s.begin) {
      placed += s.rate * (std::min(t, s.end) - s.begin);
    }
    if (s.kind == FillingStage::Kind::Layer && t > s.begin) placed += s.height;
  }
  return placed;
}

double schedule_end(const Case& c) {
  double end = c.times.start;
  for (const FillingStage& s : c.filling) end = std::max(end, s.end);
  return end;
}

struct Example {
  const char* name;
  // The converged answer: a finer grid and a tighter tolerance.
  std::int32_t reference_elements;
  double reference_rtol;
};

class AdaptiveExample : public ::testing::TestWithParam<Example> {};

// At the default settings the height at each output time is within 1e-4 of
// the final settlement of the converged answer, and within three times the
// run's own estimate of its error; the water expelled through the two faces
// is the settlement (the starting height and the height placed, less the
// height) to 1e-9 of the final settlement at every step: at every step of a
// run without filling, at the output times and after the schedule of one with.
TEST_P(AdaptiveExample, EndsNormallyAgreesWithTheConvergedAnswerAndClosesItsWaterBalance) {
  const Example& example = GetParam();
  const Case c = adaptive_example(example.name);
  const Result r = run(c);
  ASSERT_EQ(r.summary.status, 0) << r.message;
  EXPECT_TRUE(r.summary.ending == RunEnding::LastOutputTime ||
              r.summary.ending == RunEnding::SteadyState)
      << ending_word(r.summary.ending);
  EXPECT_TRUE(r.message.empty());
  expect_finite(r);
  ASSERT_GE(r.outputs.size(), 2U);
  ASSERT_FALSE(r.history.empty());

  const double start = r.outputs.front().elevation.front();
  const double placed = placed_before(c, schedule_end(c) + 1.0);
  const double settlement = start + placed - r.summary.final_height;
  ASSERT_GT(settlement, 1.0);

  Case fine = c;
  fine.numerics.elements = example.reference_elements;
  fine.numerics.rtol = example.reference_rtol;
  const Result reference = run(fine);
  ASSERT_EQ(reference.summary.status, 0) << reference.message;
  std::size_t compared = 0;
  for (const Profile& p : r.outputs) {
    for (const Profile& q : reference.outputs) {
      if (q.time != p.time) continue;
      const double error = std::fabs(p.elevation.front() - q.elevation.front());
      EXPECT_LE(error, 1e-4 * settlement) << "t = " << p.time;
      EXPECT_LE(error, 3.0 * *p.height_error + 1e-7 * settlement) << "t = " << p.time;
      ++compared;
    }
  }
  EXPECT_GE(compared, 5U);

  std::size_t balanced = 0;
  const auto is_output = [&](double t) {
    return std::find(c.times.output.begin(), c.times.output.end(), t) != c.times.output.end();
  };
  for (const HistoryRow& h : r.history) {
    if (c.is_staged() && !is_output(h.time) && !(h.time > schedule_end(c))) continue;
    const double settled = start + placed_before(c, h.time) - h.height;
    EXPECT_NEAR(h.top_outflow + h.bottom_outflow, settled, 1e-9 * settlement)
        << "step " << h.step << " at t = " << h.time;
    ++balanced;
  }
  EXPECT_GE(balanced, c.is_staged() ? r.outputs.size() - 1 : r.history.size());
}

INSTANTIATE_TEST_SUITE_P(
    BundledExamples, AdaptiveExample,
    ::testing::Values(Example{"tailings_slurry", 2000, 1e-9}, Example{"pervious_base", 2000, 1e-9},
                      Example{"continued_run", 2000, 1e-9}, Example{"capped_deposit", 2000, 1e-9},
                      Example{"underdrain", 2000, 1e-9}, Example{"filled_pond", 2000, 1e-9}),
    [](const auto& info) { return std::string(info.param.name); });

Case short_slurry() {
  Case c = adaptive_example("tailings_slurry");
  c.times.output = {10.0, 100.0, 1000.0};
  return c;
}

// A run with files gives the Result of a run without, bit for bit, and writes
// the files in the layout of the legacy run's: the same headings and echo,
// one listing and one row of "ts.out" per output, and a final column in
// "input" that a continued case reads back as the column the run ended with.
TEST(AdaptiveRun, GivesTheSameResultWithFilesAndWritesThemInTheLegacyLayout) {
  const Case c = short_slurry();
  const FilesAndMemory both({}, [&](const RunOptions& o) { return run(c, o); });
  const Result& written = both.written;
  const std::filesystem::path& files = both.files();
  ASSERT_EQ(written.summary.status, 0) << written.message;
  both.expect_the_same();

  // The legacy run of the same case, for its layout.
  Case legacy_case = c;
  legacy_case.numerics.scheme = Scheme::Legacy;
  TemporaryDirectory legacy_files;
  RunOptions legacy_options;
  legacy_options.directory = legacy_files.path();
  ASSERT_EQ(run(legacy_case, legacy_options).summary.status, 0);
  for (const char* name : kRunFiles) {
    ASSERT_TRUE(std::filesystem::exists(files / name)) << name;
  }
  EXPECT_EQ(read_bytes(files / "heights.out"), "");
  EXPECT_EQ(read_bytes(files / "voids.out"), "");
  EXPECT_EQ(read_bytes(files / "tc.out"), read_bytes(legacy_files.path() / "tc.out"));
  const std::vector<std::string> input = records_of(read_bytes(files / "input"));
  const std::vector<std::string> legacy_input =
      records_of(read_bytes(legacy_files.path() / "input"));
  const auto echo_end = std::find_if(legacy_input.begin(), legacy_input.end(), [](const auto& r) {
    return r.find("NUMBER OF NODE") != std::string::npos;
  });
  ASSERT_NE(echo_end, legacy_input.end());
  const auto echo = static_cast<std::size_t>(echo_end - legacy_input.begin()) + 1;
  ASSERT_GE(input.size(), echo);
  EXPECT_TRUE(std::equal(legacy_input.begin(), echo_end + 1, input.begin())) << "the echo";

  // "ts.out": the headings, a row per output (time and height to four
  // digits), the solids height.
  const std::vector<std::string> ts = records_of(read_bytes(files / "ts.out"));
  const std::vector<std::string> legacy_ts = records_of(read_bytes(legacy_files.path() / "ts.out"));
  ASSERT_EQ(ts.size(), 3 + written.outputs.size() + 1);
  EXPECT_TRUE(std::equal(legacy_ts.begin(), legacy_ts.begin() + 3, ts.begin()));
  for (std::size_t k = 0; k < written.outputs.size(); ++k) {
    std::istringstream row(ts[3 + k]);
    double time = 0.0, height = 0.0;
    row >> time >> height;
    EXPECT_NEAR(time, written.outputs[k].time, 5e-4 * std::max(1.0, written.outputs[k].time));
    EXPECT_NEAR(height, written.outputs[k].elevation.front(), 5e-4 * height);
  }
  EXPECT_NE(ts.back().find("THE TOTAL HEIGHT OF SOIL SOLID IS"), std::string::npos);

  // "vd.out": a listing per output; the Result's profiles hold every face of
  // the column, the top one (node cells + 1) first.
  const std::string vd = read_bytes(files / "vd.out");
  std::size_t listings = 0;
  for (std::size_t at = vd.find("TIME ="); at != std::string::npos; at = vd.find("TIME =", at + 1)) {
    ++listings;
  }
  EXPECT_EQ(listings, written.outputs.size());
  const auto faces = static_cast<std::size_t>(c.numerics.elements) + 1;
  for (const Profile& p : written.outputs) {
    ASSERT_EQ(p.node.size(), faces);
    ASSERT_EQ(p.excess_pore_pressure.size(), faces);
    EXPECT_EQ(p.node.front(), static_cast<std::int32_t>(faces));
    EXPECT_EQ(p.node.back(), 1);
    EXPECT_EQ(p.elevation.back(), 0.0);  // the base
  }

  // The final column of "input", read back as a continued case's profile.
  const std::string continued = "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\n"
                                "GS = 2.65\nGW = 9.81\n[layer]\nME = 0.5\n[boundaries]\n"
                                "top = \"surcharge\"\nbottom = \"impervious\"\n[time]\n"
                                "max_step = 5.0\noutput = [2000.0]\n[continuation]\n"
                                "continue_from = \"" + files.string() + "\"\n";
  const Case next = parse_case(continued, "next.toml");
  const Profile& last = written.outputs.back();
  // "input" lists every tenth of the 501 faces.
  ASSERT_EQ(next.profile.size(), 51U);
  for (std::size_t k = 0; k < next.profile.size(); ++k) {
    const std::size_t row = last.node.size() - 1 - 10 * k;  // the profile goes top down
    EXPECT_NEAR(next.profile[k].elevation, last.elevation[row], 1e-14 * 10.0) << k;
    EXPECT_NEAR(next.profile[k].void_ratio, last.void_ratio[row], 1e-14 * 10.0) << k;
  }
  EXPECT_NEAR(next.times.start, written.summary.final_time, 1e-4 * written.summary.final_time);
}

// A cancel ends the run right after the step or the output it answers: no
// step after it, the state reached listed as the last output, the files
// ended as any run's; a cancel at the step that ends the run anyway leaves
// it its own ending.
TEST(AdaptiveRun, EndsPromptlyWhenItsObserverCancels) {
  const Case c = short_slurry();
  const Result whole = run(c);
  ASSERT_EQ(whole.summary.ending, RunEnding::LastOutputTime);
  ASSERT_GT(whole.summary.steps, 20);
  ASSERT_NO_FATAL_FAILURE(expect_every_cancel(
      whole, c.times.start, [&](const RunOptions& o) { return run(c, o); },
      [](const Result& r, const CancellingObserver& observer, double end) {
        EXPECT_EQ(observer.with_error, 0U) << "the estimate comes after the run";
        EXPECT_EQ(r.outputs.back().time, end);
        EXPECT_EQ(r.outputs.back().elevation.front(), r.summary.final_height);
      }));

  CancellingObserver at_last(whole.summary.steps, 0);
  RunOptions options;
  options.observer = &at_last;
  EXPECT_EQ(run(c, options).summary.ending, RunEnding::LastOutputTime);
}

// A 2 m slurry under an evaporation of 2 mm/day: for some 110 days it
// expels more water than evaporates, then the soil can no longer supply the
// rate and the top dries.
Case evaporating_slurry(Scheme scheme) {
  Case c = adaptive_example("tailings_slurry");
  c.numerics.scheme = scheme;
  c.layer.H0 = 2.0;
  c.boundaries.top = TopBoundary::Evaporation;
  c.boundaries.evaporation_rate = 0.002;
  c.times.output = {10.0, 30.0, 100.0, 200.0, 300.0};
  return c;
}

// The history row of the step that ended at time t.
const HistoryRow& row_at(const Result& r, double t) {
  const auto nearest = std::min_element(r.history.begin(), r.history.end(),
                                        [t](const HistoryRow& a, const HistoryRow& b) {
                                          return std::fabs(a.time - t) < std::fabs(b.time - t);
                                        });
  EXPECT_NEAR(nearest->time, t, 1e-9 * t);
  return *nearest;
}

// The legacy scheme lets the surplus drain off an evaporating top (it starts
// it drained and gives it the rate for good once the drained top would pass
// less), so at a small step it is an independent reference for both regimes.
// At 0.05 days it is converged in time (its heights move by 2e-6, its
// outflows by 2e-4, to a step of 0.0125); what remains is the error of its
// fixed grid, which shows as its water balance: its settlement and its
// outflow differ by up to 2e-3 of the settlement. The adaptive scheme's
// heights and top outflows agree with it within one and a half times that
// defect at every output time. Its own balance closes to rounding, with the
// evaporated water in the top outflow, and no void ratio rises above E0.
TEST(AdaptiveRun, EvaporatingTopAgreesWithAConvergedLegacyRun) {
  const Case c = evaporating_slurry(Scheme::Adaptive);
  Case legacy = evaporating_slurry(Scheme::Legacy);
  legacy.times.max_step = 0.05;
  const Result r = run(c);
  const Result reference = run(legacy);
  ASSERT_EQ(r.summary.ending, RunEnding::LastOutputTime) << r.message;
  ASSERT_EQ(reference.summary.ending, RunEnding::LastOutputTime) << reference.message;
  // Each says which scheme ran it.
  EXPECT_EQ(r.summary.scheme, Scheme::Adaptive);
  EXPECT_EQ(reference.summary.scheme, Scheme::Legacy);
  const double H0 = c.layer.H0;
  const double settlement = H0 - reference.summary.final_height;
  ASSERT_GT(settlement, 0.9);
  ASSERT_EQ(r.outputs.size(), reference.outputs.size());
  for (std::size_t k = 1; k < r.outputs.size(); ++k) {
    const double t = c.times.output[k - 1];
    SCOPED_TRACE("t = " + std::to_string(t));
    ASSERT_EQ(r.outputs[k].time, t);
    const double height = r.outputs[k].elevation.front();
    const double reference_height = reference.outputs[k].elevation.front();
    const double reference_outflow = row_at(reference, t).top_outflow;
    const double defect = std::fabs(H0 - reference_height - reference_outflow);
    EXPECT_LT(defect, 3e-3 * settlement);
    EXPECT_NEAR(height, reference_height, 1.5 * defect);
    EXPECT_NEAR(row_at(r, t).top_outflow, reference_outflow, 1.5 * defect);
  }
  const double E0 = c.material.A1 * std::pow(c.material.Z1, c.material.B1);
  for (const Profile& p : r.outputs) {
    EXPECT_LE(*std::max_element(p.void_ratio.begin(), p.void_ratio.end()), E0) << p.time;
  }
  for (const HistoryRow& h : r.history) {
    EXPECT_NEAR(h.top_outflow, H0 - h.height, 1e-12 * settlement) << "t = " << h.time;
    EXPECT_EQ(h.bottom_outflow, 0.0);
  }
  EXPECT_GT(r.summary.top_outflow, 0.002 * 300.0);  // the surplus drained off too
  // On both schemes the top evaporates at the rate all along, whatever it
  // drains off besides: VT t of its outflow.
  for (const Result* result : {&r, &reference}) {
    for (const HistoryRow& h : result->history) {
      const double evaporated = c.boundaries.evaporation_rate * h.time;
      EXPECT_NEAR(h.evaporated, evaporated, 1e-12 * evaporated) << "t = " << h.time;
      EXPECT_LE(h.evaporated, h.top_outflow * (1.0 + 1e-12)) << "t = " << h.time;
    }
  }
}

// Water poured onto the top is no evaporating top: both schemes refuse a
// negative rate before anything is written (the legacy one would ignore the
// sign).
TEST(AdaptiveRun, RefusesANegativeEvaporationRateOnBothSchemes) {
  for (const Scheme scheme : {Scheme::Legacy, Scheme::Adaptive}) {
    Case c = evaporating_slurry(scheme);
    c.boundaries.evaporation_rate = -1.0;
    TemporaryDirectory dir;
    RunOptions options;
    options.directory = dir.path();
    try {
      run(c, options);
      ADD_FAILURE() << "a negative rate ran";
    } catch (const CaseError& error) {
      ASSERT_EQ(error.problems().size(), 1U);
      EXPECT_EQ(error.problems()[0].key, "boundaries.evaporation_rate");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// The records of "tc.out" of a run folder, eight figures each: time, crack
// depth, height, soil volume, crack volume, fluid volume, the loss other than
// by evaporation, rate.
std::vector<std::vector<double>> crack_records(const std::filesystem::path& folder) {
  std::ifstream in(folder / "tc.out");
  std::string line;
  std::getline(in, line);  // the two headings
  std::getline(in, line);
  std::vector<std::vector<double>> records;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<double> record(8);
    for (double& x : record) fields >> x;
    EXPECT_FALSE(fields.fail()) << line;
    records.push_back(record);
  }
  return records;
}

// The first record at the time t (4 decimals in the file).
const std::vector<double>& record_at(const std::vector<std::vector<double>>& records, double t) {
  const auto found = std::find_if(records.begin(), records.end(),
                                  [t](const auto& r) { return std::fabs(r[0] - t) < 1e-4; });
  EXPECT_NE(found, records.end()) << "no record at t = " << t;
  return found != records.end() ? *found : records.back();
}

// The drying crust of the examples on both schemes, the legacy one at a step
// of 0.05 days, converged in time (its heights move by 1e-4 of the settlement
// to a step of 0.01). Its fixed grid shows as its water balance: the water
// its soil has lost exceeds what it evaporated by 1.2 % of the settlement at
// day 5 to 0.7 % at day 100 (its "side-wall loss", with no crack-wall loss).
// The adaptive heights and evaporated water agree with it within one and a
// half times that defect (measured: within 1.1 times at day 5, 0.3 to 0.8
// times later). The crack fronts move from node to node and from cell to cell,
// and the fronts of the two grids stand up to 2.4 % of the depth apart
// (measured, from day 10 on; the adaptive one converged to 1e-3 of it on 2000
// cells); their crack volumes agree within 0.4 %. The adaptive balance closes
// to rounding, with the evaporated water all of the top's outflow.
TEST(AdaptiveRun, DryingCrustAgreesWithAConvergedLegacyRun) {
  const Case c = adaptive_example("drying_crust");
  Case legacy = c;
  legacy.numerics.scheme = Scheme::Legacy;
  legacy.times.max_step = 0.05;
  TemporaryDirectory adaptive_folder, legacy_folder;
  RunOptions options;
  options.directory = adaptive_folder.path();
  const Result r = run(c, options);
  options.directory = legacy_folder.path();
  const Result reference = run(legacy, options);
  ASSERT_EQ(r.summary.ending, RunEnding::LastOutputTime) << r.message;
  ASSERT_EQ(reference.summary.ending, RunEnding::LastOutputTime) << reference.message;
  const auto cracks = crack_records(adaptive_folder.path());
  const auto reference_cracks = crack_records(legacy_folder.path());
  const double H0 = c.layer.H0;
  const double settlement = H0 - reference.summary.final_height;
  ASSERT_GT(settlement, 0.25);
  ASSERT_EQ(r.outputs.size(), reference.outputs.size());
  double depth = 0.0;
  for (std::size_t k = 1; k < r.outputs.size(); ++k) {
    const double t = c.times.output[k - 1];
    SCOPED_TRACE("t = " + std::to_string(t));
    const double height = r.outputs[k].elevation.front();
    const double reference_height = reference.outputs[k].elevation.front();
    const HistoryRow& reference_row = row_at(reference, t);
    const HistoryRow& row = row_at(r, t);
    // The legacy run's soil volume less what it evaporated: its defect.
    double defect = 0.0;
    if (t > 5.0) {
      const auto& legacy_record = record_at(reference_cracks, t);
      const auto& record = record_at(cracks, t);
      defect = std::fabs(legacy_record[6]);
      EXPECT_NEAR(record[1], legacy_record[1], 0.025 * legacy_record[1]);  // crack depth
      EXPECT_NEAR(record[4], legacy_record[4], 0.004 * legacy_record[4] + 1e-4);  // cracks
      EXPECT_GT(record[1], depth);  // the crust deepens
      depth = record[1];
      // The adaptive soil lost what evaporated.
      EXPECT_NEAR(record[5], row.evaporated, 1e-4);
      EXPECT_NEAR(record[6], 0.0, 1e-4);
    } else {
      // Before the first crack the soil volume is the height.
      defect = std::fabs(H0 - reference_height - reference_row.evaporated);
      EXPECT_DOUBLE_EQ(row.top_outflow, c.boundaries.evaporation_rate * t);
    }
    EXPECT_LT(defect, 0.015 * settlement);
    EXPECT_NEAR(height, reference_height, 1.5 * defect);
    EXPECT_NEAR(row.evaporated, reference_row.evaporated, 1.5 * defect);
  }
  // The last profiles, node for node (legacy node 10 (L - 1) + 1 of its
  // listing's row L is the face of as much solids below it): the void ratios
  // agree within 1.3 % (measured; most at the surface, whose crack fronts
  // differ), asserted within 2 %.
  const Profile& last = r.outputs.back();
  const Profile& reference_last = reference.outputs.back();
  ASSERT_EQ(reference_last.node.size(), 51U);
  ASSERT_EQ(last.node.size(), 501U);
  for (std::size_t row = 0; row < reference_last.node.size(); ++row) {
    const std::int32_t label = reference_last.node[row];
    const auto face = std::find(last.node.begin(), last.node.end(), 10 * (label - 1) + 1);
    ASSERT_NE(face, last.node.end());
    const double e = last.void_ratio[static_cast<std::size_t>(face - last.node.begin())];
    EXPECT_NEAR(e, reference_last.void_ratio[row], 0.02 * reference_last.void_ratio[row])
        << "node " << label;
  }
  for (const HistoryRow& h : r.history) {
    // The error over the settlement (a millionth of the column at least):
    // the water to rounding.
    EXPECT_LE(std::fabs(h.water_balance_error) * std::max(H0 - h.height, 1e-6 * H0), 1e-14)
        << "t = " << h.time;
    EXPECT_NEAR(h.evaporated, h.top_outflow, 1e-12) << "t = " << h.time;
  }
  EXPECT_NEAR(r.summary.water_balance_error, 0.0, 1e-12);
  // Its summary: no steady state, the crust's water in the top outflow.
  EXPECT_FALSE(r.summary.steady_state_height.has_value());
  EXPECT_GT(r.summary.top_outflow, settlement);  // the cracks took the rest of the water's place
}

// A new slurry at E0 carries no effective stress: the buoyant weight of its
// solids, (GS - 1) GW H0 / (1 + E0), is all in excess pore pressure at the
// base, none at the drained top; the listing goes from the top (the height)
// to the base (elevation 0), and the steady state's top row is its height.
TEST(AdaptiveRun, PorePressuresOfANewSlurryCarryItsBuoyantWeight) {
  Case c = short_slurry();
  c.times.output = {10.0};
  const Result r = run(c);
  ASSERT_EQ(r.summary.status, 0) << r.message;
  const Material& m = c.material;
  const double E0 = m.A1 * std::pow(m.Z1, m.B1);
  const double buoyant = (m.GS - 1.0) * m.GW * c.layer.H0 / (1.0 + E0);
  const Profile& start = r.outputs.front();
  EXPECT_NEAR(start.elevation.front(), c.layer.H0, 1e-12 * c.layer.H0);
  EXPECT_EQ(start.elevation.back(), 0.0);
  EXPECT_NEAR(start.excess_pore_pressure.back(), buoyant, 1e-9 * buoyant);
  EXPECT_NEAR(start.pore_pressure.back(), m.GW * c.layer.H0 + buoyant, 1e-9 * buoyant);
  EXPECT_NEAR(start.pore_pressure.front(), 0.0, 1e-12);
  for (std::size_t k = 0; k < start.node.size(); ++k) {
    EXPECT_NEAR(start.effective_stress[k], 0.0, 1e-12) << k;
    EXPECT_NEAR(start.void_ratio[k], E0, 1e-12 * E0) << k;
    EXPECT_NEAR(start.solid_content[k], m.GS / (m.GS + E0), 1e-15) << k;
  }
  const Profile& later = r.outputs.back();
  EXPECT_LT(later.excess_pore_pressure.back(), buoyant);
  EXPECT_GT(later.effective_stress.back(), 0.0);
  ASSERT_TRUE(r.steady_state && r.summary.steady_state_height);
  EXPECT_EQ(r.steady_state->elevation.front(), *r.summary.steady_state_height);
  EXPECT_TRUE(r.steady_state->pore_pressure.empty());
}

// The error estimate is made as the case says, else as the caller's options
// say (a single run's default: on); a run without it gives no height_error at
// all, and the estimate changes nothing else of the Result.
TEST(AdaptiveRun, MakesTheErrorEstimateAsTheCaseElseTheCallerAsks) {
  Case c = short_slurry();
  c.numerics.elements = 100;
  c.times.output = {10.0, 100.0, 1000.0, 1.0e5};  // to the steady state
  RunOptions quiet;
  quiet.error_estimate = false;
  struct Row {
    std::optional<bool> in_case;
    bool caller;
    bool estimated;
  };
  const Row rows[] = {{std::nullopt, true, true},  {std::nullopt, false, false},
                      {true, false, true},        {false, true, false}};
  std::optional<Result> with;
  std::optional<Result> without;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.in_case ? (*row.in_case ? "true" : "false") : "unset") +
                 (row.caller ? ", caller on" : ", caller off"));
    c.numerics.error_estimate = row.in_case;
    const Result r = row.caller ? run(c) : run(c, quiet);
    ASSERT_EQ(r.summary.status, 0) << r.message;
    ASSERT_TRUE(r.steady_state.has_value());
    for (const Profile& p : r.outputs) {
      EXPECT_EQ(p.height_error.has_value(), row.estimated) << "t = " << p.time;
    }
    EXPECT_EQ(r.steady_state->height_error.has_value(), row.estimated);
    (row.estimated ? with : without) = r;
  }
  // Past the first outputs (where the height is exact on any grid) the
  // estimate is no zero, and the heights are those of the run without it.
  ASSERT_TRUE(with && without);
  EXPECT_GT(*with->outputs[3].height_error, 0.0);
  ASSERT_EQ(with->outputs.size(), without->outputs.size());
  for (std::size_t k = 0; k < with->outputs.size(); ++k) {
    EXPECT_EQ(with->outputs[k].elevation, without->outputs[k].elevation) << k;
  }
  EXPECT_EQ(with->summary.steps, without->summary.steps);
}

}  // namespace
}  // namespace slurox::test
