#pragma once
// The state of a deposit's layers at the start of a run, from its case: the
// effective stress at the top and the bottom of each layer, its solids and
// its void ratios there.
//
// A layer in equilibrium carries the surcharge and the buoyant weight of the
// equilibrium layers above it (a foundation that has stood for years); a
// placed layer is a slurry put down at once at a uniform void ratio, whose
// weight the layers below have not yet taken: it raises their pore pressure,
// not their effective stress. The void ratio of an equilibrium layer at each
// depth is its law's at the stress there, with the largest stress carried
// the preconsolidation (when above it), the ocr times it, or the stress
// itself; that of a placed layer is the one given, a power law's E0 when
// none is.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "material/layer_at_rest.h"
#include "material/material_laws.h"
#include "slurox/case.hpp"

namespace slurox::material {

// The void ratio of a material at rest at the stress s, and the largest
// stress it has carried there.
class AtRest {
 public:
  explicit AtRest(const MaterialLaws& m)
      : law_(m.compressibility), preconsolidation_(m.preconsolidation), ocr_(m.ocr) {}
  double largest(double s) const {
    if (ocr_) return *ocr_ * s;
    if (preconsolidation_) return std::max(*preconsolidation_, s);
    return s;
  }
  double operator()(double s) const { return law_.void_ratio(s, largest(s)); }
  const Compressibility& law() const { return law_; }

 private:
  Compressibility law_;
  std::optional<double> preconsolidation_, ocr_;
};

inline double buoyant_weight(const MaterialLaws& m, double unit_weight) {
  return (m.GS - 1.0) * unit_weight;
}

// The void ratio a placed layer or a stage puts its soil at: the one given,
// else its law's zero-stress void ratio (infinite for the laws without one).
inline double placed_void_ratio(const MaterialLaws& m, std::optional<double> given) {
  return given ? *given : Compressibility(m.compressibility).zero_stress_void_ratio();
}

struct LayerStart {
  double top_stress = 0.0;
  double bottom_stress = 0.0;
  double solids = 0.0;
  double top_void_ratio = 0.0;
  double bottom_void_ratio = 0.0;
};

// Bottom up, one a layer; a layer whose material is not defined, or whose
// state cannot be found, holds NaN.
inline std::vector<LayerStart> deposit_start(const Case& c) {
  const double unit_weight = c.water_unit_weight.value_or(NAN);
  std::vector<LayerStart> starts(c.deposit.size());
  double top = c.boundaries.top == TopBoundary::Surcharge ? c.boundaries.surcharge : 0.0;
  for (std::size_t k = c.deposit.size(); k-- > 0;) {
    const DepositLayer& layer = c.deposit[k];
    LayerStart& start = starts[k];
    const auto found = c.materials.find(layer.material);
    if (found == c.materials.end()) {
      start = {NAN, NAN, NAN, NAN, NAN};
      continue;
    }
    const MaterialLaws& m = found->second;
    if (layer.initial == DepositLayer::Initial::Placed) {
      const double e = placed_void_ratio(m, layer.void_ratio);
      const Compressibility law(m.compressibility);
      const double s = law.stress(e, m.preconsolidation.value_or(0.0));
      start = {s, s, layer.height / (1.0 + e), e, e};
      continue;
    }
    const AtRest at_rest(m);
    const double w = buoyant_weight(m, unit_weight);
    const double bottom = bottom_stress_at_rest(at_rest, top, layer.height, w);
    start = {top, bottom, (bottom - top) / w, at_rest(top), at_rest(bottom)};
    top = bottom;
  }
  return starts;
}

}  // namespace slurox::material
