#include "adaptive/profile.h"

namespace slurox::adaptive {

Profile make_profile(const ColumnModel& model, std::span<const double> void_ratio,
                     std::span<const double> thickness, double base_elevation, double time) {
  const SoilLaws& laws = model.laws();
  const double GW = laws.unit_weight_of_water();
  const double GS = laws.specific_gravity();
  const std::size_t n = void_ratio.size();
  Profile p;
  p.time = time;
  p.elevation.resize(n);
  p.void_ratio.assign(void_ratio.begin(), void_ratio.end());
  p.solid_content.resize(n);
  p.effective_stress.resize(n);
  p.pore_pressure.resize(n);
  p.excess_pore_pressure.resize(n);
  p.solids.assign(thickness.begin(), thickness.begin() + static_cast<std::ptrdiff_t>(n));
  double below = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double cell = (1.0 + void_ratio[i]) * thickness[i];
    p.elevation[i] = base_elevation + below + 0.5 * cell;
    below += cell;
  }
  p.height = base_elevation + below;
  double weight_above = model.top_load();
  for (std::size_t k = n; k-- > 0;) {
    const double e = void_ratio[k];
    const double half_weight = 0.5 * (GW * (GS + e) * thickness[k]);
    const double total = weight_above + half_weight;
    weight_above += 2.0 * half_weight;
    p.solid_content[k] = 1.0 / (1.0 + e);
    p.effective_stress[k] = laws.effective_stress(e);
    p.pore_pressure[k] = total - p.effective_stress[k];
    p.excess_pore_pressure[k] = p.pore_pressure[k] - GW * (p.height - p.elevation[k]);
  }
  return p;
}

}  // namespace slurox::adaptive
