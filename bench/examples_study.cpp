// Which scheme to choose, measured: every bundled case file, the two phosphatic
// clays of bench/ (a pond filled from empty, a settling column) and the
// typical case of the sweep bench at its largest step, each through both
// schemes as a host of the library runs them, slurox::run without files,
// printed as the table of bench/README.md. Per case and scheme: how the run
// ended, the largest error of the height at the output times against the
// converged answer, divided by the settlement; steps, solves, wall and CPU
// time; the water balance at the end, as the run's summary reports it.
//
// The converged answer is the adaptive scheme on 4000 cells at rtol 1e-10,
// second order in the cells. The drying crust's crack front converges at the
// first order only, and so, about, does the layered deposit of
// tailings_on_clay: their answers are extrapolated from 2000 and 4000 cells
// by Richardson's rule for that order, and the table says how far the two
// runs were apart.
//
//   slurox_examples_study [NAME...]   (the cases named, or all)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "slurox/slurox.hpp"
#include "timing.h"

namespace {

using slurox::Case;
using slurox::Result;

// The sweep bench's typical run, at the C of its third case: on the legacy
// scheme it stopped with a void ratio that was not a number at t = 1000.
constexpr const char* kTypicalCase = R"(
[material]
A1 = 5.0
B1 = -0.2
Z1 = 0.1
C = 1.0002e-5
D = 4.0
GS = 2.65
GW = 9.81
[layer]
H0 = 10.0
ME = 0.5
[boundaries]
top = "surcharge"
bottom = "impervious"
[time]
max_step = 50.0
output = [10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 30000.0]
)";

double top_of(const slurox::Profile& p) { return p.elevation.front(); }

// The height of the run at time t, or NaN when it lists none there (a run that
// ended earlier at its steady state or stopped); the legacy run lands within
// rounding.
double height_at(const Result& r, double t) {
  for (const slurox::Profile& p : r.outputs) {
    if (std::fabs(p.time - t) <= 1e-9 * std::max(1.0, std::fabs(t))) return top_of(p);
  }
  return NAN;
}

// The converged heights at the output times, and the settlement they end at.
struct Reference {
  std::vector<double> times, heights;
  double settlement = 0.0;
  double spread = 0.0;  // first order only: |h(2000) - h(4000)| / settlement, largest
};

Case refined(Case c, int cells) {
  c.numerics.scheme = slurox::Scheme::Adaptive;
  c.numerics.elements = cells;
  c.numerics.rtol = 1e-10;
  c.numerics.atol = 1e-14;
  c.numerics.error_estimate = false;
  return c;
}

Reference converged(const Case& c, bool first_order) {
  const Result fine = slurox::run(refined(c, 4000));
  Reference ref;
  // Its water balance closes to rounding, so the water expelled is the
  // settlement, whatever the filling schedule placed (a dry mass too).
  ref.settlement = fine.summary.top_outflow + fine.summary.bottom_outflow;
  Result coarse;
  if (first_order) coarse = slurox::run(refined(c, 2000));
  for (const slurox::Profile& q : fine.outputs) {
    if (!(q.time > c.times.start)) continue;
    double h = top_of(q);
    if (first_order) {
      const double h2000 = height_at(coarse, q.time);
      if (!std::isfinite(h2000)) continue;
      ref.spread = std::max(ref.spread, std::fabs(h - h2000) / ref.settlement);
      h = 2.0 * h - h2000;
    }
    ref.times.push_back(q.time);
    ref.heights.push_back(h);
  }
  return ref;
}

struct Row {
  std::string ended;
  double error = 0.0;  // the largest, over the outputs both list
  double balance = 0.0;
  slurox::bench::Timing seconds;
  int steps = 0, solves = 0;
  std::string message;
};

Row measure(const Case& c, const Reference& ref) {
  Result r;
  Row row;
  try {
    r = slurox::run(c);
  } catch (const slurox::CaseError& refused) {
    const std::string why = refused.what();
    row.ended = "refused";
    row.error = NAN;
    row.message = why.substr(0, why.find('\n'));
    return row;
  }
  row.seconds = slurox::bench::seconds_of([&]() { r = slurox::run(c); }, 7);
  for (std::size_t k = 0; k < ref.times.size(); ++k) {
    const double h = height_at(r, ref.times[k]);
    if (std::isfinite(h)) row.error = std::max(row.error, std::fabs(h - ref.heights[k]) / ref.settlement);
  }
  // A listed profile that is not all numbers has no error to speak of.
  for (const slurox::Profile& p : r.outputs) {
    for (double e : p.void_ratio) {
      if (!std::isfinite(e)) row.error = NAN;
    }
  }
  char ended[96];
  std::snprintf(ended, sizeof ended, "%s at t = %g", std::string(slurox::ending_word(r.summary.ending)).c_str(),
                r.summary.final_time);
  row.ended = ended;
  row.balance = std::fabs(r.summary.water_balance_error);
  row.steps = r.summary.steps;
  row.solves = r.summary.solves;
  row.message = r.message;
  return row;
}

void print(const std::string& name, const char* scheme, const Row& row) {
  if (row.ended == "refused") {
    std::printf("| %s | %s | refused: %s | - | - | - | - | - | - |\n", name.c_str(), scheme,
                row.message.c_str());
    return;
  }
  std::printf("| %s | %s | %s | %.1e | %d | %d | %.1f ms | %.1f ms | %.1e |\n", name.c_str(),
              scheme, row.ended.c_str(), row.error, row.steps, row.solves,
              row.seconds.wall * 1e3, row.seconds.cpu * 1e3, row.balance);
  if (!row.message.empty()) std::printf("|   | %s: %s | | | | | | | |\n", scheme, row.message.c_str());
}

struct StudyCase {
  std::string name;
  Case c;
  bool first_order = false;
  // Larger steps of the legacy scheme to run too: what its error and water
  // balance become at the step a user of it would take to save time.
  std::vector<double> larger_steps{};
};

std::vector<StudyCase> study_cases() {
  const std::filesystem::path examples = SLUROX_EXAMPLES_DIR;
  const std::filesystem::path bench = SLUROX_BENCH_DIR;
  std::vector<StudyCase> cases;
  for (const char* name :
       {"tailings_slurry", "pervious_base", "continued_run", "filled_pond", "capped_deposit",
        "underdrain", "cap_in_time", "tailings_on_clay", "pond_by_the_tonne",
        "calibration/column_test"}) {
    cases.push_back({name, slurox::read_case(examples / (std::string(name) + ".toml"))});
  }
  // Its heights against 4000 cells: 2.2e-4 m at 1000 cells, 6.8e-5 m at 2000,
  // about the first order (1.1).
  for (StudyCase& s : cases) s.first_order = s.name == "tailings_on_clay";
  cases.push_back({"drying_crust", slurox::read_case(examples / "drying_crust.toml"), true});
  cases.push_back({"phosphatic_pond", slurox::read_case(bench / "phosphatic_pond.toml"), false,
                   {50.0}});
  cases.push_back({"phosphatic_column", slurox::read_case(bench / "phosphatic_column.toml")});
  cases.push_back({"typical, max_step 50", slurox::parse_case(kTypicalCase, "typical")});
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> chosen(argv + 1, argv + argc);
  std::printf("| case | scheme | how it ended | error / settlement | steps | solves | wall time | CPU time | water balance |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (StudyCase& s : study_cases()) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), s.name) == chosen.end()) continue;
    Case legacy = s.c;
    legacy.numerics.scheme = slurox::Scheme::Legacy;
    Case adaptive = s.c;
    adaptive.numerics.scheme = slurox::Scheme::Adaptive;
    const Reference ref = converged(s.c, s.first_order);
    print(s.name, "legacy", measure(legacy, ref));
    for (double step : s.larger_steps) {
      Case larger = legacy;
      larger.times.max_step = step;
      print(s.name, ("legacy, max_step " + std::to_string(static_cast<int>(step))).c_str(),
            measure(larger, ref));
    }
    print(s.name, "adaptive", measure(adaptive, ref));
    if (s.first_order) {
      std::printf("|   | reference: 2000 and 4000 cells %.1e of the settlement apart | | | | | | | |\n",
                  ref.spread);
    }
    std::fflush(stdout);
  }
  return 0;
}
