// The entries of the case file of a case, in the order of the case file.

#include "case_file/case_entries.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "model/key_rules.h"
#include "model/key_table.h"

namespace slurox::case_file {

namespace {

// A boundary load the run reads is written when it is not zero: left out it
// reads as zero, and a zero given for a boundary that does not read it would
// be refused when the boundary changes. A zero's sign is kept like any bit.
bool worth_writing(double x) { return x != 0.0 || std::signbit(x); }

std::string_view yes_no(Desiccation d) {
  switch (d) {
    case Desiccation::Yes: return "yes";
    case Desiccation::No: return "no";
    case Desiccation::Ask: break;
  }
  return "unknown";
}

template <typename Code>
void code(CaseEntries& out, std::string_view key, Code code, std::string_view word) {
  if (word == "unknown") {
    out.integer(key, static_cast<std::int32_t>(code));
  } else {
    out.word(key, word);
  }
}

// The plain numbers of a section, each through its member in the table of
// keys, in the table's order; `left_out` is a key not written.
void write_numbers(CaseEntries& out, const Case& c, std::string_view section,
                   std::string_view left_out = {}) {
  for (const CaseKey& key : case_keys()) {
    if (key.section == section && key.number && key.name != left_out) {
      out.number(key.name, key.number_of(c));
    }
  }
}

// GW is left out when [water] gives it.
void write_material(CaseEntries& out, const Case& c) {
  out.section("material");
  write_numbers(out, c, "material", c.water_unit_weight ? keys::GW.name : std::string_view());
}

void write_layer(CaseEntries& out, const Case& c) {
  out.section("layer");
  write_numbers(out, c, "layer");
}

void write_boundaries(CaseEntries& out, const Boundaries& b) {
  out.section("boundaries");
  code(out, "top", b.top, boundary_word(b.top));
  code(out, "bottom", b.bottom, boundary_word(b.bottom));
  const auto load = [&out](bool read, std::string_view key, double value) {
    if (read && worth_writing(value)) out.number(key, value);
  };
  load(b.top == TopBoundary::Surcharge, "surcharge", b.surcharge);
  load(b.top == TopBoundary::Evaporation, "evaporation_rate", b.evaporation_rate);
  load(b.bottom == BottomBoundary::PressureHead, "bottom_head", b.bottom_head);
  load(b.bottom == BottomBoundary::Velocity, "bottom_velocity", b.bottom_velocity);
}

void write_time(CaseEntries& out, const Times& t) {
  out.section("time");
  out.number("start", t.start);
  out.number("max_step", t.max_step);
  out.numbers("output", t.output);
  if (t.every) out.number("every", *t.every);
  if (t.until) out.number("until", *t.until);
  out.integer("max_steps", t.max_steps);
}

void write_filling(CaseEntries& out, const std::vector<FillingStage>& filling) {
  for (const FillingStage& stage : filling) {
    out.filling_stage();
    switch (stage.kind) {
      case FillingStage::Kind::Layer:
        out.number("at", stage.begin);
        out.number("height", stage.height);
        write_stage_material(stage, out);
        break;
      case FillingStage::Kind::Rate:
        out.number("begin", stage.begin);
        out.number("end", stage.end);
        out.number("rate", stage.rate);
        write_stage_material(stage, out);
        break;
      case FillingStage::Kind::Pause:
        out.number("begin", stage.begin);
        out.number("end", stage.end);
        write_stage_material(stage, out);
        break;
      case FillingStage::Kind::DryMass:
        out.number("begin", stage.begin);
        out.number("end", stage.end);
        out.number("dry_mass_rate", stage.dry_mass_rate);
        if (!stage.void_ratio) out.number("solids_content", stage.solids_content);
        write_stage_material(stage, out);
        break;
    }
  }
}

void write_loads(CaseEntries& out, const std::vector<Load>& loads) {
  for (const Load& load : loads) {
    out.load();
    if (load.kind == Load::Kind::Step) {
      out.number("at", load.begin);
    } else {
      out.number("begin", load.begin);
      out.number("end", load.end);
    }
    out.number("surcharge", load.surcharge);
  }
}

void write_paths(CaseEntries& out, const Paths& p) {
  out.section("paths");
  code(out, "desiccation", p.desiccation, yes_no(p.desiccation));
  // The answers are read only for a code that asks for them.
  if (static_cast<std::int32_t>(p.desiccation) > 2 && p.answers) {
    out.number("rate_tolerance", p.answers->rate_tolerance);
    out.number("iteration_tolerance", p.answers->iteration_tolerance);
    code(out, "desiccation_answer", p.answers->desiccation, yes_no(p.answers->desiccation));
  }
}

void write_crust(CaseEntries& out, const Case& c) {
  if (!c.paths.crust) return;
  out.section("crust");
  write_numbers(out, c, "crust");
}

void write_numerics(CaseEntries& out, const Numerics& n) {
  if (n == Numerics{}) return;
  out.section("numerics");
  out.word("scheme", std::string(scheme_word(n.scheme)));
  out.integer("elements", n.elements);
  out.number("rtol", n.rtol);
  out.number("atol", n.atol);
  if (n.error_estimate) out.boolean("error_estimate", *n.error_estimate);
}

void write_units(CaseEntries& out, const Units& u) {
  if (!u.declared()) return;
  out.section("units");
  out.word("length", u.length);
  out.word("stress", u.stress);
  out.word("time", u.time);
  if (!u.mass.empty()) out.word("mass", u.mass);
}

// A continued deposit names the folder it goes on from: its cells, which a
// profile of pairs would not give, are there (deposit_column.h).
void write_continuation(CaseEntries& out, const Case& c) {
  if (c.profile.empty()) return;
  out.section("continuation");
  if (!c.deposit_cells.empty()) {
    out.word("continue_from", std::filesystem::absolute(c.continued_from).string());
    return;
  }
  out.profile("profile", c.profile);
}

// The plan area goes down as pairs of numbers, as a profile does.
void write_pond(CaseEntries& out, const std::optional<Pond>& pond) {
  if (!pond) return;
  out.section("pond");
  std::vector<ProfilePoint> pairs;
  for (const AreaPoint& p : pond->area) pairs.push_back({p.elevation, p.area});
  out.profile("area", pairs);
  if (pond->crest) out.number("crest", *pond->crest);
  out.number("period", pond->period);
  out.number("water_density", pond->water_density);
}

// The series by its absolute path, so that the case reads back from any
// folder, as a continued deposit's folder is written.
void write_climate(CaseEntries& out, const std::optional<Climate>& climate) {
  if (!climate) return;
  out.section("climate");
  out.word("series", std::filesystem::absolute(climate->series).string());
  out.word("as", climate->as == Climate::Given::Rate ? "rate" : "total");
  out.number("evaporation_factor", climate->evaporation_factor);
  if (climate->decant_depth) out.number("decant_depth", *climate->decant_depth);
}

}  // namespace

void write_case_entries(const Case& c, CaseEntries& out) {
  write_material_entries(c, out);
  if (!c.has_materials()) {
    write_material(out, c);
    write_layer(out, c);
  }
  write_boundaries(out, c.boundaries);
  write_time(out, c.times);
  write_filling(out, c.filling);
  write_loads(out, c.loads);
  write_paths(out, c.paths);
  write_crust(out, c);
  write_numerics(out, c.numerics);
  write_units(out, c.units);
  write_continuation(out, c);
  write_pond(out, c.pond);
  write_climate(out, c.climate);
}

}  // namespace slurox::case_file
