// The case file: a TOML text that describes one run in readable names, read
// into a slurox::Case.
//
//   [material]     A1 B1 Z1 C D GS GW                   (all required)
//   [layer]        H0 ME           (H0 optional on a continued or staged run)
//   [boundaries]   top = "surcharge" | "evaporation" | code
//                  bottom = "impervious" | "pressure-head" | "pervious" | "velocity" | code
//                  surcharge evaporation_rate bottom_head bottom_velocity
//   [time]         start max_step output = [...] every until max_steps
//   [paths]        desiccation (default "no"), the console answers of a
//                  desiccation code of 3 or more, staged_filling (superseded)
//   [crust]        A2 B2 a b c d ETA CV                 (with desiccation)
//   [[filling]]    { begin, end, rate } | { begin, end } | { at, height }
//   [[loads]]      { at, surcharge } | { begin, end, surcharge }
//   [numerics]     scheme elements rtol atol error_estimate
//   [units]        length stress time mass     (the first three together or none; mass optional)
//   [continuation] profile = [[elevation, void ratio], ...] | continue_from = "DIR"
// or, for a deposit of several materials, in place of [material] and [layer]:
//   [water]        unit_weight
//   [materials.NAME] GS compressibility = { law, ... } permeability = { law, ... }
//                  preconsolidation ocr ME
//   [[deposit]]    material height initial void_ratio     (from the base up)
// and a filling stage may name the material it places and its void_ratio.
//   [pond]         area = [[elevation, plan area], ...] crest period water_density
//                  (its stages may be { begin, end, dry_mass_rate, solids_content or
//                  void_ratio, material })
//   [climate]      series = "FILE.csv" as = "rate" | "total" evaporation_factor decant_depth
//
// docs/case-file.md documents every key. The reader judges the form of the
// values; check_case judges the values, and its problems are placed at the
// keys they name.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <iterator>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "case_file/bounded_file.h"
#include "case_file/case_keys.h"
#include "case_file/case_table.h"
#include "case_file/continuation.h"
#include "case_file/deposit_column.h"
#include "case_file/read_climate.h"
#include "case_file/read_materials.h"
#include "model/key_rules.h"
#include "model/key_table.h"
#include "model/number_text.h"
#include "slurox/case.hpp"
#include "slurox/slurox.h"

namespace slurox {

namespace {

using namespace case_file;

constexpr std::string_view kSections[] = {"material", "layer",    "boundaries", "time",
                                          "paths",    "crust",    "filling",    "numerics",
                                          "continuation", "loads", "water", "materials",
                                          "deposit", "units", "pond", "climate"};

// Finds a section of the file; a missing required one is reported.
Section section(const toml::table& root, std::string_view name, Need need, Problems& problems) {
  const std::string key(name);
  const toml::node* node = root.get(name);
  if (!node) {
    if (need == Need::Required) problems.at_file(key, "the section [" + key + "] is missing");
    return Section(nullptr, key, problems);
  }
  if (!node->is_table()) {
    problems.at(node->source(), key, "", "",
                key + ": expected the section [" + key + "], found " + found(*node));
    return Section(nullptr, key, problems);
  }
  return Section(node->as_table(), key, problems);
}

void report_unknown_sections(const toml::table& root, Problems& problems) {
  for (auto&& [key, node] : root) {
    if (std::find(std::begin(kSections), std::end(kSections), key.str()) != std::end(kSections)) {
      continue;
    }
    problems.at(key.source(), std::string(key.str()), "", "",
                "unknown " + std::string(node.is_table() ? "section [" : "key \"") +
                    std::string(key.str()) + (node.is_table() ? "]" : "\"") +
                    ": expected the sections [material], [layer], [boundaries], [time], "
                    "[paths], [crust], [numerics], [continuation], [units], [water], "
                    "[materials.NAME], [pond], the stages [[filling]], the layers [[deposit]] and "
                    "the loads [[loads]]");
  }
}

// A [water] unit_weight stands for GW, which is then left out here.
void read_material(Section s, bool water_given, Material& m) {
  m.A1 = s.number(keys::A1, Need::Required);
  m.B1 = s.number(keys::B1, Need::Required);
  m.Z1 = s.number(keys::Z1, Need::Required);
  m.C = s.number(keys::C, Need::Required);
  m.D = s.number(keys::D, Need::Required);
  m.GS = s.number(keys::GS, Need::Required);
  if (water_given && s.has(keys::GW.name)) {
    s.problem(keys::GW.name, "", ": the unit weight of water is given once: as [water] "
                                 "unit_weight or as [material] GW, not both");
  }
  m.GW = s.number(keys::GW, water_given ? Need::Optional : Need::Required, kNotRead);
  s.report_unknown(key_names("material"));
}

// H0 is required for a new layer; a continued run defaults to the height of
// its profile and a staged one may start empty, both H0 = 0 in the case.
void read_layer(Section s, bool continued, bool staged, Layer& l) {
  l.H0 = s.number(keys::H0, continued || staged ? Need::Optional : Need::Required, 0.0);
  l.ME = s.number(keys::ME, Need::Required);
  s.report_unknown(key_names("layer"));
}

void read_boundaries(Section s, Boundaries& b) {
  const auto top = s.code("top", "boundary condition at the top", {"evaporation", "surcharge"},
                          {1, 2}, Need::Required);
  if (top) b.top = static_cast<TopBoundary>(*top);
  const auto bottom = s.code("bottom", "boundary condition at the bottom",
                             {"impervious", "pressure-head", "pervious", "velocity"},
                             {1, 2, 3, 4}, Need::Required);
  if (bottom) b.bottom = static_cast<BottomBoundary>(*bottom);

  // Each value goes with one boundary: given with another it is refused,
  // whatever it is, since the run would never read it.
  struct Value {
    const NumberKey& key;
    double Boundaries::*member;
    std::string_view side;
    std::string_view word;
    bool read;
    bool known;
    std::string_view actual;
  };
  const Value values[] = {
      {keys::surcharge, &Boundaries::surcharge, "top", "surcharge",
       b.top == TopBoundary::Surcharge, top.has_value(), boundary_word(b.top)},
      {keys::evaporation_rate, &Boundaries::evaporation_rate, "top", "evaporation",
       b.top == TopBoundary::Evaporation, top.has_value(), boundary_word(b.top)},
      {keys::bottom_head, &Boundaries::bottom_head, "bottom", "pressure-head",
       b.bottom == BottomBoundary::PressureHead, bottom.has_value(), boundary_word(b.bottom)},
      {keys::bottom_velocity, &Boundaries::bottom_velocity, "bottom", "velocity",
       b.bottom == BottomBoundary::Velocity, bottom.has_value(), boundary_word(b.bottom)},
  };
  for (const Value& v : values) {
    if (!s.has(v.key.name)) continue;
    const double x = s.number(v.key, Need::Optional);
    b.*v.member = x;
    if (v.known && !v.read) {
      s.problem(v.key.name, number_text(x), unused_boundary_value(v.side, v.word, v.actual));
    }
  }
  s.report_unknown(key_names("boundaries"));
}

void read_time(Section s, std::optional<double> earlier_stop, Times& t) {
  t.start = s.number(keys::start, Need::Optional, earlier_stop.value_or(0.0));
  t.max_step = s.number(keys::max_step, Need::Required);
  if (const auto output = s.numbers(keys::output)) t.output = *output;
  if (s.has(keys::every.name)) t.every = s.number(keys::every, Need::Optional);
  if (s.has(keys::until.name)) t.until = s.number(keys::until, Need::Optional);
  if (const auto steps = s.integer(keys::max_steps)) t.max_steps = static_cast<std::int32_t>(*steps);
  s.report_unknown(key_names("time"));
}

constexpr std::int32_t kYes = 1;
constexpr std::int32_t kNo = 2;

// The paths: drying of the surface (desiccation), and the word of a staged
// run, which its schedule now gives. A desiccation code of 3 or more makes
// the run ask its console for the two tolerances and a new code: the keys
// below answer it.
void read_paths(Section s, bool staged, Paths& p) {
  const auto desiccation = s.code("desiccation", "3-D desiccation of the surface", {"yes", "no"},
                                  {kYes, kNo}, Need::Optional, true);
  if (desiccation) p.desiccation = static_cast<Desiccation>(*desiccation);

  // A schedule makes a staged run: the old switch may stay in a case as long
  // as it agrees with the schedule.
  if (const auto code = s.code("staged_filling", "staged filling on top", {"yes", "no"},
                               {kYes, kNo}, Need::Optional)) {
    if (*code == kYes && !staged) {
      s.problem("staged_filling", "yes",
                ": a staged run is given by its filling schedule: give the stages as "
                "[[filling]] (the key alone places nothing)");
    } else if (*code == kNo && staged) {
      s.problem("staged_filling", "no",
                ": says \"no\" while the [[filling]] schedule makes the run a staged one");
    }
  }

  const char* const kAnswer = "desiccation_answer";
  if (static_cast<std::int32_t>(p.desiccation) > kNo) {
    ConsoleAnswers answers;
    answers.rate_tolerance = s.number(keys::rate_tolerance, Need::Required);
    answers.iteration_tolerance = s.number(keys::iteration_tolerance, Need::Required);
    if (const auto x = s.code(kAnswer, "the desiccation code that replaces the one given",
                              {"yes", "no"}, {kYes, kNo}, Need::Required)) {
      answers.desiccation = static_cast<Desiccation>(*x);
    }
    p.answers = answers;
  } else {
    for (std::string_view key :
         {keys::rate_tolerance.name, keys::iteration_tolerance.name, std::string_view(kAnswer)}) {
      if (s.has(key)) {
        s.problem(key, "", ": is read only with a desiccation code of 3 or more, which asks for it");
      }
    }
  }
  s.report_unknown(key_names("paths"));
}

void read_crust(Section s, Paths& p) {
  if (!s.present()) return;
  Crust k;
  k.A2 = s.number(keys::A2, Need::Required);
  k.B2 = s.number(keys::B2, Need::Required);
  k.a = s.number(keys::a, Need::Required);
  k.b = s.number(keys::b, Need::Required);
  k.c = s.number(keys::c, Need::Required);
  k.d = s.number(keys::d, Need::Required);
  k.ETA = s.number(keys::ETA, Need::Optional, 0.0);
  k.CV = s.number(keys::CV, Need::Optional, 0.0);
  p.crust = k;
  s.report_unknown(key_names("crust"));
}

void read_numerics(Section s, Numerics& n) {
  if (const auto scheme = s.word("scheme", "the numerical scheme of the run",
                                 {"legacy", "adaptive"}, Need::Optional)) {
    n.scheme = *scheme == 0 ? Scheme::Legacy : Scheme::Adaptive;
  }
  if (const auto elements = s.integer(keys::elements)) {
    n.elements = static_cast<std::int32_t>(*elements);
  }
  n.rtol = s.number(keys::rtol, Need::Optional, n.rtol);
  n.atol = s.number(keys::atol, Need::Optional, n.atol);
  n.error_estimate = s.boolean(keys::error_estimate);
  s.report_unknown(key_names("numerics"));
}

// The words are judged by the check, so that a case built in code is judged
// alike.
void read_units(Section s, Units& u) {
  if (const auto length = s.text("length", "the unit of lengths, such as \"m\"")) u.length = *length;
  if (const auto stress = s.text("stress", "the unit of stresses, such as \"kPa\"")) u.stress = *stress;
  if (const auto time = s.text("time", "the unit of times, such as \"day\"")) u.time = *time;
  if (const auto mass = s.text("mass", "the unit of a pond's masses, such as \"t\"")) u.mass = *mass;
  s.report_unknown(key_names("units"));
}

// One stage of the schedule; its keys say which kind it is.
FillingStage read_stage(Section s) {
  FillingStage stage;
  const bool layer_keys = s.has("at") || s.has("height");
  const bool span_keys = s.has("begin") || s.has("end") || s.has("rate");
  if (layer_keys && span_keys) {
    s.section_problem(
              ": a stage is { begin, end, rate } (a rate), { begin, end } (a pause) or "
              "{ at, height } (a layer placed at once), not a mix of them");
    stage.kind = FillingStage::Kind::Pause;
    stage.begin = stage.end = kNotRead;
    return stage;
  }
  if (layer_keys) {
    stage.kind = FillingStage::Kind::Layer;
    stage.begin = stage.end = s.number(keys::at, Need::Required);
    stage.height = s.number(keys::height, Need::Required);
    read_stage_material(s, stage);
    s.report_unknown({"at", "height", "material", "void_ratio"});
    return stage;
  }
  if (s.has("dry_mass_rate")) {
    if (s.has("rate")) {
      s.problem("rate", "", ": a stage places a height (rate) or a dry mass (dry_mass_rate), "
                            "not both");
    }
    if (s.has("solids_content") && s.has("void_ratio")) {
      s.problem("void_ratio", "", ": the slurry as deposited is given by its solids_content or "
                                  "its void_ratio, not both");
    }
    stage.kind = FillingStage::Kind::DryMass;
    stage.begin = s.number(keys::begin, Need::Required);
    stage.end = s.number(keys::end, Need::Required);
    stage.dry_mass_rate = s.number(keys::dry_mass_rate, Need::Required);
    read_stage_material(s, stage);
    if (!stage.void_ratio) stage.solids_content = s.number(keys::solids_content, Need::Required);
    s.report_unknown(
        {"begin", "end", "dry_mass_rate", "solids_content", "rate", "material", "void_ratio"});
    return stage;
  }
  stage.kind = s.has("rate") ? FillingStage::Kind::Rate : FillingStage::Kind::Pause;
  stage.begin = s.number(keys::begin, Need::Required);
  stage.end = s.number(keys::end, Need::Required);
  if (stage.kind == FillingStage::Kind::Rate) stage.rate = s.number(keys::rate, Need::Required);
  read_stage_material(s, stage);
  s.report_unknown({"begin", "end", "rate", "material", "void_ratio"});
  return stage;
}

// The schedule: [[filling]] tables, or an array of inline tables (an empty
// one is no schedule).
void read_filling(const toml::table& root, Problems& problems, std::vector<FillingStage>& filling) {
  const toml::node* node = root.get("filling");
  if (!node) return;
  problems.remember("filling", node->source());
  const toml::array* stages = node->as_array();
  if (!stages || (!stages->empty() && !stages->is_array_of_tables())) {
    problems.at(node->source(), "filling", "", "",
                "filling: expected the stages of a schedule, [[filling]] tables such as "
                "{ begin = 0.0, end = 100.0, rate = 0.01 }, found " +
                    (stages ? std::string("an array of other values") : found(*node)));
    return;
  }
  for (std::size_t i = 0; i < stages->size(); ++i) {
    const std::string n = std::to_string(i + 1);
    filling.push_back(
        read_stage(Section(stages->get(i)->as_table(), "filling " + n, "filling[" + n + "]",
                           problems)));
  }
}

// One load of the surcharge schedule; its keys say which kind it is.
Load read_load(Section s) {
  Load load;
  if (s.has("at") && (s.has("begin") || s.has("end"))) {
    s.section_problem(": a load is { at, surcharge } (a step) or { begin, end, surcharge } (a "
                      "ramp), not a mix of them");
    load.begin = load.end = kNotRead;
    return load;
  }
  if (s.has("begin") || s.has("end")) {
    load.kind = Load::Kind::Ramp;
    load.begin = s.number(keys::load_begin, Need::Required);
    load.end = s.number(keys::load_end, Need::Required);
  } else {
    load.begin = load.end = s.number(keys::load_at, Need::Required);
  }
  load.surcharge = s.number(keys::load_surcharge, Need::Required);
  if (load.kind == Load::Kind::Ramp) {
    s.report_unknown({"begin", "end", "surcharge"});
  } else {
    s.report_unknown({"at", "surcharge"});
  }
  return load;
}

// The surcharge schedule: [[loads]] tables, or an array of inline tables (an
// empty one is none).
void read_loads(const toml::table& root, Problems& problems, std::vector<Load>& loads) {
  const toml::node* node = root.get("loads");
  if (!node) return;
  problems.remember("loads", node->source());
  const toml::array* entries = node->as_array();
  if (!entries || (!entries->empty() && !entries->is_array_of_tables())) {
    problems.at(node->source(), "loads", "", "",
                "loads: expected the loads of a surcharge schedule, [[loads]] tables such as "
                "{ at = 730.0, surcharge = 20.0 }, found " +
                    (entries ? std::string("an array of other values") : found(*node)));
    return;
  }
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const std::string n = std::to_string(i + 1);
    loads.push_back(read_load(
        Section(entries->get(i)->as_table(), "loads " + n, "loads[" + n + "]", problems)));
  }
}

// The basin of a pond: its plan area against elevation, its crest, the
// length of a reporting period and the density of water.
void read_pond(Section s, std::optional<Pond>& pond) {
  if (!s.present()) return;
  Pond p;
  if (const auto area = s.pairs("area", "the plan area of the basin against elevation",
                                "plan area", "area",
                                "[[0.0, 40000.0], [5.0, 52000.0]]")) {
    for (const auto& [z, a] : *area) p.area.push_back({z, a});
  } else if (!s.has("area")) {
    s.section_problem(" lacks the key area: expected [elevation, plan area] pairs such as "
                      "[[0.0, 40000.0], [5.0, 52000.0]] (the plan area of the basin)");
  }
  if (s.has(keys::crest.name)) p.crest = s.number(keys::crest, Need::Optional);
  p.period = s.number(keys::period, Need::Required);
  p.water_density = s.number(keys::water_density, Need::Optional, p.water_density);
  s.report_unknown(key_names("pond"));
  pond = p;
}

// Stands for a profile that could not be read, so that the case stays a
// continued one (and asks for no H0); its problems are those of the reader.
void mark_unread_profile(Case& c) {
  if (c.profile.empty()) c.profile.assign(2, ProfilePoint{kNotRead, kNotRead});
}

// A continued run: its column from `profile` or from the end of an earlier
// run's echo file (`continue_from`, a folder relative to the case file's).
// Returns the earlier run's stopping time, the default start of this one.
std::optional<double> read_continuation(Section s, const std::filesystem::path& base, Case& c) {
  const auto profile =
      s.pairs("profile", "the column from the bottom up: elevation, void ratio e");
  const auto from = s.text("continue_from", "folder of an earlier run");
  s.report_unknown(key_names("continuation"));
  if (s.has("profile") && s.has("continue_from")) {
    s.problem("continue_from", "", ": give either profile or continue_from, not both");
  } else if (!s.has("profile") && !s.has("continue_from")) {
    s.problem("profile", "", ": the section needs profile or continue_from");
  }
  std::optional<double> earlier_stop;
  if (profile) {
    if (profile->empty()) {
      s.problem("profile", "", " holds 0 pairs: a profile needs 2 to " +
                                   std::to_string(SLUROX_NODE_CAPACITY));
    }
    for (const auto& [z, e] : *profile) c.profile.push_back({z, e});
  } else if (from && !s.has("profile")) {
    const std::filesystem::path folder = base / *from;
    c.continued_from = folder;
    try {
      const FinalColumn column = read_final_column(folder / "input");
      for (std::size_t i = 0; i < column.elevation.size(); ++i) {
        c.profile.push_back({column.elevation[i], column.void_ratio[i]});
      }
      earlier_stop = column.stopping_time;
    } catch (const std::runtime_error& error) {
      s.problem("continue_from", *from, " = \"" + *from + "\": " + error.what());
    }
  }
  mark_unread_profile(c);
  return earlier_stop;
}

// A deposit continued from a folder: its cells, of the earlier run's
// column.csv (deposit_column.h).
void read_deposit_cells(Section s, Case& c) {
  const std::filesystem::path file = c.continued_from / std::string(kDepositColumnFile);
  try {
    c.deposit_cells = read_deposit_column(file);
  } catch (const std::runtime_error& error) {
    s.problem("continue_from", c.continued_from.string(),
              " = \"" + c.continued_from.string() + "\": " + error.what());
  }
}

}  // namespace

namespace case_file {

Case read_case_table(const toml::table& root, std::string_view name,
                     const std::filesystem::path& base_folder) {
  Problems problems(name);
  Case c;
  report_unknown_sections(root, problems);
  read_water(root, problems, c);
  const bool several = has_materials_sections(root);
  if (several) {
    read_materials(root, problems, c);
    // A continued deposit is the column of an earlier run: no layers.
    if (!root.contains("continuation") || root.contains("deposit")) read_deposit(root, problems, c);
    for (std::string_view one : {"material", "layer"}) {
      if (const toml::node* node = root.get(one)) {
        problems.at(node->source(), std::string(one), "", "",
                    "[" + std::string(one) + "] is the one-material form: a case of "
                    "[materials] and [[deposit]] gives its soil and layers there");
      }
    }
  } else {
    read_material(section(root, "material", Need::Required, problems),
                  c.water_unit_weight.has_value(), c.material);
    if (c.water_unit_weight && std::isnan(c.material.GW)) c.material.GW = *c.water_unit_weight;
  }
  read_filling(root, problems, c.filling);
  // A schedule makes H0 optional, even one with problems, so that they are
  // not joined by a missing H0; an empty one is none.
  const toml::array* schedule = root["filling"].as_array();
  const bool staged = root.contains("filling") && !(schedule && schedule->empty());

  Section continuation = section(root, "continuation", Need::Optional, problems);
  std::optional<double> earlier_stop;
  if (continuation.present()) earlier_stop = read_continuation(continuation, base_folder, c);
  if (several && earlier_stop && !c.continued_from.empty()) read_deposit_cells(continuation, c);
  if (!several) {
    read_layer(section(root, "layer", Need::Required, problems), continuation.present(), staged,
               c.layer);
  }
  read_boundaries(section(root, "boundaries", Need::Required, problems), c.boundaries);
  read_time(section(root, "time", Need::Required, problems), earlier_stop, c.times);
  read_paths(section(root, "paths", Need::Optional, problems), staged, c.paths);
  read_crust(section(root, "crust", Need::Optional, problems), c.paths);
  read_numerics(section(root, "numerics", Need::Optional, problems), c.numerics);
  read_loads(root, problems, c.loads);
  read_units(section(root, "units", Need::Optional, problems), c.units);
  read_pond(section(root, "pond", Need::Optional, problems), c.pond);
  read_climate(section(root, "climate", Need::Optional, problems), base_folder, c.climate);

  for (CaseProblem& problem : check_case(c)) problems.add_checked(std::move(problem));
  if (problems.any()) throw CaseError(problems.take());
  return c;
}

}  // namespace case_file

inline namespace v1 {

Case parse_case(std::string_view text, std::string_view name,
                const std::filesystem::path& base_folder) {
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& error) {
    Problems problems(name);
    problems.at(error.source(), "", "", "",
                "not a valid TOML file: " + std::string(error.description()));
    throw CaseError(problems.take());
  }
  return read_case_table(root, name, base_folder);
}

Case read_case(const std::filesystem::path& path) {
  const std::string name = path.string();
  BoundedText read = read_bounded_file(path, kMaxCaseFileBytes);
  std::string reason;
  switch (read.status) {
    case FileRead::Read: return parse_case(read.text, name, path.parent_path());
    case FileRead::CannotOpen: reason = "cannot open the case file"; break;
    case FileRead::Folder: reason = "is a folder, not a case file"; break;
    case FileRead::NotRegular:
      reason = "is not a regular file (a pipe, a device or a socket), not a case file";
      break;
    case FileRead::TooLarge:
      reason = "is larger than " + size_text(kMaxCaseFileBytes) + ", more than a case file holds";
      break;
    case FileRead::Failed: reason = "cannot read the case file"; break;
  }
  CaseProblem problem = unplaced_problem("", "", "", reason);
  place_problem(problem, name, 0, 0);
  throw CaseError({std::move(problem)});
}

}  // namespace v1
}  // namespace slurox
