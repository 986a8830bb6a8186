// The one validation of a case. It holds every refusal of the run's dialogue
// and set-up that depends only on the case, so that a case it passes is never
// refused after the run has begun writing its files, and the rules a case
// file documents beyond them (a schedule in time order, values given only for
// the boundaries that read them, the settings of the numerics).
//
// A value that is not finite was either given so or not read (the reader
// reads a mistyped number as NaN): it gets its own problem, and the checks
// that combine it with other values leave it alone.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adaptive/scheme.h"
#include "model/case_problems.h"
#include "model/check_climate.h"
#include "model/check_materials.h"
#include "model/key_rules.h"
#include "model/number_text.h"
#include "pond/basin.h"
#include "pond/pond_filling.h"
#include "material/constitutive.h"
#include "material/real_power.h"
#include "slurox/case.hpp"
#include "slurox/slurox.h"
#include "slurox/units.hpp"

namespace slurox::inline v1 {
namespace {

using namespace case_file;

// The least weight of a column, against Z1, for its settlement to be more
// than rounding.
constexpr double kLeastWeightToZ1 = 1e-9;
constexpr std::size_t kLegacyOutputTimes = 50;  // OPT has 50 entries
// The rows of the adaptive scheme's profiles, every face of every output, a
// run holds at most: some gigabytes of them, so that a fine column with many
// outputs is refused rather than run out of memory.
constexpr std::size_t kMostProfileRows = 20000000;
constexpr std::size_t kMaxStages = 50;          // so have TBF, TEF and FRH

std::string key_of(std::string_view section, std::string_view name) {
  return std::string(section) + "." + std::string(name);
}

class Check {
 public:
  explicit Check(const Case& c) : c_(c) {}

  std::vector<CaseProblem> run() {
    if (!c_.has_materials()) {
      material();
      layer();
    }
    check_materials(c_, problems_);
    boundaries();
    times();
    paths();
    crust();
    filling();
    loads();
    profile();
    pond();
    check_climate(c_, problems_);
    numerics();
    units();
    return std::move(problems_);
  }

 private:
  void add(std::string key, std::string value, const std::string& label, const std::string& tail) {
    problems_.push_back(unplaced_problem(std::move(key), std::move(value), label, tail));
  }

  // "[section] key = x is out of range: expected ... (meaning)"; section and
  // key name those of a filling stage when given.
  bool number(const NumberKey& key, double x, const std::string& label_section = {},
              const std::string& key_section = {}) {
    if (in_range(x, key.range)) return true;
    const std::string section = label_section.empty() ? std::string(key.section) : label_section;
    const std::string prefix = key_section.empty() ? std::string(key.section) : key_section;
    add(key_of(prefix, key.name), number_text(x),
        key_label(section, key.name) + " = " + number_text(x),
        " is out of range: expected " + expected_number(key.range) + " (" +
            std::string(key.meaning) + ")");
    return false;
  }

  bool integer(const IntegerKey& key, std::int64_t x) {
    if (x >= key.lowest && x <= key.highest) return true;
    add(key_of(key.section, key.name), std::to_string(x),
        key_label(key.section, key.name) + " = " + std::to_string(x),
        " is out of range: expected an integer from " + std::to_string(key.lowest) + " to " +
            std::to_string(key.highest) + " (" + std::string(key.meaning) + ")");
    return false;
  }

  void material() {
    const Material& m = c_.material;
    const bool A1 = number(keys::A1, m.A1);
    const bool B1 = number(keys::B1, m.B1);
    const bool Z1 = number(keys::Z1, m.Z1);
    const bool C = number(keys::C, m.C);
    const bool D = number(keys::D, m.D);
    if (std::isfinite(m.GS) && m.GS < 1.0) {
      // Solids lighter than water have no buoyant weight to consolidate
      // under: the steady state of such a layer is not a number.
      add("material.GS", number_text(m.GS), key_label("material", "GS") + " = " + number_text(m.GS),
          " is out of range: expected a number >= 1 (specific gravity of the solids: solids "
          "lighter than water float, and a layer of them does not settle under its own weight)");
    } else {
      number(keys::GS, m.GS);
    }
    weights_ok_ = number(keys::GW, m.GW) && Z1 && std::isfinite(m.GS) && m.GS >= 1.0;

    // E0 and K0 scale every length and time of the run: they must be finite
    // and positive, which an exponent can spoil for constants in range.
    if (!(A1 && B1 && Z1)) return;
    const double E0 = m.A1 * material::real_power(m.Z1, m.B1);
    if (!(std::isfinite(E0) && E0 > 0.0)) {
      add("material.A1", number_text(m.A1), key_label("material", "A1") + " = " + number_text(m.A1),
          ": with Z1 = " + number_text(m.Z1) + " and B1 = " + number_text(m.B1) +
              " the void ratio at zero effective stress E0 = A1 Z1^B1 = " + number_text(E0) +
              " is not a finite number > 0: expected constants that give one");
      return;
    }
    E0_ = E0;
    if (!(C && D)) return;
    const double K0 = m.C * material::real_power(E0, m.D);
    if (!(std::isfinite(K0) && K0 > 0.0)) {
      add("material.C", number_text(m.C), key_label("material", "C") + " = " + number_text(m.C),
          ": with D = " + number_text(m.D) + " and E0 = " + number_text(E0) +
              " the conductivity at E0, K0 = C E0^D = " + number_text(K0) +
              ", is not a finite number > 0: expected constants that give one");
    }
  }

  void layer() {
    const Layer& l = c_.layer;
    if (number(keys::ME, l.ME) && E0_ && !(l.ME < *E0_)) {
      // A column starts at E0 at its top: a minimum at or above it stops the
      // run at once.
      add("layer.ME", number_text(l.ME), key_label("layer", "ME") + " = " + number_text(l.ME),
          " is out of range: expected a number > 0 and below E0 = A1 Z1^B1 = " +
              number_text(*E0_) + " (" + std::string(keys::ME.meaning) + ")");
    }
    if (c_.continued() && l.H0 == 0.0) {  // the height of the profile
      const double height = c_.profile.back().elevation - c_.profile.front().elevation;
      const bool from_run = !c_.continued_from.empty();
      if (std::isfinite(height) && height > 0.0) {
        column_weight(height, from_run ? "continuation.continue_from" : "continuation.profile",
                      from_run ? "[continuation] continue_from" : "[continuation] profile");
      }
      return;
    }
    if (c_.is_staged() && l.H0 == 0.0) {
      if (c_.filling.front().kind != FillingStage::Kind::Rate &&
          c_.filling.front().kind != FillingStage::Kind::DryMass) {
        add("layer.H0", "0", key_label("layer", "H0") + " = 0",
            ": a pond that starts empty needs a first filling stage that places soil at a rate "
            "(a pause or a layer first would leave nothing to start from)");
      }
      return;
    }
    if (number(keys::H0, l.H0)) column_weight(l.H0, "layer.H0", key_label("layer", "H0"));
  }

  // A column whose own weight, at most GW GS H0 per unit area, is lost
  // against the stress offset Z1 of its law has no self-weight to consolidate
  // under and no pore pressures that move its effective stresses: nothing it
  // gives could be told from rounding (its water balance measures rounding
  // against rounding). Such a case is a column far thinner than its units
  // make sense of, or a unit weight of water that weighs nothing; the problem
  // is laid on the smaller of the two figures, the one out of the ordinary in
  // any usual units, and names both.
  void column_weight(double height, const std::string& height_key,
                     const std::string& height_label) {
    const Material& m = c_.material;
    if (!weights_ok_) return;
    const double weight = m.GW * m.GS * height;
    if (weight >= kLeastWeightToZ1 * m.Z1) return;
    const bool thin = height <= m.GW;
    const std::string key = thin ? height_key : "material.GW";
    const double x = thin ? height : m.GW;
    add(key, number_text(x),
        (thin ? height_label + (height_key == "layer.H0" ? " = " : ", of height ")
              : key_label("material", "GW") + " = ") +
            number_text(x),
        ": the column's weight of at most GW GS H0 = " + number_text(m.GW) + " x " +
            number_text(m.GS) + " x " + number_text(height) + " = " + number_text(weight) +
            " is below a billionth of the law's stress offset Z1 = " + number_text(m.Z1) +
            ": its own weight and the water pressures within it change no effective stress by "
            "more than rounding (expected a thicker column, or a unit weight of water that "
            "weighs something)");
  }

  void boundary_value(const NumberKey& key, double x, bool read, std::string_view side,
                      std::string_view word, std::string_view actual) {
    if (!number(key, x) || x == 0.0 || read) return;
    add(key_of(key.section, key.name), number_text(x),
        key_label(key.section, key.name) + " = " + number_text(x),
        unused_boundary_value(side, word, actual));
  }

  void boundaries() {
    const Boundaries& b = c_.boundaries;
    const std::string_view top = boundary_word(b.top);
    const std::string_view bottom = boundary_word(b.bottom);
    if (top == "unknown") {
      const auto code = std::to_string(static_cast<std::int32_t>(b.top));
      add("boundaries.top", code, key_label("boundaries", "top") + " = " + code,
          " is not a code of it: expected one of \"evaporation\", \"surcharge\" or a code 1, 2");
    }
    if (bottom == "unknown") {
      const auto code = std::to_string(static_cast<std::int32_t>(b.bottom));
      add("boundaries.bottom", code, key_label("boundaries", "bottom") + " = " + code,
          " is not a code of it: expected one of \"impervious\", \"pressure-head\", "
          "\"pervious\", \"velocity\" or a code 1, 2, 3, 4");
    }
    boundary_value(keys::surcharge, b.surcharge, b.top == TopBoundary::Surcharge, "top",
                   "surcharge", top);
    boundary_value(keys::evaporation_rate, b.evaporation_rate, b.top == TopBoundary::Evaporation,
                   "top", "evaporation", top);
    boundary_value(keys::bottom_head, b.bottom_head, b.bottom == BottomBoundary::PressureHead,
                   "bottom", "pressure-head", bottom);
    boundary_value(keys::bottom_velocity, b.bottom_velocity, b.bottom == BottomBoundary::Velocity,
                   "bottom", "velocity", bottom);
  }

  void times() {
    const Times& t = c_.times;
    start_ok_ = number(keys::start, t.start);
    number(keys::max_step, t.max_step);
    integer(keys::max_steps, t.max_steps);
    if (t.output.size() > kMaxOutputTimes) {
      add("time.output", "", "",
          "[time] output holds " + std::to_string(t.output.size()) + " times: at most " +
              std::to_string(kMaxOutputTimes) + " are allowed");
      return;
    }
    const bool listed_ok = output_list(t);
    const bool every_ok = every(t);
    if (!listed_ok || !every_ok) return;
    // The legacy scheme keeps the table of its entry; the adaptive scheme
    // holds the profiles of every time asked, up to the bound.
    const std::size_t count = output_times(t).size();
    const bool legacy = c_.numerics.scheme == Scheme::Legacy;
    const std::size_t most = legacy ? kLegacyOutputTimes : kMaxOutputTimes;
    if (!legacy && count <= most && c_.numerics.elements > 0 &&
        static_cast<double>(count) * (c_.numerics.elements + 1.0) >
            static_cast<double>(kMostProfileRows)) {
      add("time.output", "", "",
          "[time] asks for " + std::to_string(count) + " output times of " +
              std::to_string(c_.numerics.elements + 1) + " faces each: the profiles would hold " +
              "more than the " + std::to_string(kMostProfileRows) +
              " rows (some gigabytes) a run keeps: ask for fewer times or fewer elements");
    }
    if (count > most) {
      const std::string what =
          t.every ? " output times with every = " + number_text(*t.every) : " output times";
      add(t.every ? "time.every" : "time.output", "", "",
          "[time] asks for " + std::to_string(count) + what + ": " +
              (legacy ? "the legacy scheme holds at most " + std::to_string(most) +
                            " (the adaptive scheme, [numerics] scheme = \"adaptive\", up to " +
                            std::to_string(kMaxOutputTimes) + ")"
                      : "at most " + std::to_string(most) + " are allowed"));
    }
  }

  // The listed times: finite, after the start, ascending. Returns whether
  // they are.
  bool output_list(const Times& t) {
    bool good = true;
    for (std::size_t i = 0; i < t.output.size(); ++i) {
      const double x = t.output[i];
      const std::string key = "time.output[" + std::to_string(i + 1) + "]";
      const std::string label =
          "[time] output, entry " + std::to_string(i + 1) + " = " + number_text(x);
      if (!std::isfinite(x)) {
        add(key, number_text(x), label, " is out of range: expected a finite number");
        good = false;
      } else if (i == 0 && start_ok_ && !(x > t.start)) {
        add(key, number_text(x), label,
            ": output times must come after the start " + number_text(t.start));
        good = false;
      } else if (i > 0 && std::isfinite(t.output[i - 1]) && !(x > t.output[i - 1])) {
        add(key, number_text(x), label,
            ": output times must ascend, and this one is not after entry " + std::to_string(i) +
                " = " + number_text(t.output[i - 1]));
        good = false;
      }
    }
    return good && start_ok_;
  }

  // The evenly spaced times: a spacing > 0 and an end after the start, until
  // given or the last listed time, with no more intervals than the bound.
  // Returns whether they can be formed.
  bool every(const Times& t) {
    if (!t.every) {
      if (t.until) {
        add("time.until", number_text(*t.until),
            key_label("time", "until") + " = " + number_text(*t.until),
            ": is read only with every, the spacing of the times it ends");
        return false;
      }
      return true;
    }
    if (!number(keys::every, *t.every)) return false;
    if (t.until && !number(keys::until, *t.until)) return false;
    if (!t.until && t.output.empty()) {
      add("time.every", number_text(*t.every),
          key_label("time", "every") + " = " + number_text(*t.every),
          ": needs an end: give until, or output times whose last ends the spaced ones");
      return false;
    }
    if (!start_ok_) return false;
    const double end = t.until ? *t.until : t.output.back();
    if (!(end > t.start)) {
      const double given = t.until ? end : *t.every;
      add(t.until ? "time.until" : "time.every", number_text(given),
          key_label("time", t.until ? "until" : "every") + " = " + number_text(given),
          ": the spaced output times end at " + number_text(end) +
              ", which is not after the start " + number_text(t.start));
      return false;
    }
    const double intervals = (end - t.start) / *t.every;
    if (!(intervals <= static_cast<double>(kMaxOutputTimes))) {
      add("time.every", number_text(*t.every),
          key_label("time", "every") + " = " + number_text(*t.every),
          ": spaces more output times from " + number_text(t.start) + " to " +
              number_text(end) + " than the " + std::to_string(kMaxOutputTimes) + " allowed");
      return false;
    }
    return true;
  }

  // The key that asks for desiccation: the code, or the answer that
  // replaces a code above 2.
  std::string desiccation_key() const {
    return static_cast<std::int32_t>(c_.paths.desiccation) > 2 ? "desiccation_answer"
                                                               : "desiccation";
  }

  void paths() {
    const Paths& p = c_.paths;
    const auto code = static_cast<std::int32_t>(p.desiccation);
    if (code < 1) {
      add("paths.desiccation", std::to_string(code),
          key_label("paths", "desiccation") + " = " + std::to_string(code),
          " is not a code of it: expected one of \"yes\", \"no\" or a code 1, 2 or above");
    }
    if (code > 2) {
      if (!p.answers) {
        add("paths.desiccation", std::to_string(code),
            key_label("paths", "desiccation") + " = " + std::to_string(code),
            ": a code of 3 or more makes the run ask its console for ERROR, ERROR1 and a new "
            "code: expected rate_tolerance, iteration_tolerance and desiccation_answer");
      } else {
        number(keys::rate_tolerance, p.answers->rate_tolerance);
        number(keys::iteration_tolerance, p.answers->iteration_tolerance);
        const auto answer = static_cast<std::int32_t>(p.answers->desiccation);
        if (answer != 1 && answer != 2) {
          add("paths.desiccation_answer", std::to_string(answer),
              key_label("paths", "desiccation_answer") + " = " + std::to_string(answer),
              " is not a code of it: expected one of \"yes\", \"no\" or a code 1, 2");
        }
      }
    }
    if (c_.has_desiccation() && !p.crust) {
      add("paths." + desiccation_key(), "yes", key_label("paths", desiccation_key()),
          ": the desiccation path needs the constants of the drying crust (shrinkage law, "
          "cracking function, crack-wall loss): give them in the section [crust]");
    }
    if (c_.has_desiccation() && c_.is_staged()) {
      add("paths." + desiccation_key(), "yes", key_label("paths", desiccation_key()),
          ": the desiccation path places no filling: a run with desiccation takes no [[filling]] "
          "schedule");
    }
  }

  void crust() {
    if (!c_.paths.crust) return;
    if (!c_.has_desiccation()) {
      add("crust", "", "",
          "[crust] is read only on a run with desiccation (desiccation = \"yes\" in [paths])");
      return;
    }
    const Crust& k = *c_.paths.crust;
    bool good = number(keys::A2, k.A2);
    good = number(keys::B2, k.B2) && good;
    good = number(keys::a, k.a) && good;
    good = number(keys::b, k.b) && good;
    good = number(keys::c, k.c) && good;
    good = number(keys::d, k.d) && good;
    number(keys::ETA, k.ETA);
    number(keys::CV, k.CV);
    if (!good) return;
    // The crust void ratio under no stress; a power that underflows makes it
    // infinite, and the run refuses a cracking function without a finite value.
    const double unloaded = material::vc(0.0, k.d, k.a, k.b, k.c);
    if (!std::isfinite(unloaded)) {
      add("crust.a", number_text(k.a), key_label("crust", "a") + " = " + number_text(k.a),
          ": with c = " + number_text(k.c) + " and d = " + number_text(k.d) +
              " the cracking function at zero stress, 1/a^c + 1/d = " + number_text(unloaded) +
              ", is not finite: expected constants that give a finite crust void ratio");
    }
  }

  void stage_order(std::size_t i, const FillingStage& stage, const std::string& label,
                   const std::string& key) {
    const bool layer = stage.kind == FillingStage::Kind::Layer;
    const std::string_view begin_name = layer ? "at" : "begin";
    const std::string begin_label = key_label(label, begin_name) + " = " + number_text(stage.begin);
    const std::string begin_key = key + "." + std::string(begin_name);
    if (!std::isfinite(stage.begin)) return;
    if (i == 0) {
      if (start_ok_ && stage.begin < c_.times.start) {
        add(begin_key, number_text(stage.begin), begin_label,
            " is before the start " + number_text(c_.times.start) +
                ": a stage begins at or after the start");
      }
      return;
    }
    const FillingStage& before = c_.filling[i - 1];
    if (!std::isfinite(before.end)) return;
    if (stage.begin < before.end) {
      add(begin_key, number_text(stage.begin), begin_label,
          " is before the end " + number_text(before.end) + " of stage " + std::to_string(i) +
              ": stages come in time order and do not overlap");
    } else if (layer && before.kind == FillingStage::Kind::Layer && stage.begin == before.begin) {
      add(begin_key, number_text(stage.begin), begin_label,
          " is the time of the layer of stage " + std::to_string(i) +
              ": give the two as one layer of their heights");
    }
  }

  void filling() {
    if (c_.filling.empty()) return;
    if (c_.filling.size() > kMaxStages) {
      add("filling", "", "",
          "[[filling]] holds " + std::to_string(c_.filling.size()) + " stages: at most " +
              std::to_string(kMaxStages) + " are allowed");
      return;
    }
    // The run takes a schedule only on a drained top free of load.
    if (c_.boundaries.top == TopBoundary::Evaporation) {
      add("filling", "", "[[filling]]",
          ": a filling schedule needs a surcharged top; an evaporating top (top = "
          "\"evaporation\") is refused with it");
    } else if (c_.boundaries.surcharge != 0.0 && std::isfinite(c_.boundaries.surcharge) &&
               c_.numerics.scheme == Scheme::Legacy) {
      // The legacy run's dialogue takes a staged run's top free of load. The
      // adaptive scheme holds the surcharge on the surface the fill has
      // reached, as it holds a load of the schedule.
      add("boundaries.surcharge", number_text(c_.boundaries.surcharge),
          key_label("boundaries", "surcharge") + " = " + number_text(c_.boundaries.surcharge),
          ": the legacy scheme places a filling schedule on a top free of load: a surcharge "
          "with a filling schedule runs on the adaptive scheme ([numerics] scheme = "
          "\"adaptive\"), where it acts on the surface the fill has reached");
    }
    for (std::size_t i = 0; i < c_.filling.size(); ++i) {
      const FillingStage& stage = c_.filling[i];
      const std::string label = "filling " + std::to_string(i + 1);
      const std::string key = "filling[" + std::to_string(i + 1) + "]";
      switch (stage.kind) {
        case FillingStage::Kind::Rate:
        case FillingStage::Kind::Pause: {
          const bool begin = number(keys::begin, stage.begin, label, key);
          const bool end = number(keys::end, stage.end, label, key);
          if (begin && end && !(stage.end > stage.begin)) {
            add(key + ".end", number_text(stage.end),
                key_label(label, "end") + " = " + number_text(stage.end),
                " is not after begin = " + number_text(stage.begin) +
                    ": a stage ends after it begins (a layer placed at once is { at, height })");
          }
          if (stage.kind == FillingStage::Kind::Rate) number(keys::rate, stage.rate, label, key);
          break;
        }
        case FillingStage::Kind::Layer:
          if (number(keys::at, stage.begin, label, key) && stage.end != stage.begin) {
            add(key + ".at", number_text(stage.begin),
                key_label(label, "at") + " = " + number_text(stage.begin),
                ": a layer is placed at once: its end must be its time (begin), not " +
                    number_text(stage.end));
          }
          number(keys::height, stage.height, label, key);
          if (i == 0 && !c_.continued() && !c_.has_materials()) {
            // The run refuses a new column whose first stage has no duration.
            add(key, "", "[" + label + "]",
                ": the schedule of a new layer cannot begin with a layer placed at once: give "
                "its height as [layer] H0, or begin with a rate or a pause");
          }
          break;
        case FillingStage::Kind::DryMass:
          dry_mass_stage(stage, label, key);
          break;
      }
      stage_order(i, stage, label, key);
    }
  }

  // A stage by the dry tonne: a span, a mass rate and the slurry's solids
  // content, in a case with a basin to spread it over.
  void dry_mass_stage(const FillingStage& stage, const std::string& label,
                      const std::string& key) {
    const bool begin = number(keys::begin, stage.begin, label, key);
    const bool end = number(keys::end, stage.end, label, key);
    if (begin && end && !(stage.end > stage.begin)) {
      add(key + ".end", number_text(stage.end),
          key_label(label, "end") + " = " + number_text(stage.end),
          " is not after begin = " + number_text(stage.begin) + ": a stage ends after it begins");
    }
    number(keys::dry_mass_rate, stage.dry_mass_rate, label, key);
    if (!stage.void_ratio && number(keys::solids_content, stage.solids_content, label, key) &&
        !(stage.solids_content < 1.0)) {
      add(key + ".solids_content", number_text(stage.solids_content),
          key_label(label, "solids_content") + " = " + number_text(stage.solids_content),
          " is out of range: expected a number in (0, 1) (" +
              std::string(keys::solids_content.meaning) + ")");
    }
    if (!c_.pond) {
      add(key + ".dry_mass_rate", number_text(stage.dry_mass_rate),
          key_label(label, "dry_mass_rate") + " = " + number_text(stage.dry_mass_rate),
          ": a stage by the dry tonne needs the basin it fills: give its plan area as [pond] "
          "area");
    }
  }

  // The basin: a plan area table rising in elevation with every area > 0,
  // the column standing on it and the fill staying within it; the legacy
  // scheme runs no basin.
  void pond() {
    if (!c_.pond) return;
    const Pond& p = *c_.pond;
    if (c_.numerics.scheme == Scheme::Legacy) {
      add("pond", "", "[pond]",
          ": the legacy scheme keeps a column per unit area with no basin around it: a pond "
          "runs on the adaptive scheme ([numerics] scheme = \"adaptive\")");
    }
    if (number(keys::period, p.period)) {
      // A row of the periods table per period: as many as output times at most.
      const std::vector<double> times = output_times(c_.times);
      if (!times.empty() && std::isfinite(c_.times.start) &&
          (times.back() - c_.times.start) / p.period > static_cast<double>(kMaxOutputTimes)) {
        add("pond.period", number_text(p.period),
            key_label("pond", "period") + " = " + number_text(p.period),
            ": the run would report more than " + std::to_string(kMaxOutputTimes) +
                " periods: give a longer period");
      }
    }
    number(keys::water_density, p.water_density);
    if (p.crest) number(keys::crest, *p.crest);
    const std::string label = key_label("pond", "area");
    if (p.area.size() < 2) {
      add("pond.area", "", label,
          " holds " + std::to_string(p.area.size()) +
              " points: a plan area table needs 2 or more [elevation, plan area] pairs");
      return;
    }
    bool table_ok = true;
    for (std::size_t k = 0; k < p.area.size(); ++k) {
      const AreaPoint& a = p.area[k];
      const std::string n = std::to_string(k + 1);
      const std::string point = "pond.area[" + n + "]";
      if (!std::isfinite(a.elevation) || !std::isfinite(a.area)) {
        add(point, "", label + ", pair " + n, ": expected two finite numbers");
        table_ok = false;
        continue;
      }
      if (!(a.area > 0.0)) {
        add(point + ".area", number_text(a.area), label + ", pair " + n,
            ": the plan area " + number_text(a.area) + " is not > 0");
        table_ok = false;
      }
      if (k > 0 && std::isfinite(p.area[k - 1].elevation) &&
          !(a.elevation > p.area[k - 1].elevation)) {
        add(point + ".elevation", number_text(a.elevation), label + ", pair " + n,
            ": the elevation " + number_text(a.elevation) + " is not above " +
                number_text(p.area[k - 1].elevation) +
                " of the pair before: the table rises in elevation");
        table_ok = false;
      }
    }
    if (!table_ok || !problems_.empty()) return;
    const pond::Basin basin(p.area);
    const double base = c_.continued() ? c_.profile.front().elevation : 0.0;
    if (base < basin.bottom()) {
      add("pond.area", "", label,
          ": the column's base at " + number_text(base) + " is below the table, which begins at " +
              number_text(basin.bottom()));
      return;
    }
    // Each rate piece of a stage by the dry tonne takes a cell at least.
    if (const std::size_t pieces = pond::as_rate_stages(c_).filling.size();
        pieces > static_cast<std::size_t>(c_.numerics.elements)) {
      add("pond.period", number_text(p.period),
          key_label("pond", "period") + " = " + number_text(p.period),
          ": the filling runs as " + std::to_string(pieces) + " rate stages, one a period where "
          "the basin widens, more than the " + std::to_string(c_.numerics.elements) +
          " cells of the column: give a longer period or more [numerics] elements");
    }
    if (const double top = pond::unsettled_top(c_); top > basin.top()) {
      add("pond.area", "", label,
          ": the fill placed at E0 would reach " + number_text(top) +
              ", above the table, which ends at " + number_text(basin.top()) +
              ": extend the table to the highest the surface may stand");
    }
  }

  // The surcharge schedule: each load after the start and after the one
  // before it, a ramp that ends after it begins, no surcharge below zero, on
  // a surcharged top and the adaptive scheme.
  void loads() {
    if (c_.loads.empty()) return;
    if (c_.boundaries.top == TopBoundary::Evaporation) {
      add("loads", "", "[[loads]]",
          ": a surcharge schedule needs a surcharged top (top = \"surcharge\"), and the top "
          "here is \"evaporation\"");
    }
    if (c_.numerics.scheme == Scheme::Legacy) {
      add("loads", "", "[[loads]]",
          ": the legacy scheme keeps the surcharge of its start for the whole run: a surcharge "
          "schedule runs on the adaptive scheme ([numerics] scheme = \"adaptive\")");
    }
    for (std::size_t i = 0; i < c_.loads.size(); ++i) {
      const Load& load = c_.loads[i];
      const std::string label = "loads " + std::to_string(i + 1);
      const std::string key = "loads[" + std::to_string(i + 1) + "]";
      number(keys::load_surcharge, load.surcharge, label, key);
      if (load.kind == Load::Kind::Step) {
        if (number(keys::load_at, load.begin, label, key) && load.end != load.begin) {
          add(key + ".at", number_text(load.begin),
              key_label(label, "at") + " = " + number_text(load.begin),
              ": a step acts at once: its end must be its time (begin), not " +
                  number_text(load.end));
        }
      } else {
        const bool begin = number(keys::load_begin, load.begin, label, key);
        const bool end = number(keys::load_end, load.end, label, key);
        if (begin && end && !(load.end > load.begin)) {
          add(key + ".end", number_text(load.end),
              key_label(label, "end") + " = " + number_text(load.end),
              " is not after begin = " + number_text(load.begin) +
                  ": a ramp ends after it begins (a load placed at once is { at, surcharge })");
        }
      }
      load_order(i, label, key);
    }
  }

  void load_order(std::size_t i, const std::string& label, const std::string& key) {
    const Load& load = c_.loads[i];
    const bool step = load.kind == Load::Kind::Step;
    const std::string begin_name = step ? "at" : "begin";
    const std::string begin_key = key + "." + begin_name;
    const std::string begin_label = key_label(label, begin_name) + " = " + number_text(load.begin);
    if (!std::isfinite(load.begin)) return;
    if (i == 0) {
      if (start_ok_ && load.begin < c_.times.start) {
        add(begin_key, number_text(load.begin), begin_label,
            " is before the start " + number_text(c_.times.start) +
                ": the schedule acts from the start on (the surcharge at the start is "
                "[boundaries] surcharge)");
      }
      return;
    }
    const Load& before = c_.loads[i - 1];
    if (!std::isfinite(before.begin) || !std::isfinite(before.end)) return;
    const std::string before_name = "load " + std::to_string(i);
    if (load.begin < before.begin) {
      add(begin_key, number_text(load.begin), begin_label,
          " is before " + before_name + " at " + number_text(before.begin) +
              ": the loads come in time order");
    } else if (load.begin < before.end) {
      add(begin_key, number_text(load.begin), begin_label,
          " is within the ramp of " + before_name + " from " + number_text(before.begin) +
              " to " + number_text(before.end) +
              ": ramps do not overlap, and a load comes after the ramp before it ends");
    } else if (step && before.kind == Load::Kind::Step && load.begin == before.begin) {
      add(begin_key, number_text(load.begin), begin_label,
          " is the time of the step of " + before_name +
              ": two steps at one time are one step to the later surcharge");
    }
  }

  void profile() {
    if (!c_.continued()) return;
    const bool from_run = !c_.continued_from.empty();
    const std::string key = from_run ? "continuation.continue_from" : "continuation.profile";
    const std::string label = from_run ? "[continuation] continue_from" : "[continuation] profile";
    const std::string pair_word = from_run ? ", point " : ", pair ";
    const std::string where =
        from_run ? " from the bottom of " + (c_.continued_from / "input").string() : "";
    const std::vector<ProfilePoint>& points = c_.profile;
    if (points.size() < 2 || points.size() > SLUROX_NODE_CAPACITY) {
      add(key, "", label,
          " holds " + std::to_string(points.size()) + " pairs: a profile needs 2 to " +
              std::to_string(SLUROX_NODE_CAPACITY));
      return;
    }
    bool order_told = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      const std::string point_key = key + "[" + n + "]";
      const std::string point_label = label + pair_word + n + where;
      const ProfilePoint& p = points[i];
      if (!std::isfinite(p.elevation)) {
        add(point_key + ".elevation", number_text(p.elevation), point_label,
            ": elevation " + number_text(p.elevation) + " is out of range: expected a finite number");
      }
      if (!in_range(p.void_ratio, Range::Positive)) {
        add(point_key + ".void_ratio", number_text(p.void_ratio), point_label,
            ": void ratio " + number_text(p.void_ratio) + " is out of range: expected a number > 0");
      }
      if (i == 0 || order_told) continue;
      const double below = points[i - 1].elevation;
      if (std::isfinite(below) && std::isfinite(p.elevation) && !(p.elevation > below)) {
        add(key, number_text(p.elevation), point_label,
            ": elevation " + number_text(p.elevation) + " is not above the elevation " +
                number_text(below) + " of " + pair_word.substr(2) + std::to_string(i) +
                ": elevations must increase from the bottom up");
        order_told = true;
      }
    }
  }

  void numerics() {
    const Numerics& n = c_.numerics;
    if (n.scheme != Scheme::Legacy && n.scheme != Scheme::Adaptive) {
      add("numerics.scheme", "", key_label("numerics", "scheme"),
          ": expected one of \"legacy\", \"adaptive\"");
    }
    integer(keys::elements, n.elements);
    // Tighter tolerances ask for more digits than double arithmetic carries,
    // looser ones give no meaningful answer (adaptive/scheme.h); the absolute
    // one is measured against E0, which the void ratios of the column share.
    if (number(keys::rtol, n.rtol) && !(n.rtol >= adaptive::kLeastRelativeTolerance &&
                                        n.rtol <= adaptive::kGreatestRelativeTolerance)) {
      add("numerics.rtol", number_text(n.rtol),
          key_label("numerics", "rtol") + " = " + number_text(n.rtol),
          " is out of range: expected a number from " +
              number_text(adaptive::kLeastRelativeTolerance) + " to " +
              number_text(adaptive::kGreatestRelativeTolerance) + " (" +
              std::string(keys::rtol.meaning) +
              ": a tighter one asks for more digits than double arithmetic carries, a looser "
              "one gives no meaningful answer)");
    }
    if (number(keys::atol, n.atol) && E0_) {
      const double least = adaptive::kLeastAbsoluteToleranceOfE0 * *E0_;
      const double greatest = adaptive::kGreatestAbsoluteToleranceOfE0 * *E0_;
      if (!(n.atol >= least && n.atol <= greatest)) {
        add("numerics.atol", number_text(n.atol),
            key_label("numerics", "atol") + " = " + number_text(n.atol),
            " is out of range: expected a number from " + number_text(least) + " to " +
                number_text(greatest) + ", " +
                number_text(adaptive::kLeastAbsoluteToleranceOfE0) + " to " +
                number_text(adaptive::kGreatestAbsoluteToleranceOfE0) +
                " of E0 = A1 Z1^B1 = " + number_text(*E0_) + " (" +
                std::string(keys::atol.meaning) +
                ", whose order the void ratios of the column share: a smaller one asks for more "
                "digits than double arithmetic carries, a larger one gives no meaningful "
                "answer)");
      }
    }
    if (n.scheme != Scheme::Adaptive) {
      if (const auto reason = legacy_material_refusal(c_)) {
        add("numerics.scheme", std::string(scheme_word(n.scheme)),
            key_label("numerics", "scheme") + " = \"" + std::string(scheme_word(n.scheme)) + "\"",
            ": " + *reason);
      }
      return;
    }
    // Whatever else the scheme would refuse once the run has begun (a
    // pressure head that leaves the base no effective stress, a flow that
    // draws the steady column apart), asked of the scheme itself.
    if (!problems_.empty()) return;
    if (const auto reason = adaptive::refusal(pond::as_rate_stages(c_))) {
      add("numerics.scheme", "adaptive", key_label("numerics", "scheme") + " = \"adaptive\"",
          ": " + *reason);
    }
  }

  // Declared units come as a whole and from the tables, so that a mistyped
  // word ("kpa") is told rather than printed on every axis.
  void units() {
    const Units& u = c_.units;
    if (!u.declared()) {
      // A mass alone would give tonnes of a pond whose lengths are nobody's.
      if (!u.mass.empty()) {
        add(key_of("units", "mass"), u.mass, key_label("units", "mass") + " = \"" + u.mass + "\"",
            ": a mass unit is declared with length, stress and time");
      }
      return;
    }
    const auto unit = [this](const char* name, const std::string& word,
                             const std::vector<std::string_view>& known) {
      std::string list;
      for (const std::string_view k : known) {
        list += (list.empty() ? "\"" : ", \"") + std::string(k) + "\"";
      }
      if (word.empty()) {
        add(key_of("units", name), "", key_label("units", name),
            " is missing: [units] declares length, stress and time together (one of " + list +
                ")");
        return;
      }
      for (const std::string_view k : known) {
        if (k == word) return;
      }
      add(key_of("units", name), word, key_label("units", name) + " = \"" + word + "\"",
          ": expected one of " + list);
    };
    unit("length", u.length, length_units());
    unit("stress", u.stress, stress_units());
    unit("time", u.time, time_units());
    if (!u.mass.empty()) unit("mass", u.mass, mass_units());
  }

  const Case& c_;
  std::vector<CaseProblem> problems_;
  std::optional<double> E0_;  // when the compression law gives one
  bool start_ok_ = false;
  bool weights_ok_ = false;  // GW, GS and Z1 in range
};

}  // namespace

std::vector<CaseProblem> check_case(const Case& c) { return Check(c).run(); }

}  // namespace slurox::inline v1
