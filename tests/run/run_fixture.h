#pragma once
// What the whole-run tests share: a session that writes into a temporary
// directory of its own and keeps its console in memory, result arrays of the
// largest extents a host declares (pre-filled with a sentinel, so that an entry
// the run never wrote shows), the soils of the tests with a drying top and the
// stages of a filling schedule, and readers for the records of a file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "slurox/legacy.hpp"

namespace slurox::test {

// The files a run writes.
inline constexpr const char* kRunFiles[] = {"input",  "vd.out", "heights.out",
                                            "voids.out", "ts.out", "tc.out"};

// An entry of a result array that no output wrote.
inline constexpr double kUnwritten = -7.25;

// Nodes of a new column, and the spacing of its elements: 1/500 formed in
// single precision, as the column is laid out.
inline constexpr int kNodes = 501;
inline const double kSpacing = static_cast<double>(1.0F / 500.0F);

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string name = (std::filesystem::temp_directory_path() / "slurox_run_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The records of a text, each without its CR LF. A text whose last record does
// not end with CR LF gives that record too, so that a test sees it.
inline std::vector<std::string> records_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      break;
    }
    out.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

inline bool starts_with(const std::string& record, std::string_view prefix) {
  return record.compare(0, prefix.size(), prefix) == 0;
}

inline std::vector<std::string> records_starting(const std::vector<std::string>& records,
                                                 std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& r : records) {
    if (starts_with(r, prefix)) out.push_back(r);
  }
  return out;
}

inline std::size_t count_containing(const std::vector<std::string>& records,
                                    std::string_view text) {
  std::size_t n = 0;
  for (const std::string& r : records) n += r.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// The numbers of a record that opens with numbers, up to the first field
// that is not one.
inline std::vector<double> leading_numbers(const std::string& record) {
  std::istringstream fields(record);
  std::vector<double> values;
  for (double v = 0.0; fields >> v;) values.push_back(v);
  return values;
}

// The number written in columns [from, from + width) of a record.
inline double field(const std::string& record, std::size_t from, std::size_t width) {
  return std::stod(record.substr(from, width));
}

// A number written with `digits` significant digits matches the exact value
// when they differ by at most half a unit of the last digit written (with a
// little room for the rounding of the exact value itself).
inline ::testing::AssertionResult written_as(double written, double exact, int digits) {
  const double magnitude = std::fabs(written) > 0.0 ? std::fabs(written) : std::fabs(exact);
  const double unit =
      magnitude > 0.0
          ? std::pow(10.0, std::floor(std::log10(magnitude)) + 1.0 - static_cast<double>(digits))
          : 0.0;
  if (std::fabs(written - exact) <= 0.5 * unit * (1.0 + 1e-9) + 1e-300) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "written " << written << " is not " << exact << " to " << digits << " digits";
}

// The 10 m slurry of the physics tests: e = 5 (sigma' + 0.1)^-0.2, k = 1e-5 e^4.
inline RunInputs slurry_inputs() {
  RunInputs in;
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
  in.starting_time = 0.0;
  in.MAXDT = 50.0;
  in.desiccation_code = 2;
  in.staged_filling_code = 2;
  in.continue_code = 2;
  return in;
}

// A soil whose constants keep the hand figures short: Z1 = 1 makes E0 = A1 = 5
// exactly, and with GW = 10, H0 = 10 and B1 = -0.5 the stress-based candidate
// for the first step is ((1 / 10) / 10) / 0.5 = 0.02. Its first steps converge
// without a halving, so the step sizes show in the time lines as the rules make
// them.
inline RunInputs quick_inputs() {
  RunInputs in = slurry_inputs();
  in.A1 = 5.0;
  in.B1 = -0.5;
  in.Z1 = 1.0;
  in.GW = 10.0;
  in.MAXDT = 1.0;
  return in;
}

// The slurry of the tests of the run's corrected rules (legacy_rules off):
// 10 m of e = 10 (sigma' + 0.5)^-0.2 (E0 = 11.487), k = 1e-7 e^4, GS = 2.7,
// GW = 9.81, ME = 0.1. Each test sets its own largest step and boundaries.
inline RunInputs corrected_slurry_inputs() {
  RunInputs in = slurry_inputs();
  in.A1 = 10.0;
  in.B1 = -0.2;
  in.Z1 = 0.5;
  in.C = 1.0e-7;
  in.D = 4.0;
  in.GS = 2.7;
  in.GW = 9.81;
  in.ME = 0.1;
  in.legacy_rules = false;
  return in;
}

// A top drying at the evaporation rate VT, with the crust constants of the
// tests: shrinkage e = 4 (sigma + Z1)^-0.3, cracking function
// ec = 1/(1 + sigma)^0.1 + 1/0.4.
inline void dry_at_top(RunInputs& in, double VT) {
  in.top_code = 1;
  in.VT = VT;
  in.desiccation_code = 1;
  in.A2 = 4.0;
  in.B2 = -0.3;
  in.a = 1.0;
  in.b = 1.0;
  in.c = 0.1;
  in.d = 0.4;
}

inline void set_output_times(RunInputs& in, std::initializer_list<double> times) {
  in.NO = static_cast<std::int32_t>(times.size());
  std::size_t i = 0;
  for (double t : times) in.OPT[i++] = t;
}

// Stage s (from 0) of a filling schedule: filling from TBF to TEF at the rate
// FRH, a pause (FRH = 0), or a layer of height FRH when TBF = TEF.
inline void set_stage(RunInputs& in, std::size_t s, double TBF, double TEF, double FRH) {
  in.TBF[s] = TBF;
  in.TEF[s] = TEF;
  in.FRH[s] = FRH;
  in.NS = std::max(in.NS, static_cast<std::int32_t>(s + 1));
}

// E0, the void ratio of the soil under no effective stress: A1 Z1^B1.
inline double E0_of(const RunInputs& in) { return in.A1 * std::pow(in.Z1, in.B1); }

// Solids of a new column of height H0: 500 elements of height f H0 at E0.
inline double new_column_solids(double H0, double E0) {
  return 500.0 * kSpacing * H0 / (1.0 + E0);
}

// The steady state of a column in which no water flows, worked in closed form:
// solids of height Hs under a top free of load, of buoyant unit weight
// gamma = (GS - 1) GW. At the solids depth u below the top the effective stress
// is gamma u and the void ratio A1 (gamma u + Z1)^B1; the elevation above the
// base of that point is the integral of (1 + e) over the solids below it.
struct HydrostaticColumn {
  double A1, B1, Z1, gamma, Hs;

  HydrostaticColumn(const RunInputs& in, double solids_height)
      : A1(in.A1), B1(in.B1), Z1(in.Z1), gamma((in.GS - 1.0) * in.GW), Hs(solids_height) {}
  double void_ratio(double u) const { return A1 * std::pow(gamma * u + Z1, B1); }
  double elevation(double u) const {
    const double p = B1 + 1.0;
    return (Hs - u) +
           A1 / (gamma * p) * (std::pow(gamma * Hs + Z1, p) - std::pow(gamma * u + Z1, p));
  }
  double height() const { return elevation(0.0); }
};

// Result arrays of the largest extents (NO = 50): 52 columns.
struct HostArrays {
  static constexpr std::size_t kColumns = 52;
  std::vector<double> RNODE = std::vector<double>(kResultRows * kColumns, kUnwritten);
  std::vector<double> RELEV = std::vector<double>(kResultRows * kColumns, kUnwritten);
  std::vector<double> RVOID = std::vector<double>(kResultRows * kColumns, kUnwritten);
  std::vector<double> RHEIGHT = std::vector<double>(kColumns, kUnwritten);
  std::vector<double> RTIME = std::vector<double>(kColumns, kUnwritten);

  ResultArrays view() { return {RNODE, RELEV, RVOID, RHEIGHT, RTIME}; }
  // Row r (1..51) of output column n (1..52), as a host indexes them.
  static std::size_t at(std::size_t n, std::size_t r) { return (n - 1) * kResultRows + r - 1; }
  // Output columns written: RTIME entries before the first unwritten one.
  std::size_t columns() const {
    std::size_t n = 0;
    while (n < kColumns && RTIME[n] != kUnwritten) ++n;
    return n;
  }
};

// One session in a directory of its own, its console kept in memory.
class CaseRun {
 public:
  explicit CaseRun(std::string console_input = "")
      : console_in_(std::move(console_input)), session_(dir_.path(), console_, console_in_) {}

  RunResult run(RunInputs& in) { return session_.run(in, arrays.view()); }

  std::string file(const char* name) const { return read_bytes(dir_.path() / name); }
  std::vector<std::string> records(const char* name) const { return records_of(file(name)); }
  bool exists(const char* name) const { return std::filesystem::exists(dir_.path() / name); }
  std::string console() const { return console_.str(); }
  std::vector<std::string> console_records() const { return records_of(console_.str()); }
  const std::filesystem::path& directory() const { return dir_.path(); }
  Session& session() { return session_; }

  HostArrays arrays;

 private:
  TemporaryDirectory dir_;
  std::ostringstream console_;
  std::istringstream console_in_;
  Session session_;
};

// Real times of the steps, from the console's time lines " TIME = ", G11.5.
inline std::vector<double> step_times(const std::vector<std::string>& console) {
  std::vector<double> times;
  for (const std::string& r : records_starting(console, " TIME = ")) {
    times.push_back(field(r, 8, 11));
  }
  return times;
}

}  // namespace slurox::test
