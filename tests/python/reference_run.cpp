// The Result of a case as the C++ library gives it, every figure as a
// hexadecimal float (exact), for the Python tests to compare the package's
// Result with:
//
//   python_reference_run CASE.toml
//
//   summary KEY VALUE           (ending as its word; "none" for no steady state)
//   profile TIME NODE ELEVATION VOID_RATIO SOLID EFFECTIVE PORE EXCESS HEIGHT_ERROR
//   steady NODE ELEVATION VOID_RATIO SOLID EFFECTIVE
//   history TIME HEIGHT TOP BOTTOM STEP ITERATIONS TIME_STEP BASE_EXCESS WATER_BALANCE_ERROR
//   final ELEVATION VOID_RATIO
//
// A column a profile or a row does not give is "nan".

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "slurox/slurox.hpp"

namespace {

void print(double x) { std::printf(" %a", x); }

void print_column(const std::vector<double>& column, std::size_t i) {
  if (i < column.size()) {
    print(column[i]);
  } else {
    std::printf(" nan");
  }
}

void print_optional(const std::optional<double>& x) {
  if (x) {
    print(*x);
  } else {
    std::printf(" nan");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: python_reference_run CASE.toml\n");
    return 2;
  }
  try {
    const slurox::Result r = slurox::run(slurox::read_case(argv[1]));
    const slurox::Summary& s = r.summary;
    std::printf("summary ending %s\n", std::string(slurox::ending_word(s.ending)).c_str());
    std::printf("summary status %d\nsummary steps %d\nsummary solves %d\n", s.status, s.steps,
                s.solves);
    const std::pair<const char*, double> figures[] = {
        {"final_time", s.final_time},       {"final_height", s.final_height},
        {"solids_height", s.solids_height}, {"top_outflow", s.top_outflow},
        {"bottom_outflow", s.bottom_outflow}, {"water_balance_error", s.water_balance_error}};
    for (const auto& [name, x] : figures) {
      std::printf("summary %s", name);
      print(x);
      std::printf("\n");
    }
    if (s.steady_state_height) {
      std::printf("summary steady_state_height");
      print(*s.steady_state_height);
      std::printf("\n");
    } else {
      std::printf("summary steady_state_height none\n");
    }
    for (const slurox::Profile& p : r.outputs) {
      for (std::size_t i = 0; i < p.node.size(); ++i) {
        std::printf("profile");
        print(p.time);
        std::printf(" %d", p.node[i]);
        for (const auto* column : {&p.elevation, &p.void_ratio, &p.solid_content,
                                   &p.effective_stress, &p.pore_pressure,
                                   &p.excess_pore_pressure}) {
          print_column(*column, i);
        }
        print_optional(p.height_error);
        std::printf("\n");
      }
    }
    if (r.steady_state) {
      const slurox::Profile& p = *r.steady_state;
      for (std::size_t i = 0; i < p.node.size(); ++i) {
        std::printf("steady %d", p.node[i]);
        for (const auto* column :
             {&p.elevation, &p.void_ratio, &p.solid_content, &p.effective_stress}) {
          print_column(*column, i);
        }
        std::printf("\n");
      }
    }
    for (const slurox::HistoryRow& h : r.history) {
      std::printf("history");
      for (double x : {h.time, h.height, h.top_outflow, h.bottom_outflow}) print(x);
      std::printf(" %d %d", h.step, h.iterations);
      print(h.time_step);
      print_optional(h.base_excess_pore_pressure);
      print(h.water_balance_error);
      print(h.evaporated);
      std::printf("\n");
    }
    for (std::size_t i = 0; i < r.final_column.elevation.size(); ++i) {
      std::printf("final");
      print(r.final_column.elevation[i]);
      print(r.final_column.void_ratio[i]);
      std::printf("\n");
    }
  } catch (const slurox::CaseError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  return 0;
}
