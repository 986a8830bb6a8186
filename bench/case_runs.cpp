// Runs case files through the library as a host does (slurox::run, no files),
// each `repeats` times, and prints per case its steps, solves, final height
// and its height at the last output to the last digit, then its height at every
// output: a whole program that an outside timer can time against another build
// of it, and whose lines show whether the two builds give the same answer
// (bench/README.md).
//
//   slurox_case_runs REPEATS CASE.toml...

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "slurox/slurox.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s REPEATS CASE.toml...\n", argv[0]);
    return 2;
  }
  const int repeats = std::atoi(argv[1]);
  try {
    for (int i = 2; i < argc; ++i) {
      const slurox::Case c = slurox::read_case(argv[i]);
      slurox::Result r;
      for (int k = 0; k < repeats; ++k) r = slurox::run(c);
      const double last = r.outputs.empty() ? 0.0 : r.outputs.back().elevation.front();
      std::printf("%s: status %d, steps %d, solves %d, final height %.17g, last output %.17g\n",
                  argv[i], r.summary.status, r.summary.steps, r.summary.solves,
                  r.summary.final_height, last);
      // The top of each listing (its first row), so that two builds can be
      // compared at every output time and not only at the end.
      for (const auto& p : r.outputs)
        if (!p.elevation.empty()) std::printf("  t %.17g: height %.17g\n", p.time, p.elevation.front());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
