// Reads the case file it is given, runs it in memory in several threads and
// prints the excess pore pressure at the base at every output; exits non-zero
// when a run does not end normally, when the threads disagree or when a file
// appears.
#include <slurox/slurox.hpp>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const slurox::Case c = slurox::read_case(argv[1]);

  std::vector<slurox::Result> results(3);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&r, &c] { r = slurox::run(c); });
  for (auto& t : threads) t.join();

  const slurox::Result& r = results.front();
  for (const auto& p : r.outputs) std::printf("%g %g\n", p.time, p.excess_pore_pressure.back());
  for (const auto& s : r.history) {
    if (!(s.time > 0.0 && s.height > 0.0 && s.top_outflow >= 0.0 && s.bottom_outflow == 0.0)) {
      return 1;
    }
  }
  std::printf("%s at %g, height %g\n", slurox::ending_word(r.summary.ending).data(),
              r.summary.final_time, r.summary.final_height);
  bool ok = r.summary.status == 0 && !r.outputs.empty() && !r.history.empty() &&
            r.history.back().height == r.summary.final_height;
  for (const auto& other : results) ok = ok && other.summary.final_height == r.summary.final_height;
  ok = ok && std::filesystem::is_empty(std::filesystem::current_path());
  return ok ? 0 : 1;
}
