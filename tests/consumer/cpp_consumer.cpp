// Runs one case in memory in several threads and prints the excess pore
// pressure at the base at every output; exits non-zero when a run does not
// end normally, when the threads disagree or when a file appears.
#include <slurox/slurox.hpp>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

int main() {
  slurox::RunInputs in;
  in.A1 = 5.0, in.B1 = -0.2, in.Z1 = 0.1, in.C = 1e-5, in.D = 4.0;
  in.GS = 2.65, in.GW = 9.81, in.H0 = 10.0, in.ME = 0.5, in.MAXDT = 50.0;
  in.NO = 3, in.OPT[0] = 10.0, in.OPT[1] = 100.0, in.OPT[2] = 1000.0;

  std::vector<slurox::Result> results(3);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&r, &in] { r = slurox::run_inputs(in); });
  for (auto& t : threads) t.join();

  const slurox::Result& r = results.front();
  for (const auto& p : r.outputs) std::printf("%g %g\n", p.time, p.excess_pore_pressure.back());
  std::printf("%s at %g, height %g\n", slurox::ending_word(r.summary.ending).data(),
              r.summary.final_time, r.summary.final_height);
  bool ok = r.summary.status == 0 && r.outputs.size() == 4 && !r.history.empty() &&
            r.history.back().height == r.summary.final_height;
  for (const auto& other : results) ok = ok && other.summary.final_height == r.summary.final_height;
  ok = ok && std::filesystem::is_empty(std::filesystem::current_path());
  return ok ? 0 : 1;
}
