// The sections of a case of several materials.

#include "case_file/read_materials.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/key_table.h"
#include "model/material_keys.h"

namespace slurox::case_file {

namespace {

namespace mk = material_keys;

// A table of the file (a section, or an inline table such as a law) found by
// name; a missing required one, or one that is not a table, is reported.
const toml::table* table_at(const toml::table& parent, std::string_view name,
                            const std::string& key, Need need, std::string_view expected,
                            Problems& problems) {
  // A null result covers an absent table and a node of another type alike; the difference shows
  // only in the recorded problems. An absent optional table records nothing.
  const toml::node* node = parent.get(name);
  if (!node) {
    if (need == Need::Required) {
      // The last dot parts the parent from the name, so "materials.clay.compressibility" gives
      // "[materials.clay] lacks the key compressibility", and a material whose own name holds a
      // dot still comes out whole. The position is the parent's, since there is no node to point
      // at.
      problems.at(parent.source(), key, "", "",
                  "[" + key.substr(0, key.rfind('.')) + "] lacks the key " + std::string(name) +
                      ": expected " + std::string(expected));
    }
    return nullptr;
  }
  problems.remember(key, node->source());
  if (!node->is_table()) {
    problems.at(node->source(), key, "", "",
                key + ": expected " + std::string(expected) + ", found " + found(*node));
    return nullptr;
  }
  return node->as_table();
}

// An array that gives no values becomes an empty column, so a table law can come back with columns
// of unequal length; nothing here compares them.
std::vector<double> numbers_or_none(Section& s, const NumberKey& key) {
  if (auto values = s.numbers(key)) return *values;
  return {};
}

// The word's index in the list picks the case below: "power" is 0, "log" is 1 and "table" falls to
// the default. A new family must take the same place in both, or the keys of one law would be read
// for another.
CompressibilityLaw read_compressibility(Section s) {
  CompressibilityLaw law;
  const auto kind = s.word("law", "the family of the compression law", {"power", "log", "table"},
                           Need::Required);
  if (!kind) {
    // Without a known family there is no telling which keys belong, so none are read or reported
    // as unknown; kNotRead marks the constants as not given by the file.
    law.A = law.B = law.Z = kNotRead;
    return law;
  }
  switch (*kind) {
    case 0:
      law.law = CompressibilityLaw::Kind::Power;
      law.A = s.number(mk::A, Need::Required);
      law.B = s.number(mk::B, Need::Required);
      // e0 takes precedence: when it is present Z is not read, and giving both is a problem. Only
      // without e0 is Z required.
      if (s.has("e0")) {
        law.e0 = s.number(mk::e0, Need::Optional);
        if (s.has("Z")) s.problem("Z", "", ": give either Z or e0 (which gives Z), not both");
      } else {
        law.Z = s.number(mk::Z, Need::Required);
      }
      // The list covers this family only, so Cc in a power law is reported as unknown. Both Z and
      // e0 are in it, so giving the pair yields the one message above and not a second about an
      // unknown key.
      s.report_unknown({"law", "A", "B", "Z", "e0"});
      break;
    case 1:
      law.law = CompressibilityLaw::Kind::Log;
      law.Cc = s.number(mk::Cc, Need::Required);
      law.Cr = s.number(mk::Cr, Need::Required);
      law.e_ref = s.number(mk::compression_e_ref, Need::Required);
      law.stress_ref = s.number(mk::stress_ref, Need::Required);
      s.report_unknown({"law", "Cc", "Cr", "e_ref", "stress_ref"});
      break;
    default:
      law.law = CompressibilityLaw::Kind::Table;
      law.stress = numbers_or_none(s, mk::table_stress);
      law.void_ratio = numbers_or_none(s, mk::table_void_ratio);
      s.report_unknown({"law", "stress", "void_ratio"});
      break;
  }
  return law;
}

// Works as read_compressibility does: the index of the word selects the case, so the order of the
// list and of the cases must agree.
PermeabilityLaw read_permeability(Section s) {
  PermeabilityLaw law;
  const auto kind = s.word("law", "the family of the conductivity law",
                           {"power", "carrier", "log", "table"}, Need::Required);
  if (!kind) {
    law.C = law.D = kNotRead;
    return law;
  }
  switch (*kind) {
    // The two families take the same keys C and D, and differ only in the kind stored.
    case 0:
    case 1:
      law.law = *kind == 0 ? PermeabilityLaw::Kind::Power : PermeabilityLaw::Kind::Carrier;
      law.C = s.number(mk::C, Need::Required);
      law.D = s.number(mk::D, Need::Required);
      s.report_unknown({"law", "C", "D"});
      break;
    case 2:
      law.law = PermeabilityLaw::Kind::Log;
      law.Ck = s.number(mk::Ck, Need::Required);
      law.k_ref = s.number(mk::k_ref, Need::Required);
      law.e_ref = s.number(mk::permeability_e_ref, Need::Required);
      s.report_unknown({"law", "Ck", "k_ref", "e_ref"});
      break;
    default:
      law.law = PermeabilityLaw::Kind::Table;
      law.void_ratio = numbers_or_none(s, mk::table_k_void_ratio);
      law.conductivity = numbers_or_none(s, mk::table_conductivity);
      s.report_unknown({"law", "void_ratio", "conductivity"});
      break;
  }
  return law;
}

// The test for the key keeps "not given" apart from every number, which a default value could not
// do.
std::optional<double> optional_number(Section& s, const NumberKey& key) {
  if (!s.has(key.name)) return std::nullopt;
  return s.number(key, Need::Optional);
}

// Reads one material through two views of the same table: the Section for its plain numbers, and
// the table itself for the two inline laws, each of which gets a Section of its own. A law that is
// missing or malformed does not stop the rest, so one pass collects the problems of the whole
// material.
MaterialLaws read_material_laws(const toml::table& table, const std::string& key,
                                Problems& problems) {
  Section s(&table, key, problems);
  MaterialLaws m;
  m.GS = s.number(mk::GS, Need::Required);
  const toml::table* compressibility =
      table_at(table, "compressibility", key + ".compressibility", Need::Required,
               "the compression law as an inline table such as { law = \"power\", A = 5.0, "
               "B = -0.2, Z = 0.1 }",
               problems);
  if (compressibility) {
    m.compressibility = read_compressibility(
        Section(compressibility, key + ".compressibility", problems));
  } else {
    // table_at has already recorded the problem; the marker stands in for the law that was not
    // read.
    m.compressibility.A = kNotRead;
  }
  const toml::table* permeability =
      table_at(table, "permeability", key + ".permeability", Need::Required,
               "the conductivity law as an inline table such as { law = \"power\", C = 1e-5, "
               "D = 4.0 }",
               problems);
  if (permeability) {
    m.permeability = read_permeability(Section(permeability, key + ".permeability", problems));
  } else {
    m.permeability.C = kNotRead;
  }
  m.preconsolidation = optional_number(s, mk::preconsolidation);
  m.ocr = optional_number(s, mk::ocr);
  m.ME = optional_number(s, mk::ME);
  // Checks the names at this level only; the keys inside each law are checked by that law's
  // reader.
  s.report_unknown(key_names("materials"));
  return m;
}

DepositLayer read_layer(Section s) {
  DepositLayer layer;
  if (const auto name = s.text("material", "the name of the layer's material in [materials]")) {
    layer.material = *name;
  } else if (!s.has("material")) {
    // Reported only when the key is absent; a key that is present but gave no text adds no message
    // here.
    s.section_problem(" lacks the key material: expected the name of a material of [materials]");
  }
  layer.height = s.number(mk::height, Need::Required);
  if (const auto initial = s.word("initial", "the initial state of the layer",
                                  {"equilibrium", "placed"}, Need::Optional)) {
    // Index 0 is "equilibrium" and 1 is "placed"; without the key the layer keeps its default
    // state.
    layer.initial = *initial == 0 ? DepositLayer::Initial::Equilibrium
                                  : DepositLayer::Initial::Placed;
  }
  layer.void_ratio = optional_number(s, mk::void_ratio);
  s.report_unknown(key_names("deposit"));
  return layer;
}

}  // namespace

// Either section is enough, so a file with just one of them counts as well; read_materials and
// read_deposit each report the absence of their own.
bool has_materials_sections(const toml::table& root) {
  return root.contains("materials") || root.contains("deposit");
}

void read_water(const toml::table& root, Problems& problems, Case& c) {
  const toml::table* water =
      table_at(root, "water", "water", Need::Optional, "the section [water]", problems);
  // An absent section leaves the case's unit weight untouched, whereas a section that is present
  // must give it.
  if (!water) return;
  Section s(water, "water", problems);
  c.water_unit_weight = s.number(mk::unit_weight, Need::Required);
  s.report_unknown(key_names("water"));
}

void read_materials(const toml::table& root, Problems& problems, Case& c) {
  const toml::table* materials = table_at(
      root, "materials", "materials", Need::Required,
      "the materials by name, sections such as [materials.clay]", problems);
  if (!materials) return;
  // An entry that is not a table is reported and skipped, and the others are still read; it gets
  // no place in c.materials.
  for (auto&& [name, node] : *materials) {
    const std::string key = "materials." + std::string(name.str());
    problems.remember(key, node.source());
    const toml::table* table = node.as_table();
    if (!table) {
      problems.at(node.source(), key, "", "",
                  key + ": expected the section [" + key + "] of a material, found " +
                      found(node));
      continue;
    }
    c.materials[std::string(name.str())] = read_material_laws(*table, key, problems);
  }
}

void read_deposit(const toml::table& root, Problems& problems, Case& c) {
  const toml::node* node = root.get("deposit");
  if (!node) {
    problems.at_file("deposit",
                     "the layers [[deposit]] are missing: a case of [materials] gives its "
                     "column as layers from the base up");
    return;
  }
  problems.remember("deposit", node->source());
  const toml::array* layers = node->as_array();
  // Tested before is_array_of_tables, which is false for an empty array too: the message would
  // otherwise speak of an array of other values.
  if (layers && layers->empty()) {
    problems.at(node->source(), "deposit", "", "",
                "deposit: holds no layers: expected the layers [[deposit]] from the base up");
    return;
  }
  // Also catches a single [deposit] section, which is a table and not an array, so layers is null
  // and found names what stands there.
  if (!layers || !layers->is_array_of_tables()) {
    problems.at(node->source(), "deposit", "", "",
                "deposit: expected the layers [[deposit]] from the base up, found " +
                    (layers ? std::string("an array of other values") : found(*node)));
    return;
  }
  // Layers keep the order of the file, from the base up, and are numbered from 1 in messages: the
  // first is "deposit 1" with the key "deposit[1]". The check above ensures that as_table gives a
  // table for each element.
  for (std::size_t i = 0; i < layers->size(); ++i) {
    const std::string n = std::to_string(i + 1);
    c.deposit.push_back(read_layer(
        Section(layers->get(i)->as_table(), "deposit " + n, "deposit[" + n + "]", problems)));
  }
}

// Unlike read_layer, reports nothing when the material is absent and leaves the stage's name as it
// was. It works on the caller's Section and does not call report_unknown, as it knows only the
// keys that concern the material.
void read_stage_material(Section& s, FillingStage& stage) {
  if (const auto name = s.text("material", "the name of the material the stage places")) {
    stage.material = *name;
  }
  stage.void_ratio = optional_number(s, mk::stage_void_ratio);
}

}  // namespace slurox::case_file
