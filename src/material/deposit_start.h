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
    if (w == 0.0) {
      // Solids as heavy as water: the stress is the same all through.
      const double e = at_rest(top);
      start = {top, top, layer.height / (1.0 + e), e, e};
      continue;
    }
    const double bottom = bottom_stress_at_rest(at_rest, top, layer.height, w);
    start = {top, bottom, (bottom - top) / w, at_rest(top), at_rest(bottom)};
    top = bottom;
  }
  return starts;
}

// A layer of the deposit at rest, no water flowing.
struct LayerAtRest {
  double top_stress = 0.0;
  double bottom_stress = 0.0;
  double solids = 0.0;
  double height = 0.0;
};

// The deposit at rest under the surcharge `load`, every layer with the solids
// it starts with (starts, from deposit_start), bottom up: the column the run
// comes to under an impervious or a pervious base. Each point of solids has
// the void ratio of its law at its stress at rest, with the largest stress
// carried the larger of that of its start and that at rest: a soil loaded
// past its largest stress goes down the virgin line, one unloaded goes up its
// unloading line. The heights are those of layer_at_rest.h, by quadrature in
// the stress at rest (for solids as heavy as water, whose stress is the same
// all through, the height is the solids times 1 + e).
inline std::vector<LayerAtRest> deposit_at_rest(const Case& c,
                                                const std::vector<LayerStart>& starts,
                                                double load) {
  const double unit_weight = c.water_unit_weight.value_or(NAN);
  std::vector<LayerAtRest> rest(c.deposit.size());
  double top = load;
  for (std::size_t k = c.deposit.size(); k-- > 0;) {
    const DepositLayer& layer = c.deposit[k];
    const auto found = c.materials.find(layer.material);
    if (found == c.materials.end() || k >= starts.size()) {
      rest[k] = {NAN, NAN, NAN, NAN};
      continue;
    }
    const MaterialLaws& m = found->second;
    const LayerStart& start = starts[k];
    const Compressibility law(m.compressibility);
    const AtRest at_rest(m);
    const double w = buoyant_weight(m, unit_weight);
    const bool placed = layer.initial == DepositLayer::Initial::Placed;
    // The largest stress a point carried at the start, the point named by
    // its stress at rest: a placed layer's is one for all its points.
    const double placed_largest =
        std::max(m.preconsolidation.value_or(0.0), start.top_stress);
    const auto e_of = [&](double s) {
      const double initial = start.top_stress + (s - top);
      const double carried = placed ? placed_largest : at_rest.largest(initial);
      return law.void_ratio(s, std::max(carried, s));
    };
    const double bottom = top + w * start.solids;
    const double height =
        w == 0.0 ? start.solids * (1.0 + e_of(top)) : height_at_rest(e_of, top, bottom, w);
    rest[k] = {top, bottom, start.solids, height};
    top = bottom;
  }
  return rest;
}

}  // namespace slurox::material
