#include "cli/case_description.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dispatch/case_inputs.h"
#include "cli/number_text.h"

namespace slurox::cli {
namespace {

std::string top_words(const RunInputs& in) {
  if (in.top_code == 1) return "evaporation at the rate VT = " + number_text(in.VT);
  return "surcharge LT = " + number_text(in.LT) + (in.LT == 0.0 ? " (no load)" : "");
}

std::string bottom_words(const RunInputs& in) {
  switch (in.bottom_code) {
    case 1: return "impervious";
    case 2: return "pressure-head, HB = " + number_text(in.HB);
    case 3: return "pervious";
    case 4:
      return "velocity VB = " + number_text(in.VB) + (in.VB == 0.0 ? " (impervious)" : "");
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
  // A value of the run beyond the 26 of the legacy entry.
  void more(std::string_view name, const std::string& text) { value("", name, text); }

 private:
  std::ostream& out_;
};

void write_stages(Lines& line, const Case& run_case) {
  if (run_case.filling.empty()) return;
  std::size_t n = 0;
  for (const FillingStage& stage : run_case.filling) {
    const std::string name = "stage " + std::to_string(++n);
    switch (stage.kind) {
      case FillingStage::Kind::Rate:
        line.more(name, "from " + number_text(stage.begin) + " to " + number_text(stage.end) +
                            " at the rate " + number_text(stage.rate) + " (" +
                            number_text((stage.end - stage.begin) * stage.rate) + " at E0)");
        break;
      case FillingStage::Kind::Pause:
        line.more(name, "pause from " + number_text(stage.begin) + " to " + number_text(stage.end));
        break;
      case FillingStage::Kind::Layer:
        line.more(name, "a layer of " + number_text(stage.height) + " at E0, placed at " +
                            number_text(stage.begin));
        break;
      case FillingStage::Kind::DryMass:
        line.more(name, "from " + number_text(stage.begin) + " to " + number_text(stage.end) +
                            " by the dry mass " + number_text(stage.dry_mass_rate) +
                            " per unit time, at the solids content " +
                            number_text(stage.solids_content));
        break;
    }
  }
}

// The surcharge from the start on: that of the start, then each load with
// the surcharge it brings and from when.
void write_loads(std::ostream& out, Lines& line, const Case& run_case) {
  if (run_case.loads.empty()) return;
  out << "Surcharge schedule, " << run_case.loads.size()
      << (run_case.loads.size() == 1 ? " load" : " loads") << ":\n";
  line.more("start", number_text(run_case.boundaries.surcharge) + " from " +
                         number_text(run_case.times.start) + " on ([boundaries] surcharge)");
  std::size_t n = 0;
  for (const Load& load : run_case.loads) {
    const std::string name = "load " + std::to_string(++n);
    if (load.kind == Load::Kind::Step) {
      line.more(name, number_text(load.surcharge) + " from " + number_text(load.begin) +
                          " on (a step)");
    } else {
      line.more(name, "raised linearly to " + number_text(load.surcharge) + " from " +
                          number_text(load.begin) + " to " + number_text(load.end));
    }
  }
}

}  // namespace

void write_case_description(std::ostream& out, const Case& run_case) {
  const case_file::CaseInputs case_inputs = case_file::inputs_of(run_case);
  const RunInputs& in = case_inputs.inputs;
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
  line.value(9, "top code", std::to_string(in.top_code) + "  " + top_words(in));
  line.value(10, "bottom code", std::to_string(in.bottom_code) + "  " + bottom_words(in));
  line.value(11, "ME", in.ME);
  line.value(12, "starting time", in.starting_time);
  line.value(13, "MAXDT", in.MAXDT);
  line.value(14, "ND", std::to_string(in.ND));
  if (run_case.continued()) {
    const std::string from = run_case.continued_from.empty()
                                 ? "the case's profile"
                                 : "the end of " + (run_case.continued_from / "input").string();
    line.value(15, "ZNODE", number_text(case_inputs.elevation.front()) + " to " +
                                number_text(case_inputs.elevation.back()) + " (bottom up, from " +
                                from + ")");
    line.value(16, "ERATIO", "void ratios " + number_text(case_inputs.void_ratio.front()) +
                                 " at the bottom to " +
                                 number_text(case_inputs.void_ratio.back()) + " at the top");
  } else {
    line.value(15, "ZNODE", "(set up by the run)");
    line.value(16, "ERATIO", "(set up by the run)");
  }
  std::string desiccation = std::to_string(in.desiccation_code) + "  ";
  if (in.desiccation_code > 2 && run_case.paths.answers) {
    const auto answer = static_cast<std::int32_t>(run_case.paths.answers->desiccation);
    desiccation += "ask the console: ERROR, ERROR1 and the code " + std::to_string(answer) + " (" +
                   yes_no(answer) + ")";
  } else {
    desiccation += yes_no(in.desiccation_code);
  }
  line.value(17, "desiccation code", desiccation);
  line.value(18, "staged-filling code",
             std::to_string(in.staged_filling_code) + "  " + yes_no(in.staged_filling_code));
  // The case's own times, those of every included: the adaptive scheme holds
  // more than the legacy table's 50, which are shown and the count of the rest.
  const std::vector<double> outputs = output_times(run_case.times);
  const std::size_t shown = std::min<std::size_t>(outputs.size(), kTableCapacity);
  line.value(19, "NO", std::to_string(outputs.size()));
  std::string times;
  for (std::size_t i = 0; i < shown; ++i) times += (i ? ", " : "") + number_text(outputs[i]);
  if (shown < outputs.size()) times += ", and " + std::to_string(outputs.size() - shown) + " more";
  line.value(20, "OPT", outputs.empty() ? "(none)" : times);
  line.value(21, "continue code", std::to_string(in.continue_code) + "  " +
                                      (in.continue_code == 1 ? "continue from the given pairs"
                                                             : "new uniform slurry at E0"));
  line.value("22-26", "RNODE..RTIME",
             "result arrays for " + std::to_string(outputs.size() + 2) + " outputs");

  out << "Boundary values:\n";
  line.more("LT (surcharge)", number_text(in.LT));
  line.more("VT (evaporation)", number_text(in.VT));
  line.more("HB (base head)", number_text(in.HB));
  line.more("VB (base velocity)", number_text(in.VB));
  if (in.NS > 0 && run_case.pond) {
    // The run places a pond's stages by the dry tonne as rate stages of height.
    out << "Filling schedule, " << run_case.filling.size() << " stages, run as NS = " << in.NS
        << " stages of height at E0:\n";
    write_stages(line, run_case);
  } else if (in.NS > 0) {
    out << "Filling schedule, NS = " << in.NS << " stages:\n";
    write_stages(line, run_case);
  }
  if (run_case.pond) {
    const Pond& pond = *run_case.pond;
    out << "Pond:\n";
    std::string area;
    for (const AreaPoint& p : pond.area) {
      area += (area.empty() ? "" : ", ") + number_text(p.area) + " at " + number_text(p.elevation);
    }
    line.more("plan area", area);
    if (pond.crest) line.more("crest", number_text(*pond.crest));
    line.more("period", number_text(pond.period));
    line.more("water_density", number_text(pond.water_density));
  }
  write_loads(out, line, run_case);
  if (run_case.paths.crust) {
    out << "Drying crust:\n";
    line.more("A2, B2", number_text(in.A2) + ", " + number_text(in.B2));
    line.more("a, b, c, d", number_text(in.a) + ", " + number_text(in.b) + ", " +
                                number_text(in.c) + ", " + number_text(in.d));
    line.more("ETA", number_text(in.ETA));
    line.more("CV", number_text(in.CV));
  }
  out << "Bounds and numerics:\n";
  line.more("max_steps", std::to_string(in.max_steps));
  const Numerics& numerics = run_case.numerics;
  line.more("scheme", std::string(scheme_word(numerics.scheme)));
  line.more("elements", std::to_string(numerics.elements) + " (adaptive scheme)");
  line.more("rtol, atol", number_text(numerics.rtol) + ", " + number_text(numerics.atol) +
                              " (adaptive scheme)");
  if (numerics.error_estimate) {
    line.more("error_estimate", std::string(*numerics.error_estimate ? "true" : "false") +
                                    " (adaptive scheme)");
  }
  if (!case_inputs.console_answers.empty()) {
    out << "Console input of the run:\n";
    const std::string& answers = case_inputs.console_answers;
    for (std::size_t start = 0; start < answers.size();) {
      const std::size_t end = answers.find('\n', start);
      out << "    " << answers.substr(start, end - start) << "\n";
      start = end == std::string::npos ? answers.size() : end + 1;
    }
  }
}

}  // namespace slurox::cli
