#include "cli/case_description.h"

#include <ostream>

namespace slurox::cli {

void write_case_description(std::ostream& out, const Case& run_case) {
  const RunInputs& in = run_case.inputs;
  if (run_case.continued()) {
    out << "  column       continued from " << run_case.elevation.size()
        << " given points, elevations " << run_case.elevation.front() << " to "
        << run_case.elevation.back() << "\n";
  } else {
    out << "  column       new uniform slurry, H0 = " << in.H0 << "\n";
  }
  out << "  top          " << (in.top_code == 1 ? "evaporation" : "surcharge") << "\n";
  static constexpr const char* kBottoms[] = {"impervious", "pressure_head", "pervious", "velocity"};
  out << "  bottom       " << kBottoms[in.bottom_code - 1] << "\n";
  out << "  time         from " << in.starting_time << ", steps up to " << in.MAXDT << ", ";
  if (in.NO == 0) {
    out << "no output time\n";
  } else {
    out << in.NO << " output time" << (in.NO == 1 ? "" : "s") << " up to " << in.OPT[in.NO - 1]
        << "\n";
  }
}

}  // namespace slurox::cli
