// One case file through the legacy scheme, as a host runs it, for the cost
// of a node-iteration of the whole run (bench/README.md): the run's CPU time
// over its tridiagonal solves times the nodes of its final column. Run it
// under callgrind with --repeats 1 for the instructions of the same run.
//
//   slurox_legacy_run CASE.toml [--console] [--non-integral] [--repeats R]
//
// --console hands the run a console that keeps its records (as the program
// does); without it the run has none (as a sweep or a script has).
// --non-integral sets B1 = -0.18 and D = 4.3, so that both powers of an
// element go to the C library's pow.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "slurox/slurox.hpp"
#include "timing.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CASE.toml [--console] [--non-integral] [--repeats R]\n",
                 argv[0]);
    return 2;
  }
  bool with_console = false;
  bool non_integral = false;
  int repeats = 5;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--console") {
      with_console = true;
    } else if (arg == "--non-integral") {
      non_integral = true;
    } else if (arg == "--repeats" && i + 1 < argc) {
      repeats = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  slurox::Case c = slurox::read_case(argv[1]);
  c.numerics.scheme = slurox::Scheme::Legacy;
  if (non_integral) {
    c.material.B1 = -0.18;
    c.material.D = 4.3;
  }
  slurox::Result result;
  const auto timing = slurox::bench::seconds_of(
      [&] {
        std::ostringstream console;
        slurox::RunOptions options;
        if (with_console) options.console = &console;
        result = slurox::run(c, options);
      },
      repeats < 1 ? 1 : repeats);
  const double nodes = static_cast<double>(result.final_column.elevation.size());
  const double node_iterations = nodes * result.summary.solves;
  std::printf("ending %d, steps %d, solves %d, nodes %.0f: %.2f ms CPU, %.2f ms wall, "
              "%.2f ns CPU per node-iteration\n",
              static_cast<int>(result.summary.ending), result.summary.steps,
              result.summary.solves, nodes, 1e3 * timing.cpu, 1e3 * timing.wall,
              1e9 * timing.cpu / node_iterations);
  return 0;
}
