// The typical run of run_bench.cpp through the adaptive scheme at its default
// settings (500 cells, rtol 1e-6, atol 1e-10), with and without the estimate
// of the height error (the second run on half the cells).

#include <benchmark/benchmark.h>

#include "adaptive/scheme.h"

namespace {

slurox::Case typical_slurry() {
  slurox::Case c;
  c.material = {5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, 9.81};
  c.layer.H0 = 10.0;
  c.layer.ME = 0.5;
  c.times.max_step = 50.0;
  c.times.output = {10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 30000.0};
  c.numerics.scheme = slurox::Scheme::Adaptive;
  return c;
}

void BM_AdaptiveTypicalRun(benchmark::State& state) {
  const slurox::Case c = typical_slurry();
  slurox::adaptive::Options options;
  options.estimate_error = state.range(0) != 0;
  slurox::adaptive::Solution solution;
  for (auto _ : state) {
    solution = slurox::adaptive::solve(c, options);
    benchmark::DoNotOptimize(solution);
  }
  state.counters["steps"] = solution.summary.steps;
  state.counters["solves"] = solution.summary.solves;
  state.counters["ending"] = static_cast<double>(solution.summary.ending);
}
BENCHMARK(BM_AdaptiveTypicalRun)->ArgName("estimate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
