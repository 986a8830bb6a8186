/*
 * Turns a case into indented, column-aligned text on the stream given, without changing the case.
 * The entry function first tries to reduce a case with materials to one soil, and from then on
 * reads most values from that soil's case and its materials and keys from the case as given. After
 * the scheme, units and materials it takes one of three paths: the adaptive run, a deposit that
 * did not reduce to one soil, or the numbered list of 26 values with its boundaries, stages and
 * numerics. The first two return early, so the order of those tests decides what is printed. The
 * section writers share one line formatter, and most print nothing when their part of the case is
 * absent.
 */
#include "cli/case_description.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "adaptive/one_material.h"
#include "cli/case_key_description.h"
#include "cli/material_description.h"
#include "pond/pond_filling.h"
#include "cli/number_text.h"
#include "model/given_height.h"
#include "slurox/capacities.h"
#include "slurox/units.hpp"

namespace slurox::cli {
namespace {

// The loads of the boundaries, each the case's with the boundary that reads
// it and 0 with another.
struct Loads {
  // At most one of LT and VT, and one of HB and VB, is nonzero. A surcharge of 40 left in a case
  // whose top is evaporation gives LT 0, so the values printed show what is in force and not what
  // was typed.
  double LT, VT, HB, VB;
  explicit Loads(const Boundaries& b)
      : LT(b.top == TopBoundary::Surcharge ? b.surcharge : 0.0),
        VT(b.top == TopBoundary::Evaporation ? b.evaporation_rate : 0.0),
        HB(b.bottom == BottomBoundary::PressureHead ? b.bottom_head : 0.0),
        VB(b.bottom == BottomBoundary::Velocity ? b.bottom_velocity : 0.0) {}
};

// Gives the number behind an enumerator. The codes printed are the enum's own values, so
// renumbering an enum changes this text.
std::int32_t code_of(auto value) { return static_cast<std::int32_t>(value); }

// Every top but evaporation is worded as a surcharge, so a new kind of top needs its own branch
// here.
std::string top_words(const Boundaries& b, const Loads& in) {
  if (b.top == TopBoundary::Evaporation) return "evaporation at the rate VT = " + number_text(in.VT);
  return "surcharge LT = " + number_text(in.LT) + (in.LT == 0.0 ? " (no load)" : "");
}

std::string bottom_words(const Boundaries& b, const Loads& in) {
  switch (b.bottom) {
    case BottomBoundary::Impervious: return "impervious";
    case BottomBoundary::PressureHead: return "pressure-head, HB = " + number_text(in.HB);
    case BottomBoundary::Pervious: return "pervious";
    case BottomBoundary::Velocity:
      return "velocity VB = " + number_text(in.VB) + (in.VB == 0.0 ? " (impervious)" : "");
  }
  // Reached only by a value that is none of the enumerators above. Without a default label the
  // compiler can warn when a new kind of base has no case here.
  return "unknown";
}

// Codes follow 1 for yes and 2 for no. Any code but 1 reads as no, so a code that means something
// else has to be handled before the call.
std::string yes_no(std::int32_t code) { return code == 1 ? "yes" : "no"; }

// Lays out one value a line: the number right-aligned in 5 places, two spaces, the name padded to
// 20 places, then the text. The text thus starts after 27 characters unless a number or a name
// overruns its column.
class Lines {
 public:
  explicit Lines(std::ostream& out) : out_(out) {}
  void value(int number, std::string_view name, const std::string& text) {
    value(std::to_string(number), name, text);
  }
  void value(const std::string& number, std::string_view name, const std::string& text) {
    // The widths are unsigned, so each subtraction is guarded: a name of 25 characters would
    // otherwise wrap to a huge count and the string could not be built. "7" gets 4 spaces before
    // it and "22-26" none; a name of 20 or more still gets one space, to keep it apart from its
    // text.
    out_ << std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') << number << "  " << name
         << std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') << text << "\n";
  }
  void value(int number, std::string_view name, double x) { value(number, name, number_text(x)); }
  // A value of the run beyond the 26 of the legacy entry.
  void more(std::string_view name, const std::string& text) { value("", name, text); }

 private:
  // Not owned: the stream must outlive this object.
  std::ostream& out_;
};

// Stages are numbered from 1 in the order of the case. The list shows them as the case gives them,
// also where the run converts them to other stages.
void write_stages(Lines& line, const Case& run_case) {
  if (run_case.filling.empty()) return;
  std::size_t n = 0;
  for (const FillingStage& stage : run_case.filling) {
    const std::string name = "stage " + std::to_string(++n);
    switch (stage.kind) {
      case FillingStage::Kind::Rate:
        // The product in brackets is the height the whole stage adds: from 10 to 30 at the rate
        // 0.5 it is 20 * 0.5 = 10.
        line.more(name, "from " + number_text(stage.begin) + " to " + number_text(stage.end) +
                            " at the rate " + number_text(stage.rate) + " (" +
                            number_text((stage.end - stage.begin) * stage.rate) + " at E0)");
        break;
      case FillingStage::Kind::Pause:
        line.more(name, "pause from " + number_text(stage.begin) + " to " + number_text(stage.end));
        break;
      case FillingStage::Kind::Layer:
        // A layer is placed at one moment, so only the stage's begin is read.
        line.more(name, "a layer of " + number_text(stage.height) + " at E0, placed at " +
                            number_text(stage.begin));
        break;
      // A void ratio, when the stage has one, takes precedence over the solids content, which is
      // then not shown.
      case FillingStage::Kind::DryMass: {
        // The slurry as the stage gives it: by its solids content or its
        // void ratio, of a named material or of the case's one.
        const std::string slurry =
            stage.void_ratio ? "at the void ratio " + number_text(*stage.void_ratio)
                             : "at the solids content " + number_text(stage.solids_content);
        const std::string of = stage.material.empty() ? "" : " of " + stage.material;
        line.more(name, "from " + number_text(stage.begin) + " to " + number_text(stage.end) +
                            " by the dry mass " + number_text(stage.dry_mass_rate) + " " +
                            unit_of(run_case.units, Quantity::MassRate) + of + ", " + slurry);
        break;
      }
    }
  }
}

// The surcharge from the start on: that of the start, then each load with
// the surcharge it brings and from when.
void write_loads(std::ostream& out, Lines& line, const Case& run_case) {
  // Without loads the surcharge stays that of the start, and the whole section is left out, its
  // heading too.
  if (run_case.loads.empty()) return;
  out << "Surcharge schedule, " << run_case.loads.size()
      << (run_case.loads.size() == 1 ? " load" : " loads") << ":\n";
  line.more("start", number_text(run_case.boundaries.surcharge) + " from " +
                         number_text(run_case.times.start) + " on ([boundaries] surcharge)");
  std::size_t n = 0;
  for (const Load& load : run_case.loads) {
    const std::string name = "load " + std::to_string(++n);
    // The number is the level reached and not an addition: a start of 40 followed by a step of 440
    // leaves 440, not 480. A step has only its begin, while a ramp also needs the end at which it
    // reaches its level.
    if (load.kind == Load::Kind::Step) {
      line.more(name, number_text(load.surcharge) + " from " + number_text(load.begin) +
                          " on (a step)");
    } else {
      line.more(name, "raised linearly to " + number_text(load.surcharge) + " from " +
                          number_text(load.begin) + " to " + number_text(load.end));
    }
  }
}

// A deposit of several soils is run by the adaptive scheme from its layers:
// its boundaries, times and numerics.
void write_deposit_run(std::ostream& out, Lines& line, const Case& c) {
  const Loads in(c.boundaries);
  out << "The run:\n";
  line.more("top", top_words(c.boundaries, in));
  line.more("bottom", bottom_words(c.boundaries, in));
  line.more("starting time", number_text(c.times.start));
  line.more("max_step", number_text(c.times.max_step));
  const std::vector<double> outputs = output_times(c.times);
  std::string times;
  for (std::size_t i = 0; i < outputs.size() && i < kTableCapacity; ++i) {
    times += (i ? ", " : "") + number_text(outputs[i]);
  }
  // The test also keeps the unsigned difference from wrapping when there are fewer times than the
  // capacity.
  if (outputs.size() > kTableCapacity) {
    times += ", and " + std::to_string(outputs.size() - kTableCapacity) + " more";
  }
  line.more("output times", outputs.empty() ? "(none)" : times);
  line.more("max_steps", std::to_string(c.times.max_steps));
  line.more("scheme", std::string(scheme_word(c.numerics.scheme)));
  line.more("elements", std::to_string(c.numerics.elements) + " (at least 10 a layer)");
  line.more("rtol, atol", number_text(c.numerics.rtol) + ", " + number_text(c.numerics.atol));
}

// Declared ahead because write_pond calls it before its definition.
void write_climate(std::ostream& out, Lines& line, const Case& c);

// The basin of a pond and the climate over it.
void write_pond(std::ostream& out, Lines& line, const Case& c) {
  if (c.pond) {
    const Pond& pond = *c.pond;
    out << "Pond:\n";
    std::string area;
    // Each pair reads "area at elevation", in the order of the case. The text being still empty
    // marks the first pair, which takes no comma.
    for (const AreaPoint& p : pond.area) {
      area += (area.empty() ? "" : ", ") + number_text(p.area) + " at " + number_text(p.elevation);
    }
    line.more("plan area", area);
    if (pond.crest) line.more("crest", number_text(*pond.crest));
    line.more("period", number_text(pond.period));
    line.more("water_density", number_text(pond.water_density));
  }
  // Outside the test for a pond, so a climate is written for a case without one too.
  write_climate(out, line, c);
}

// The climate's series as the run reads it: its rows and their span.
void write_climate(std::ostream& out, Lines& line, const Case& c) {
  // A series without rows is skipped whole, as front() and back() below are undefined on an empty
  // vector.
  if (c.climate && !c.climate->rows.empty()) {
    const Climate& k = *c.climate;
    out << "Climate:\n";
    line.more("series", k.series.string());
    // The span is taken from the first and last rows as they stand, so it is right only for rows
    // in time order.
    line.more("rows", std::to_string(k.rows.size()) + " from " + number_text(k.rows.front().time) +
                          " to " + number_text(k.rows.back().time) +
                          (k.as == Climate::Given::Rate ? ", rates" : ", totals"));
    line.more("evaporation_factor", number_text(k.evaporation_factor));
    line.more("decant_depth", k.decant_depth ? number_text(*k.decant_depth) : "none");
  }
}

// The filling schedule as the run places it.
void write_filling(std::ostream& out, Lines& line, const Case& c) {
  if (!c.is_staged()) return;
  out << "Filling schedule, " << c.filling.size() << " stages";
  // The run places a pond's stages by the dry tonne as rate stages of height.
  if (c.pond) {
    // The conversion is made here just for its count. One stage by dry mass may become several of
    // height, so this count can differ from the one before it.
    out << ", run as " << pond::as_rate_stages(c).filling.size() << " stages of height"
        << (c.has_materials() ? " at the void ratio each places" : " at E0");
  }
  out << ":\n";
  // Lists the case's own stages, not the converted ones, so its last number matches the first
  // count of the heading.
  write_stages(line, c);
}

// The adaptive scheme runs the case's own values: its keys, then what the
// run makes of them (every output time, the stages, the surcharge in time).
void write_adaptive_run(std::ostream& out, Lines& line, const Case& given, const Case& run_case) {
  // The keys come from the case as given, so the reader finds what the file says; the values below
  // come from the case that is run, which may be the single soil made from it.
  write_case_keys(out, given);
  out << "The run:\n";
  const std::vector<double> outputs = output_times(run_case.times);
  const std::size_t shown = std::min<std::size_t>(outputs.size(), kTableCapacity);
  std::string times;
  for (std::size_t i = 0; i < shown; ++i) times += (i ? ", " : "") + number_text(outputs[i]);
  if (shown < outputs.size()) {
    times += ", and " + std::to_string(outputs.size() - shown) + " more";
  }
  const std::string unit = unit_of(run_case.units, Quantity::Time);
  line.more("output times", outputs.empty() ? "(none)"
                                            : times + " " + unit + " (" +
                                                  std::to_string(outputs.size()) + " in all)");
  // The column counts as empty only when stages will fill it: a zero H0 without stages falls
  // through to the uniform slurry below.
  const bool empty = !given.has_materials() && !run_case.continued() &&
                     run_case.layer.H0 == 0.0 && run_case.is_staged();
  // Materials are looked for in the given case, since the run's case may already be one soil and
  // would hide the layers.
  const char* column = given.has_materials() ? "the deposit's layers, from the base up"
                       : run_case.continued()  ? "continued from the given profile"
                       : empty                 ? "empty at the start, filled by its stages"
                                               : "a new uniform slurry at E0";
  line.more("column", column);
  write_filling(out, line, run_case);
  write_loads(out, line, run_case);
  write_climate(out, line, run_case);
}

}  // namespace

void write_case_description(std::ostream& out, const Case& given) {
  // A deposit the check passed is one the scheme runs as one soil: its run
  // is described as that soil's, after the materials and layers.
  std::string reason;
  // Empty in two cases, no materials at all or materials that do not reduce to one soil, so later
  // tests must ask has_materials() as well. The reason is required by the call and is not printed.
  const std::optional<Case> one =
      given.has_materials() ? adaptive::as_one_material(given, reason) : std::nullopt;
  // Refers to the local above or to the caller's case, without a copy. All the references taken
  // from it below are valid only within this function.
  const Case& run_case = one ? *one : given;
  const Material& m = run_case.material;
  const Boundaries& b = run_case.boundaries;
  const Loads in(b);
  const std::int32_t desiccation_code = code_of(run_case.paths.desiccation);
  const std::int32_t staged_filling_code = run_case.is_staged() ? 1 : 2;
  Lines line(out);
  // The scheme first: it decides how every value below is run.
  if (run_case.numerics.scheme == Scheme::Adaptive) {
    out << "Runs on the adaptive scheme (the default; [numerics] scheme = \"legacy\" runs the "
           "legacy one)\n";
  } else {
    out << "Runs on the legacy scheme ([numerics] scheme = \"legacy\")\n";
  }
  out << "Units: " << units_text(run_case.units) << "\n";
  write_material_description(out, given);
  // Must come before the numbered list, which describes a legacy run.
  if (run_case.numerics.scheme == Scheme::Adaptive) {
    write_adaptive_run(out, line, given, run_case);
    return;
  }
  if (given.has_materials() && !one) {
    write_deposit_run(out, line, given);
    write_pond(out, line, given);
    write_loads(out, line, given);
    return;
  }
  out << "The run's 26 values:\n";
  line.value(1, "A1", m.A1);
  line.value(2, "B1", m.B1);
  line.value(3, "Z1", m.Z1);
  line.value(4, "C", m.C);
  line.value(5, "D", m.D);
  line.value(6, "GS", m.GS);
  line.value(7, "GW", m.GW);
  line.value(8, "H0", case_file::given_height(run_case));
  line.value(9, "top code", std::to_string(code_of(b.top)) + "  " + top_words(b, in));
  line.value(10, "bottom code", std::to_string(code_of(b.bottom)) + "  " + bottom_words(b, in));
  line.value(11, "ME", run_case.layer.ME);
  line.value(12, "starting time", run_case.times.start);
  line.value(13, "MAXDT", run_case.times.max_step);
  // The count of given profile points, so 0 for a new uniform slurry.
  line.value(14, "ND", std::to_string(run_case.profile.size()));
  // A continued case must hold at least one profile point, for front() and back() are read
  // unchecked. The points run from the bottom up, so front() is the base and back() the top.
  if (run_case.continued()) {
    const std::string from = run_case.continued_from.empty()
                                 ? "the case's profile"
                                 : "the end of " + (run_case.continued_from / "input").string();
    const std::vector<ProfilePoint>& profile = run_case.profile;
    line.value(15, "ZNODE", number_text(profile.front().elevation) + " to " +
                                number_text(profile.back().elevation) + " (bottom up, from " +
                                from + ")");
    line.value(16, "ERATIO", "void ratios " + number_text(profile.front().void_ratio) +
                                 " at the bottom to " +
                                 number_text(profile.back().void_ratio) + " at the top");
  } else {
    line.value(15, "ZNODE", "(set up by the run)");
    line.value(16, "ERATIO", "(set up by the run)");
  }
  std::string desiccation = std::to_string(desiccation_code) + "  ";
  // A code above 2 leaves the choice to the console, so the prepared answer is shown beside it:
  // code 3 answered with 1 reads "3  ask the console: ERROR, ERROR1 and the code 1 (yes)".
  if (desiccation_code > 2 && run_case.paths.answers) {
    const auto answer = static_cast<std::int32_t>(run_case.paths.answers->desiccation);
    desiccation += "ask the console: ERROR, ERROR1 and the code " + std::to_string(answer) + " (" +
                   yes_no(answer) + ")";
  } else {
    desiccation += yes_no(desiccation_code);
  }
  line.value(17, "desiccation code", desiccation);
  line.value(18, "staged-filling code",
             std::to_string(staged_filling_code) + "  " + yes_no(staged_filling_code));
  // The case's own times, those of every included: the adaptive scheme holds
  // more than the legacy table's 50, which are shown and the count of the rest.
  const std::vector<double> outputs = output_times(run_case.times);
  // With a capacity of 50, a case of 60 times shows NO as 60, lists the first 50 and ends with ",
  // and 10 more".
  const std::size_t shown = std::min<std::size_t>(outputs.size(), kTableCapacity);
  line.value(19, "NO", std::to_string(outputs.size()));
  std::string times;
  for (std::size_t i = 0; i < shown; ++i) times += (i ? ", " : "") + number_text(outputs[i]);
  if (shown < outputs.size()) times += ", and " + std::to_string(outputs.size() - shown) + " more";
  line.value(20, "OPT", outputs.empty() ? "(none)" : times);
  line.value(21, "continue code", std::to_string(run_case.continued() ? 1 : 2) + "  " +
                                      (run_case.continued() ? "continue from the given pairs"
                                                            : "new uniform slurry at E0"));
  // The arrays hold two outputs more than the times asked for: 8 times need room for 10.
  line.value("22-26", "RNODE..RTIME",
             "result arrays for " + std::to_string(outputs.size() + 2) + " outputs");

  out << "Boundary values:\n";
  line.more("LT (surcharge)", number_text(in.LT));
  line.more("VT (evaporation)", number_text(in.VT));
  line.more("HB (base head)", number_text(in.HB));
  line.more("VB (base velocity)", number_text(in.VB));
  if (run_case.is_staged() && run_case.pond) {
    // The run places a pond's stages by the dry tonne as rate stages of height.
    out << "Filling schedule, " << run_case.filling.size() << " stages, run as NS = "
        << pond::as_rate_stages(run_case).filling.size() << " stages of height at E0:\n";
    write_stages(line, run_case);
  } else if (run_case.is_staged()) {
    out << "Filling schedule, NS = " << run_case.filling.size() << " stages:\n";
    write_stages(line, run_case);
  }
  write_pond(out, line, run_case);
  write_loads(out, line, run_case);
  // Only a case that carries a crust gets this section; there are no defaults to show.
  if (run_case.paths.crust) {
    const Crust& k = *run_case.paths.crust;
    out << "Drying crust:\n";
    line.more("A2, B2", number_text(k.A2) + ", " + number_text(k.B2));
    line.more("a, b, c, d", number_text(k.a) + ", " + number_text(k.b) + ", " +
                                number_text(k.c) + ", " + number_text(k.d));
    line.more("ETA", number_text(k.ETA));
    line.more("CV", number_text(k.CV));
  }
  // Only a run on the legacy scheme gets this far, so the settings it does not use are still
  // listed but marked as the adaptive scheme's.
  out << "Bounds and numerics:\n";
  line.more("max_steps", std::to_string(run_case.times.max_steps));
  const Numerics& numerics = run_case.numerics;
  line.more("scheme", std::string(scheme_word(numerics.scheme)));
  line.more("elements", std::to_string(numerics.elements) + " (adaptive scheme)");
  line.more("rtol, atol", number_text(numerics.rtol) + ", " + number_text(numerics.atol) +
                              " (adaptive scheme)");
  // Tests whether the key was given, not its value: an explicit false is printed, and a key left
  // out gives no line.
  if (numerics.error_estimate) {
    line.more("error_estimate", std::string(*numerics.error_estimate ? "true" : "false") +
                                    " (adaptive scheme)");
  }
  // What a code above 2 asks the console for, each number as exact as the
  // console reader reads it back.
  if (desiccation_code > 2 && run_case.paths.answers) {
    // Three records, one a line, in the order entry 17 names them: ERROR, ERROR1, then the code.
    // The lines bear no labels, so their order alone tells them apart.
    const ConsoleAnswers& a = *run_case.paths.answers;
    out << "Console input of the run:\n";
    out << "    " << number_text(a.rate_tolerance) << "\n";
    out << "    " << number_text(a.iteration_tolerance) << "\n";
    out << "    " << code_of(a.desiccation) << "\n";
  }
}

}  // namespace slurox::cli
