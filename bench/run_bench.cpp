// The whole typical run: a 10 m slurry on an impervious base under a top free
// of surcharge, with output times spread over its consolidation to the steady
// state. The console goes to a null sink; the files go to a fresh directory.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <vector>

#include "slurox/legacy.hpp"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

slurox::RunInputs typical_slurry() {
  slurox::RunInputs in;
  in.A1 = 5.0;
  in.B1 = -0.2;
  in.Z1 = 0.1;
  in.C = 1.0e-5;
  in.D = 4.0;
  in.GS = 2.65;
  in.GW = 9.81;
  in.H0 = 10.0;
  in.top_code = 2;
  in.bottom_code = 1;
  in.ME = 0.5;
  in.MAXDT = 50.0;
  const double times[] = {10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 30000.0};
  in.NO = 8;
  for (int i = 0; i < in.NO; ++i) in.OPT[static_cast<std::size_t>(i)] = times[i];
  return in;
}

void BM_TypicalRun(benchmark::State& state) {
  const auto directory = std::filesystem::temp_directory_path() / "slurox-bench-run";
  std::filesystem::create_directories(directory);
  NullBuffer null_buffer;
  std::ostream console(&null_buffer);
  std::istringstream no_input;
  std::vector<double> rows(slurox::kResultRows * 10), elevations(rows.size()), voids(rows.size());
  std::vector<double> heights(10), times(10);
  slurox::RunResult result;
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    slurox::Session session(directory, console, no_input);  // allocated outside the timing
    slurox::RunInputs in = typical_slurry();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    result = session.run(in, {rows, elevations, voids, heights, times});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(result);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["steps"] = result.steps;
  state.counters["solves"] = result.solves;
  state.counters["ending"] = static_cast<double>(result.ending);
  state.counters["ns_per_solve_per_node"] =
      seconds / runs * 1.0e9 / (static_cast<double>(result.solves) * result.NNODE);
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_TypicalRun)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
