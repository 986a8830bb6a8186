// The bundled examples (all but the drying crust, whose crack front
// converges at the first order in the cells only) through both schemes as a host of the library runs them,
// slurox::run without files, printed as the table of bench/README.md: the
// largest error of the height at the output times against the converged
// answer, divided by the settlement; steps, solves, wall and CPU time; the
// water balance at the end. The converged answer is the adaptive scheme on
// 4000 cells at rtol 1e-10.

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

double placed_height(const Case& c) {
  double placed = 0.0;
  for (const slurox::FillingStage& s : c.filling) {
    if (s.kind == slurox::FillingStage::Kind::Rate) placed += s.rate * (s.end - s.begin);
    if (s.kind == slurox::FillingStage::Kind::Layer) placed += s.height;
  }
  return placed;
}

double top_of(const slurox::Profile& p) { return p.elevation.front(); }

// The height of the run at time t, or NaN when it lists none there (a run that
// ended earlier at its steady state); the legacy run lands within rounding.
double height_at(const Result& r, double t) {
  for (const slurox::Profile& p : r.outputs) {
    if (std::fabs(p.time - t) <= 1e-9 * std::max(1.0, std::fabs(t))) return top_of(p);
  }
  return NAN;
}

struct Row {
  double error = 0.0;  // the largest, over the outputs both list
  double balance = 0.0;
  slurox::bench::Timing seconds;
  int steps = 0, solves = 0;
};

Row measure(const Case& c, const Result& reference, double settlement) {
  Result r;
  Row row;
  row.seconds = slurox::bench::seconds_of([&]() { r = slurox::run(c); }, 7);
  for (const slurox::Profile& q : reference.outputs) {
    const double h = height_at(r, q.time);
    if (std::isfinite(h) && q.time > c.times.start) {
      row.error = std::max(row.error, std::fabs(h - top_of(q)) / settlement);
    }
  }
  const double settled = top_of(r.outputs.front()) + placed_height(c) - r.summary.final_height;
  row.balance =
      std::fabs(r.summary.top_outflow + r.summary.bottom_outflow - settled) / settlement;
  row.steps = r.summary.steps;
  row.solves = r.summary.solves;
  return row;
}

void print(const char* example, const char* scheme, const Row& row) {
  std::printf("| %s | %s | %.1e | %d | %d | %.1f ms | %.1f ms | %.1e |\n", example, scheme,
              row.error, row.steps, row.solves, row.seconds.wall * 1e3, row.seconds.cpu * 1e3,
              row.balance);
}

}  // namespace

int main() {
  const std::filesystem::path examples = SLUROX_EXAMPLES_DIR;
  std::printf("| example | scheme | error / settlement | steps | solves | wall time | CPU time | water balance |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const char* name : {"tailings_slurry", "pervious_base", "continued_run", "filled_pond",
                           "capped_deposit", "underdrain"}) {
    Case legacy = slurox::read_case(examples / (std::string(name) + ".toml"));
    legacy.numerics.scheme = slurox::Scheme::Legacy;
    Case adaptive = legacy;
    adaptive.numerics.scheme = slurox::Scheme::Adaptive;
    Case fine = adaptive;
    fine.numerics.elements = 4000;
    fine.numerics.rtol = 1e-10;
    fine.numerics.atol = 1e-14;
    const Result reference = slurox::run(fine);
    const double settlement =
        top_of(reference.outputs.front()) + placed_height(fine) - reference.summary.final_height;
    print(name, "legacy", measure(legacy, reference, settlement));
    print(name, "adaptive", measure(adaptive, reference, settlement));
  }
  return 0;
}
