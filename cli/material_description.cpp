#include "cli/material_description.h"

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "cli/number_text.h"
#include "material/deposit_start.h"
#include "material/material_laws.h"

namespace slurox::cli {
namespace {

std::string list(const std::vector<double>& xs) {
  std::string text;
  for (std::size_t i = 0; i < xs.size(); ++i) text += (i ? ", " : "") + number_text(xs[i]);
  return "[" + text + "]";
}

std::string compressibility_words(const CompressibilityLaw& law) {
  switch (law.law) {
    case CompressibilityLaw::Kind::Power:
      return "e = A (s + Z)^B, A = " + number_text(law.A) + ", B = " + number_text(law.B) +
             (law.e0 ? ", Z from e0 = " + number_text(*law.e0) : ", Z = " + number_text(law.Z));
    case CompressibilityLaw::Kind::Log:
      return "e = e_ref - Cc log10(s / stress_ref), Cc = " + number_text(law.Cc) +
             ", e_ref = " + number_text(law.e_ref) + ", stress_ref = " +
             number_text(law.stress_ref) + "; Cr = " + number_text(law.Cr) +
             " below the largest stress carried";
    case CompressibilityLaw::Kind::Table: break;
  }
  return "e piecewise linear in log10 s at s = " + list(law.stress) + ", e = " +
         list(law.void_ratio) + " (the end segments go on beyond)";
}

std::string permeability_words(const PermeabilityLaw& law) {
  switch (law.law) {
    case PermeabilityLaw::Kind::Power:
      return "k = C e^D, C = " + number_text(law.C) + ", D = " + number_text(law.D);
    case PermeabilityLaw::Kind::Carrier:
      return "k = C e^D / (1 + e), C = " + number_text(law.C) + ", D = " + number_text(law.D);
    case PermeabilityLaw::Kind::Log:
      return "e - e_ref = Ck log10(k / k_ref), Ck = " + number_text(law.Ck) + ", k_ref = " +
             number_text(law.k_ref) + ", e_ref = " + number_text(law.e_ref);
    case PermeabilityLaw::Kind::Table: break;
  }
  return "log10 k piecewise linear in e at e = " + list(law.void_ratio) + ", k = " +
         list(law.conductivity) + " (the end segments go on beyond)";
}

void row(std::ostream& out, const std::string& name, const std::string& text) {
  out << "       " << name << std::string(name.size() < 18 ? 18 - name.size() : 1, ' ') << text
      << "\n";
}

}  // namespace

void write_material_description(std::ostream& out, const Case& c) {
  if (!c.has_materials()) return;
  out << "Materials (unit weight of water " << number_text(c.water_unit_weight.value_or(NAN))
      << "):\n";
  for (const auto& [name, m] : c.materials) {
    out << "    " << name << ":\n";
    row(out, "GS", number_text(m.GS));
    row(out, "compressibility", compressibility_words(m.compressibility));
    row(out, "permeability", permeability_words(m.permeability));
    const double E = material::Compressibility(m.compressibility).zero_stress_void_ratio();
    if (std::isfinite(E)) {
      row(out, "zero stress", "E = " + number_text(E) + ", k there " +
                                  number_text(material::Permeability(m.permeability).conductivity(E)));
    } else {
      row(out, "zero stress", "none: the void ratio grows without bound as the stress falls to 0");
    }
    if (m.preconsolidation) row(out, "preconsolidation", number_text(*m.preconsolidation));
    if (m.ocr) row(out, "ocr", number_text(*m.ocr));
    if (m.ME) row(out, "ME", number_text(*m.ME));
  }
  out << "Deposit, from the base up:\n";
  const std::vector<material::LayerStart> starts = material::deposit_start(c);
  for (std::size_t k = 0; k < c.deposit.size(); ++k) {
    const DepositLayer& layer = c.deposit[k];
    const material::LayerStart& s = starts[k];
    const bool placed = layer.initial == DepositLayer::Initial::Placed;
    out << "    layer " << k + 1 << ": " << layer.material << ", height "
        << number_text(layer.height) << ", solids height " << number_text(s.solids) << ", "
        << (placed ? "placed at the void ratio " + number_text(s.top_void_ratio)
                   : "in equilibrium, effective stress " + number_text(s.top_stress) + " to " +
                         number_text(s.bottom_stress) + ", void ratio " +
                         number_text(s.top_void_ratio) + " to " + number_text(s.bottom_void_ratio))
        << "\n";
  }
}

}  // namespace slurox::cli
