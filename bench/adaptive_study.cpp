// Convergence and cost of the adaptive scheme, printed as the tables of
// bench/README.md:
//   1. the height error at fixed times as the cells are refined (tolerance
//      tight), for a soft slurry on an impervious and on a pervious base, and
//      for a surcharged small-strain layer against Terzaghi's series;
//   2. the same error as the tolerance tightens (cells fixed);
//   3. the cost at equal accuracy against the legacy scheme on the same
//      slurries: solves, wall time, error, and the water balance.
// Errors are divided by the final settlement. The references are runs of
// the adaptive scheme on 3200 and 6400 cells at rtol 1e-10, extrapolated by
// Richardson's rule (second order).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "adaptive/scheme.h"
#include "timing.h"
#include "slurox/legacy.hpp"

namespace {

using slurox::Case;
namespace adaptive = slurox::adaptive;

// Every slurry run, legacy or adaptive, is asked for these output times. They are typed in again
// nowhere, so a change here reaches both schemes.
const std::vector<double> kTimes = {10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 30000.0};
// Each entry must also stand in kTimes: height_at looks for the exact time and gives NaN for one
// that was not an output.
const std::vector<double> kChecked = {10.0, 100.0, 1000.0};

// The legacy function below spells out the same material, H0 and ME by hand. A change to one must
// be made in the other, or the cost tables compare two different slurries.
Case slurry(slurox::BottomBoundary bottom) {
  Case c;
  c.material = {5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, 9.81};
  c.layer.H0 = 10.0;
  c.layer.ME = 0.5;
  c.boundaries.bottom = bottom;
  c.times.max_step = 50.0;
  c.times.output = kTimes;
  c.numerics.scheme = slurox::Scheme::Adaptive;
  return c;
}

using slurox::bench::seconds_of;
using slurox::bench::Timing;

// Takes the case by value, so the caller's case keeps its own numerics while the studies vary
// cells and tolerance.
adaptive::Solution run(Case c, int elements, double rtol, bool estimate = false) {
  c.numerics.elements = elements;
  c.numerics.rtol = rtol;
  // The absolute tolerance follows rtol down but is capped: rtol 1e-10 gives 1e-14, while 1e-6 and
  // anything looser give 1e-10. In the tolerance table the rows from 1e-3 to 1e-6 therefore differ
  // in rtol alone.
  c.numerics.atol = std::min(1e-10, rtol * 1e-4);
  adaptive::Options options;
  options.estimate_error = estimate;
  // Without the end at the steady state, a run does not stop short of the later output times.
  // cost_table leaves this option at its default instead.
  options.steady_state_end = false;
  return adaptive::solve(c, options);
}

// A time with no output gives NaN, which passes through the error arithmetic and shows in the
// table rather than passing for a small error.
double height_at(const adaptive::Solution& s, double t) {
  for (const auto& p : s.outputs) {
    // Exact comparison works only if the scheme reports the requested time itself, not one a
    // rounding away; the legacy times are matched with a margin instead.
    if (p.time == t) return p.height;
  }
  return NAN;
}

// What the errors are measured against: heights[k] belongs to kChecked[k], and the settlement is
// the common divisor.
struct Reference {
  std::vector<double> heights;  // at kChecked
  double settlement = 0.0;      // H0 - the steady height
};

Reference reference_of(const Case& c) {
  const auto coarse = run(c, 3200, 1e-10), fine = run(c, 6400, 1e-10);
  Reference r;
  for (double t : kChecked) {
    const double h1 = height_at(coarse, t), h2 = height_at(fine, t);
    // Halving the cell size quarters a second-order error, so the fine run is still off by a third
    // of the difference between the two. With h1 = 9.04 and h2 = 9.01 this gives 9.01 - 0.03 / 3 =
    // 9.00.
    r.heights.push_back(h2 + (h2 - h1) / 3.0);
  }
  // Both runs must have set the steady height, since the optional is dereferenced unchecked. It is
  // extrapolated by the same rule as the heights.
  const double s1 = *coarse.summary.steady_state_height, s2 = *fine.summary.steady_state_height;
  r.settlement = c.layer.H0 - (s2 + (s2 - s1) / 3.0);
  return r;
}

void convergence_in_cells(const char* name, const Case& c, const Reference& ref) {
  std::printf("\n### %s: error of the height / final settlement, rtol = 1e-10\n\n", name);
  std::printf("| cells | t = 10 | t = 100 | t = 1000 | order at t = 1000 |\n|---|---|---|---|---|\n");
  double previous = NAN;
  // The counts must keep doubling, because the order below is a base-2 logarithm. They also stay
  // under the 3200 and 6400 cells of the reference.
  for (int n : {25, 50, 100, 200, 400, 800, 1600}) {
    const auto s = run(c, n, 1e-10);
    std::printf("| %d", n);
    double last = 0.0;
    for (std::size_t k = 0; k < kChecked.size(); ++k) {
      last = std::fabs(height_at(s, kChecked[k]) - ref.heights[k]) / ref.settlement;
      std::printf(" | %.2e", last);
    }
    // After the inner loop, last holds the error at t = 1000, the final entry of kChecked. An
    // error falling from 4e-6 to 1e-6 prints log2(4) = 2.00; the first row has no predecessor and
    // leaves the column blank.
    if (std::isnan(previous)) std::printf(" | |\n");
    else std::printf(" | %.2f |\n", std::log2(previous / last));
    previous = last;
  }
}

void convergence_in_tolerance(const char* name, const Case& c) {
  std::printf("\n### %s: 500 cells, error of the height / final settlement against rtol = 1e-12\n\n", name);
  // The comparison run has the same 500 cells, so the error of the cells is common to both and
  // what remains is the error of the time stepping.
  const auto exact = run(c, 500, 1e-12);
  const double settlement = c.layer.H0 - *exact.summary.steady_state_height;
  std::printf("| rtol | t = 10 | t = 100 | t = 1000 | steps | solves | Jacobians |\n|---|---|---|---|---|---|---|\n");
  for (double rtol : {1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9}) {
    const auto s = run(c, 500, rtol);
    std::printf("| %.0e", rtol);
    for (double t : kChecked) std::printf(" | %.2e", std::fabs(height_at(s, t) - height_at(exact, t)) / settlement);
    std::printf(" | %d | %d | %d |\n", s.summary.steps, s.summary.solves, s.summary.jacobians);
  }
}

// Average degree of consolidation at time factor T. The exponentials make 200 terms ample for the
// factors used: at T = 0.01 the term m = 20 already carries a factor of about exp(-41). Near T = 0
// the series would converge slowly.
double terzaghi(double T) {
  double rest = 0.0;
  for (int m = 0; m < 200; ++m) {
    const double M = std::numbers::pi * (2 * m + 1) / 2.0;
    rest += 2.0 / (M * M) * std::exp(-M * M * T);
  }
  return 1.0 - rest;
}

void terzaghi_table() {
  Case c;
  // GS = 1 removes the buoyant self-weight and D = 0 makes the conductivity constant, so the small
  // surcharge alone drives a nearly linear problem, as Terzaghi's theory assumes.
  c.material = {1.0, -0.2, 100.0, 1.0e-3, 0.0, 1.0, 10.0};
  c.layer.H0 = 1.0;
  c.boundaries.surcharge = 0.01;
  const double E0 = c.material.A1 * std::pow(c.material.Z1, c.material.B1);
  // The consolidation coefficient in solids coordinates: conductivity over 1 + e, times the slope
  // -dsigma'/de at zero stress, over the unit weight of water. Here E0 is about 0.398, the slope
  // about 1256 and cv about 0.0898.
  const double cv = c.material.C / (1.0 + E0) * -(c.material.Z1 / (c.material.B1 * E0)) / c.material.GW;
  const double solids = c.layer.H0 / (1.0 + E0);
  const std::vector<double> factors = {0.01, 0.1, 0.5};
  // Turns a time factor into a time, with the height of solids as drainage path. For T = 0.5: 0.5
  // * 0.7153^2 / 0.0898, about 2.85.
  for (double T : factors) c.times.output.push_back(T * solids * solids / cv);
  std::printf("\n### Surcharged small-strain layer: |U - Terzaghi| (strain 1e-5)\n\n");
  std::printf("| cells | rtol | T = 0.01 | T = 0.1 | T = 0.5 | steps |\n|---|---|---|---|---|---|\n");
  auto row = [&](int n, double rtol) {
    c.numerics.elements = n;
    c.numerics.rtol = rtol;
    // The whole change of void ratio is only about 8e-6, so the tolerances have to lie far below
    // it for the table to show the error of the cells.
    c.numerics.atol = 1e-16;
    adaptive::Options o;
    o.estimate_error = false;
    const auto s = adaptive::solve(c, o);
    const double settlement = c.layer.H0 - *s.summary.steady_state_height;
    std::printf("| %d | %.0e", n, rtol);
    for (std::size_t k = 0; k < factors.size(); ++k) {
      // The requested times start at index 1 of the outputs, hence k + 1.
      const double U = (c.layer.H0 - s.outputs[k + 1].height) / settlement;
      std::printf(" | %.2e", std::fabs(U - terzaghi(factors[k])));
    }
    std::printf(" | %d |\n", s.summary.steps);
  };
  for (int n : {10, 20, 40, 80, 160, 320}) row(n, 1e-12);
  for (double rtol : {1e-8, 1e-9, 1e-10, 1e-11}) row(160, rtol);
}

// Discards what the legacy session prints. Both overrides report success, so the stream never
// enters a failed state.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct LegacyRun {
  std::vector<double> heights;  // at kChecked
  Timing seconds;
  int steps = 0, solves = 0;
  double final_time = 0.0;
  double balance = 0.0;  // |expelled - settlement| / settlement at the end
};

LegacyRun legacy(std::int32_t bottom_code, double max_step) {
  const auto directory = std::filesystem::temp_directory_path() / "slurox-adaptive-study";
  NullBuffer null_buffer;
  std::ostream console(&null_buffer);
  std::istringstream no_input;
  // Room for 12 output times; kTimes must not outgrow it.
  std::vector<double> rows(slurox::kResultRows * 12), elevations(rows.size()), voids(rows.size());
  std::vector<double> heights(12), times(12);
  slurox::RunResult result;
  LegacyRun out;
  // The timed body. Each repeat starts from an emptied directory, so no run meets files of the one
  // before, and the directory work is part of the measured time.
  auto once = [&]() {
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    slurox::Session session(directory, console, no_input);
    slurox::RunInputs in;
    in.A1 = 5.0; in.B1 = -0.2; in.Z1 = 0.1; in.C = 1.0e-5; in.D = 4.0; in.GS = 2.65; in.GW = 9.81;
    in.H0 = 10.0; in.top_code = 2; in.bottom_code = bottom_code; in.ME = 0.5; in.MAXDT = max_step;
    in.NO = static_cast<std::int32_t>(kTimes.size());
    for (std::size_t i = 0; i < kTimes.size(); ++i) in.OPT[i] = kTimes[i];
    result = session.run(in, {rows, elevations, voids, heights, times});
  };
  out.seconds = seconds_of(once, 7);
  for (double t : kChecked) {
    double h = NAN;
    for (std::size_t k = 0; k < times.size(); ++k) {
      // Relative margin: at t = 1000 a time within 1e-6 matches. Unused entries stay 0 and cannot
      // match, as the checked times start at 10.
      if (std::fabs(times[k] - t) < 1e-9 * t) h = heights[k];
    }
    out.heights.push_back(h);
  }
  out.steps = result.steps;
  out.solves = result.solves;
  out.final_time = result.final_time;
  // The legacy bottom outflow is subtracted, whereas the adaptive balance in cost_table adds it:
  // the two results count it with opposite signs.
  const double expelled = result.top_outflow - result.bottom_outflow;
  // The last node in use is the surface, so its elevation is the final height; 10.0 repeats in.H0.
  const double settlement = 10.0 - result.ZNODE[static_cast<std::size_t>(result.NNODE - 1)];
  out.balance = std::fabs(expelled - settlement) / settlement;
  std::filesystem::remove_all(directory);
  return out;
}

// The base is passed twice, in the case for the adaptive runs and as bottom_code for the legacy
// ones, and the two must agree: main pairs 1 with impervious and 3 with pervious.
void cost_table(const char* name, const Case& c, std::int32_t bottom_code, const Reference& ref) {
  std::printf("\n### %s: cost and error (error of the height / final settlement)\n\n", name);
  std::printf("| scheme | settings | t = 10 | t = 100 | t = 1000 | steps | solves | wall time | CPU time | water balance |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (double max_step : {50.0, 5.0}) {
    const LegacyRun l = legacy(bottom_code, max_step);
    std::printf("| legacy | MAXDT = %g, 501 nodes", max_step);
    for (std::size_t k = 0; k < kChecked.size(); ++k) std::printf(" | %.2e", std::fabs(l.heights[k] - ref.heights[k]) / ref.settlement);
    std::printf(" | %d | %d | %.1f ms | %.1f ms | %.1e |\n", l.steps, l.solves, l.seconds.wall * 1e3,
                l.seconds.cpu * 1e3, l.balance);
    std::printf("| | ends at t = %.0f | | | | | | | | |\n", l.final_time);
  }
  struct Setting {
    int cells;
    double rtol;
    bool estimate;
  };
  for (const Setting s : {Setting{500, 1e-6, false}, Setting{500, 1e-6, true}, Setting{200, 1e-5, false},
                          Setting{1000, 1e-7, false}}) {
    Case d = c;
    d.numerics.elements = s.cells;
    d.numerics.rtol = s.rtol;
    adaptive::Options o;  // the default end: at the steady state, as the legacy runs end
    o.estimate_error = s.estimate;
    adaptive::Solution solution;
    const Timing seconds = seconds_of([&]() { solution = adaptive::solve(d, o); }, 7);
    double worst = 0.0;
    for (const auto& row : solution.history) {
      // The largest gap between settlement and expelled water over the whole history, a stricter
      // figure than the legacy one, which is taken at the end only. 10.0 is the H0 set in slurry.
      worst = std::max(worst, std::fabs((10.0 - row.height) - (row.top_outflow + row.bottom_outflow)));
    }
    std::printf("| adaptive | %d cells, rtol %.0e%s", s.cells, s.rtol, s.estimate ? ", with the estimate" : "");
    for (std::size_t k = 0; k < kChecked.size(); ++k) {
      std::printf(" | %.2e", std::fabs(height_at(solution, kChecked[k]) - ref.heights[k]) / ref.settlement);
    }
    std::printf(" | %d | %d | %.1f ms | %.1f ms | %.1e |\n", solution.summary.steps,
                solution.summary.solves, seconds.wall * 1e3, seconds.cpu * 1e3, worst / ref.settlement);
    if (!s.estimate) std::printf("| | ends at t = %.0f | | | | | | | | |\n", solution.summary.final_time);
    // The run with the estimate gets a second row, to be read against the true errors just above
    // it.
    if (s.estimate) {
      std::printf("| | estimated error / settlement");
      for (double t : kChecked) {
        for (const auto& p : solution.outputs) {
          if (p.time == t) std::printf(" | %.2e", p.height_error / ref.settlement);
        }
      }
      std::printf(" | | | | | |\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool cost_only = argc > 1 && std::string(argv[1]) == "cost";
  const Case impervious = slurry(slurox::BottomBoundary::Impervious);
  const Case pervious = slurry(slurox::BottomBoundary::Pervious);
  // Needed in either mode, since the cost tables divide by these settlements too. This makes four
  // fine runs before the first table is printed.
  const Reference ref_impervious = reference_of(impervious);
  const Reference ref_pervious = reference_of(pervious);
  if (cost_only) {
    cost_table("Soft slurry, impervious base", impervious, 1, ref_impervious);
    cost_table("Soft slurry, pervious base", pervious, 3, ref_pervious);
    return 0;
  }
  std::printf("## Convergence in the cells\n");
  convergence_in_cells("Soft slurry, impervious base", impervious, ref_impervious);
  convergence_in_cells("Soft slurry, pervious base", pervious, ref_pervious);
  terzaghi_table();
  std::printf("\n## Convergence in the tolerance\n");
  convergence_in_tolerance("Soft slurry, impervious base", impervious);
  convergence_in_tolerance("Soft slurry, pervious base", pervious);
  std::printf("\n## Cost at equal accuracy\n");
  cost_table("Soft slurry, impervious base", impervious, 1, ref_impervious);
  cost_table("Soft slurry, pervious base", pervious, 3, ref_pervious);
  return 0;
}
