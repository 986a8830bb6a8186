// The table of a case file that reads back as a given case.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "case/case_table.h"
#include "case/key_rules.h"

namespace slurox::case_file {

namespace {

// A code by its word when it has one, else by its number: the reader takes
// both, and refuses a number that is no code of the key, as it should.
template <typename Code>
void put_code(toml::table& t, std::string_view key, Code code) {
  const std::string_view word = boundary_word(code);
  if (word != "unknown") {
    t.insert_or_assign(key, std::string(word));
  } else {
    t.insert_or_assign(key, static_cast<std::int64_t>(code));
  }
}

void put_yes_no(toml::table& t, std::string_view key, Desiccation code) {
  switch (code) {
    case Desiccation::Yes: t.insert_or_assign(key, "yes"); return;
    case Desiccation::No: t.insert_or_assign(key, "no"); return;
    default: t.insert_or_assign(key, static_cast<std::int64_t>(code)); return;
  }
}

toml::table material_table(const Material& m) {
  return toml::table{{"A1", m.A1}, {"B1", m.B1}, {"Z1", m.Z1}, {"C", m.C},
                     {"D", m.D},   {"GS", m.GS}, {"GW", m.GW}};
}

// The reader refuses a load given with a boundary that does not read it. A
// load of 0, its default, is left out too: a change of the boundary then
// needs no change of a load that was never given.
toml::table boundaries_table(const Boundaries& b) {
  toml::table t;
  put_code(t, "top", b.top);
  put_code(t, "bottom", b.bottom);
  const auto load = [&t](bool read, std::string_view key, double value) {
    if (read && value != 0.0) t.insert_or_assign(key, value);
  };
  load(b.top == TopBoundary::Surcharge, "surcharge", b.surcharge);
  load(b.top == TopBoundary::Evaporation, "evaporation_rate", b.evaporation_rate);
  load(b.bottom == BottomBoundary::PressureHead, "bottom_head", b.bottom_head);
  load(b.bottom == BottomBoundary::Velocity, "bottom_velocity", b.bottom_velocity);
  return t;
}

toml::table time_table(const Times& times) {
  toml::array output;
  for (const double t : times.output) output.push_back(t);
  return toml::table{{"start", times.start},
                     {"max_step", times.max_step},
                     {"output", std::move(output)},
                     {"max_steps", static_cast<std::int64_t>(times.max_steps)}};
}

// The answers go with a code that asks for them, and only there.
toml::table paths_table(const Paths& p) {
  toml::table t;
  put_yes_no(t, "desiccation", p.desiccation);
  if (static_cast<std::int32_t>(p.desiccation) > 2 && p.answers) {
    t.insert_or_assign("rate_tolerance", p.answers->rate_tolerance);
    t.insert_or_assign("iteration_tolerance", p.answers->iteration_tolerance);
    put_yes_no(t, "desiccation_answer", p.answers->desiccation);
  }
  return t;
}

toml::table crust_table(const Crust& k) {
  return toml::table{{"A2", k.A2}, {"B2", k.B2}, {"a", k.a},     {"b", k.b},
                     {"c", k.c},   {"d", k.d},   {"ETA", k.ETA}, {"CV", k.CV}};
}

toml::table stage_table(const FillingStage& stage) {
  switch (stage.kind) {
    case FillingStage::Kind::Layer:
      return toml::table{{"at", stage.begin}, {"height", stage.height}};
    case FillingStage::Kind::Pause:
      return toml::table{{"begin", stage.begin}, {"end", stage.end}};
    case FillingStage::Kind::Rate: break;
  }
  return toml::table{{"begin", stage.begin}, {"end", stage.end}, {"rate", stage.rate}};
}

toml::table numerics_table(const Numerics& n) {
  return toml::table{{"scheme", n.scheme == Scheme::Adaptive ? "adaptive" : "legacy"},
                     {"elements", static_cast<std::int64_t>(n.elements)},
                     {"rtol", n.rtol},
                     {"atol", n.atol}};
}

}  // namespace

toml::table case_table(const Case& c) {
  toml::table root;
  root.insert_or_assign("material", material_table(c.material));
  root.insert_or_assign("layer", toml::table{{"H0", c.layer.H0}, {"ME", c.layer.ME}});
  root.insert_or_assign("boundaries", boundaries_table(c.boundaries));
  root.insert_or_assign("time", time_table(c.times));
  root.insert_or_assign("paths", paths_table(c.paths));
  if (c.paths.crust) root.insert_or_assign("crust", crust_table(*c.paths.crust));
  if (!c.filling.empty()) {
    toml::array stages;
    for (const FillingStage& stage : c.filling) stages.push_back(stage_table(stage));
    root.insert_or_assign("filling", std::move(stages));
  }
  root.insert_or_assign("numerics", numerics_table(c.numerics));
  if (c.continued()) {
    toml::array profile;
    for (const ProfilePoint& p : c.profile) profile.push_back(toml::array{p.elevation, p.void_ratio});
    root.insert_or_assign("continuation", toml::table{{"profile", std::move(profile)}});
  }
  return root;
}

}  // namespace slurox::case_file
