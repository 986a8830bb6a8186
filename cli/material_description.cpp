/*
 * Prints the materials of a case and then its deposit as indented text, and nothing for a case
 * without materials. The law objects built from each material give its state at zero stress, while
 * deposit_start works out the solids and initial state of the layers. Every number goes through
 * number_text, also inside the wording of the laws.
 */
#include "cli/material_description.h"

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "cli/number_text.h"
#include "material/deposit_start.h"
#include "material/law_words.h"
#include "material/material_laws.h"

namespace slurox::cli {
namespace {

// Pads the name to 18 columns: "GS" gets 16 spaces. A name of 18 characters or more gets one
// space, as the unsigned difference would otherwise wrap round to a huge count.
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
    row(out, "compressibility", material::compressibility_words(m.compressibility, number_text));
    row(out, "permeability", material::permeability_words(m.permeability, number_text));
    // A law without a finite void ratio at zero stress has no conductivity to quote there, so the
    // permeability is evaluated only in the finite branch.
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
  // Read by the same index as c.deposit, so it must hold one entry per layer in the same order.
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
