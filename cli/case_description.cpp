#include "cli/case_description.h"

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/number_text.h"

namespace slurox::cli {
namespace {

std::string top_words(std::int32_t code) {
  return code == 1 ? "evaporation (zero rate)" : "surcharge (no load)";
}

std::string bottom_words(std::int32_t code) {
  switch (code) {
    case 1: return "impervious";
    case 2: return "pressure-head (zero head)";
    case 3: return "pervious";
    case 4: return "velocity (zero velocity: impervious)";
    default: break;
  }
  return "unknown";
}

std::string yes_no(std::int32_t code) { return code == 1 ? "yes" : "no"; }

class Lines {
 public:
  explicit Lines(std::ostream& out) : out_(out) {}
  void value(int number, std::string_view name, const std::string& text) {
    value(std::to_string(number), name, text);
  }
  void value(const std::string& number, std::string_view name, const std::string& text) {
    out_ << std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') << number << "  " << name
         << std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') << text << "\n";
  }
  void value(int number, std::string_view name, double x) { value(number, name, number_text(x)); }

 private:
  std::ostream& out_;
};

}  // namespace

void write_case_description(std::ostream& out, const Case& run_case) {
  const RunInputs& in = run_case.inputs;
  Lines line(out);
  out << "The run's 26 values:\n";
  line.value(1, "A1", in.A1);
  line.value(2, "B1", in.B1);
  line.value(3, "Z1", in.Z1);
  line.value(4, "C", in.C);
  line.value(5, "D", in.D);
  line.value(6, "GS", in.GS);
  line.value(7, "GW", in.GW);
  line.value(8, "H0", in.H0);
  line.value(9, "top code", std::to_string(in.top_code) + "  " + top_words(in.top_code));
  line.value(10, "bottom code", std::to_string(in.bottom_code) + "  " + bottom_words(in.bottom_code));
  line.value(11, "ME", in.ME);
  line.value(12, "starting time", in.starting_time);
  line.value(13, "MAXDT", in.MAXDT);
  line.value(14, "ND", std::to_string(in.ND));
  if (run_case.continued()) {
    const std::string from = run_case.continued_from.empty()
                                 ? "the case's profile"
                                 : "the end of " + (run_case.continued_from / "input").string();
    line.value(15, "ZNODE", number_text(run_case.elevation.front()) + " to " +
                                number_text(run_case.elevation.back()) + " (bottom up, from " +
                                from + ")");
    line.value(16, "ERATIO", "void ratios " + number_text(run_case.void_ratio.front()) + " at the "
                             "bottom to " + number_text(run_case.void_ratio.back()) + " at the top");
  } else {
    line.value(15, "ZNODE", "(set up by the run)");
    line.value(16, "ERATIO", "(set up by the run)");
  }
  std::string desiccation = std::to_string(in.desiccation_code) + "  ";
  if (in.desiccation_code > 2) {
    desiccation += "ask the console: ERROR, ERROR1 and the code " +
                   std::to_string(run_case.desiccation_answer) + " (" +
                   yes_no(run_case.desiccation_answer) + ")";
  } else {
    desiccation += yes_no(in.desiccation_code);
  }
  line.value(17, "desiccation code", desiccation);
  line.value(18, "staged-filling code",
             std::to_string(in.staged_filling_code) + "  " + yes_no(in.staged_filling_code));
  line.value(19, "NO", std::to_string(in.NO));
  std::string times;
  for (std::int32_t i = 0; i < in.NO; ++i) times += (i ? ", " : "") + number_text(in.OPT[i]);
  line.value(20, "OPT", in.NO == 0 ? "(none)" : times);
  line.value(21, "continue code", std::to_string(in.continue_code) + "  " +
                                      (in.continue_code == 1 ? "continue from the given pairs"
                                                             : "new uniform slurry at E0"));
  line.value("22-26", "RNODE..RTIME", "result arrays for " + std::to_string(in.NO + 2) + " outputs");
  if (!run_case.console_answers.empty()) {
    out << "Console input of the run:\n";
    std::string answers = run_case.console_answers;
    for (std::size_t start = 0; start < answers.size();) {
      const std::size_t end = answers.find('\n', start);
      out << "    " << answers.substr(start, end - start) << "\n";
      start = end == std::string::npos ? answers.size() : end + 1;
    }
  }
}

}  // namespace slurox::cli
