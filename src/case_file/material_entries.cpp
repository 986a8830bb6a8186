// The entries of the materials and the deposit of a case, in the order of
// the case file.

#include <string_view>

#include "case_file/case_entries.h"

namespace slurox::case_file {

namespace {

// Writes the law as one inline table: its word first, then only the constants that this law uses,
// so values held for another law do not reach the file.
void write_compressibility(CaseEntries& out, const CompressibilityLaw& law) {
  out.inline_begin("compressibility");
  switch (law.law) {
    case CompressibilityLaw::Kind::Power:
      out.word("law", "power");
      out.number("A", law.A);
      out.number("B", law.B);
      // e0 and Z are alternatives: a law with e0 set is written with e0 alone, and Z is dropped
      // whatever it holds.
      if (law.e0) {
        out.number("e0", *law.e0);
      } else {
        out.number("Z", law.Z);
      }
      break;
    case CompressibilityLaw::Kind::Log:
      out.word("law", "log");
      out.number("Cc", law.Cc);
      out.number("Cr", law.Cr);
      out.number("e_ref", law.e_ref);
      out.number("stress_ref", law.stress_ref);
      break;
    case CompressibilityLaw::Kind::Table:
      out.word("law", "table");
      out.numbers("stress", law.stress);
      out.numbers("void_ratio", law.void_ratio);
      break;
  }
  out.inline_end();
}

void write_permeability(CaseEntries& out, const PermeabilityLaw& law) {
  out.inline_begin("permeability");
  switch (law.law) {
    case PermeabilityLaw::Kind::Power:
    // Both laws have the constants C and D, so the word alone tells them apart in the file.
    case PermeabilityLaw::Kind::Carrier:
      out.word("law", law.law == PermeabilityLaw::Kind::Power ? "power" : "carrier");
      out.number("C", law.C);
      out.number("D", law.D);
      break;
    case PermeabilityLaw::Kind::Log:
      out.word("law", "log");
      out.number("Ck", law.Ck);
      out.number("k_ref", law.k_ref);
      out.number("e_ref", law.e_ref);
      break;
    case PermeabilityLaw::Kind::Table:
      out.word("law", "table");
      out.numbers("void_ratio", law.void_ratio);
      out.numbers("conductivity", law.conductivity);
      break;
  }
  out.inline_end();
}

}  // namespace

// Each section is opened before its keys, since the calls that follow carry no section name.
// Optional values are written only when set, so an unset one leaves no key behind.
void write_material_entries(const Case& c, CaseEntries& out) {
  if (c.water_unit_weight) {
    out.section("water");
    out.number("unit_weight", *c.water_unit_weight);
  }
  for (const auto& [name, m] : c.materials) {
    out.material_section(name);
    out.number("GS", m.GS);
    write_compressibility(out, m.compressibility);
    write_permeability(out, m.permeability);
    if (m.preconsolidation) out.number("preconsolidation", *m.preconsolidation);
    if (m.ocr) out.number("ocr", *m.ocr);
    if (m.ME) out.number("ME", *m.ME);
  }
  // Layers carry no number or name in the file: their order alone gives their place, from the base
  // up, and has to be kept.
  for (const DepositLayer& layer : c.deposit) {
    out.deposit_layer();
    out.word("material", layer.material);
    out.number("height", layer.height);
    out.word("initial",
             layer.initial == DepositLayer::Initial::Equilibrium ? "equilibrium" : "placed");
    if (layer.void_ratio) out.number("void_ratio", *layer.void_ratio);
  }
}

// Adds keys to the stage the caller is writing and opens no section itself. An unset void_ratio
// has to stay out: for a dry-mass stage, read_stage requires solids_content when void_ratio is
// absent and reports a problem when both are given.
void write_stage_material(const FillingStage& stage, CaseEntries& out) {
  if (!stage.material.empty()) out.word("material", stage.material);
  if (stage.void_ratio) out.number("void_ratio", *stage.void_ratio);
}

}  // namespace slurox::case_file
