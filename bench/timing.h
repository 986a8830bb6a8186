#pragma once
// Wall time and the CPU time of the calling thread of a piece of work,
// medians over the repeats. On a loaded machine the wall time also counts
// the time the work waited for the core; the CPU time is what it would take
// alone.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace slurox::bench {

struct Timing {
  double wall = 0.0;
  double cpu = 0.0;
};

inline double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline Timing seconds_of(const std::function<void()>& f, int repeats) {
  std::vector<double> walls, cpus;
  for (int k = 0; k < repeats; ++k) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_seconds();
    f();
    cpus.push_back(thread_seconds() - cpu_start);
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

}  // namespace slurox::bench
