/*
 * Recognises a deposit that is really one power-law soil and rewrites it in the single-material
 * form of a case. The checks run from the layer count through the laws and the layer's placement
 * to the filling stages, and the first that fails writes its reason and ends the attempt. Only
 * when all have passed is the case copied and its copy changed, so the caller's case stays as it
 * was.
 */
#include "adaptive/one_material.h"

#include "material/power_laws.h"

namespace slurox::adaptive {

namespace {

// What the reason of a deposit that is not one soil opens with; the legacy
// scheme's refusal keeps what follows the "; ".
constexpr const char* kWhat =
    "a deposit is one soil when it is of the power laws (law = \"power\" for both) in one "
    "[[deposit]] layer placed at its zero-stress void ratio, the stages placing the same soil "
    "at it; ";

}  // namespace

std::optional<Case> as_one_material(const Case& c, std::string& reason) {
  if (c.deposit.size() != 1) {
    reason = std::string(kWhat) + "this deposit has " + std::to_string(c.deposit.size()) +
             " layers";
    return std::nullopt;
  }
  const DepositLayer& layer = c.deposit.front();
  const auto found = c.materials.find(layer.material);
  // The test of the water's unit weight also guards its dereference further down.
  if (found == c.materials.end() || !c.water_unit_weight) {
    reason = "the deposit's material " + layer.material + " is not defined";
    return std::nullopt;
  }
  const MaterialLaws& m = found->second;
  if (m.compressibility.law != CompressibilityLaw::Kind::Power ||
      m.permeability.law != PermeabilityLaw::Kind::Power) {
    reason = std::string(kWhat) + "material " + layer.material + " has another law";
    return std::nullopt;
  }
  const material::PowerCompressibility law =
      m.compressibility.e0 ? material::PowerCompressibility::from_zero_stress_void_ratio(
                                 m.compressibility.A, m.compressibility.B, *m.compressibility.e0)
                           : material::PowerCompressibility(m.compressibility.A,
                                                            m.compressibility.B,
                                                            m.compressibility.Z);
  const double E0 = law.zero_stress_void_ratio();
  // An absent void ratio counts as E0. The comparison is exact, with no tolerance, so a value off
  // by one rounding is already another void ratio.
  const auto at_E0 = [E0](const std::optional<double>& e) { return !e || *e == E0; };
  if (layer.initial != DepositLayer::Initial::Placed || !at_E0(layer.void_ratio)) {
    reason = std::string(kWhat) + "this layer is " +
             (layer.initial == DepositLayer::Initial::Placed ? "placed at another void ratio"
                                                             : "in equilibrium");
    return std::nullopt;
  }
  for (const FillingStage& stage : c.filling) {
    // A pause that names no material places nothing; one that names a material is checked like any
    // other stage.
    if (stage.kind == FillingStage::Kind::Pause && stage.material.empty()) continue;
    if (stage.material != layer.material || !at_E0(stage.void_ratio)) {
      reason = std::string(kWhat) + "a stage places another soil or void ratio";
      return std::nullopt;
    }
  }
  Case one = c;
  one.material.A1 = law.A();
  one.material.B1 = law.B();
  one.material.Z1 = law.Z();
  one.material.C = m.permeability.C;
  one.material.D = m.permeability.D;
  one.material.GS = m.GS;
  one.material.GW = *c.water_unit_weight;
  one.layer.H0 = layer.height;
  // No minimum void ratio stops the run when the material gives none.
  one.layer.ME = m.ME.value_or(0.0);
  // solve and refusal in scheme.cpp call themselves with this result. With its deposit and
  // materials left in, it would be converted again without end.
  one.materials.clear();
  one.deposit.clear();
  one.water_unit_weight.reset();
  for (FillingStage& stage : one.filling) {
    stage.material.clear();
    stage.void_ratio.reset();
  }
  return one;
}

}  // namespace slurox::adaptive
