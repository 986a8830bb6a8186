// Reads the case file it is given, runs it in memory on the legacy scheme in
// several threads and prints the excess pore pressure at the base at every
// output, then runs it by the adaptive scheme, the default; exits non-zero when a run does not end normally,
// when the threads disagree, when the adaptive run's water balance does not
// close or its height is not the legacy run's (within a thousandth), or when
// a file appears.
#include <slurox/slurox.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  slurox::Case c = slurox::read_case(argv[1]);
  c.numerics.scheme = slurox::Scheme::Legacy;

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

  slurox::Case adaptive = c;
  adaptive.numerics = slurox::Numerics{};  // the default numerics: the adaptive scheme
  ok = ok && adaptive.numerics.scheme == slurox::Scheme::Adaptive;
  const slurox::Result a = slurox::run(adaptive);
  const double settlement = a.outputs.front().elevation.front() - a.summary.final_height;
  const double expelled = a.summary.top_outflow + a.summary.bottom_outflow;
  std::printf("adaptive: %s at %g, height %.9g, water expelled %.12g for a settlement %.12g\n",
              slurox::ending_word(a.summary.ending).data(), a.summary.final_time,
              a.summary.final_height, expelled, settlement);
  ok = ok && a.summary.status == 0 && settlement > 0.0 &&
       std::fabs(expelled - settlement) <= 1e-9 * settlement &&
       std::fabs(a.summary.final_height - r.summary.final_height) <= 1e-3 * r.summary.final_height;
  ok = ok && std::filesystem::is_empty(std::filesystem::current_path());
  return ok ? 0 : 1;
}
