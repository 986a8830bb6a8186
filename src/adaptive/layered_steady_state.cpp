/*
 * Finds the void ratios of a drained column at rest by adding up weight from the surface down and
 * inverting each cell's law at the stress in its middle. The shorter overload takes the stress
 * history from the plan, the longer one from the caller. Failure returns nothing and puts the
 * reason in why.
 */
#include "adaptive/layered_steady_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace slurox::adaptive {

std::optional<SteadyState> layered_steady_state(const ColumnPlan& plan,
                                                const ColumnBoundaries& boundaries, double GW,
                                                NoSteadyState& why) {
  return layered_steady_state(plan, boundaries, GW, plan.largest, why);
}

std::optional<SteadyState> layered_steady_state(const ColumnPlan& plan,
                                                const ColumnBoundaries& boundaries, double GW,
                                                std::span<const double> largest,
                                                NoSteadyState& why) {
  if (boundaries.top != TopKind::Drained) {
    why.reason = "a column under a flux top has no steady state";
    return std::nullopt;
  }
  if (boundaries.base == BaseKind::PressureHead ||
      (boundaries.base == BaseKind::Flux && boundaries.base_flux != 0.0)) {
    why.reason = "the steady state of a deposit of several soils is found at rest only (an "
                 "impervious or a pervious base)";
    return std::nullopt;
  }
  const std::size_t n = plan.thickness.size();
  SteadyState steady;
  steady.void_ratio.resize(n);
  double stress = boundaries.surcharge;
  double above_half = 0.0;  // the buoyant weight of the upper half of the cell above
  // Counts down to cell 0 without the unsigned index wrapping; an empty plan skips the loop.
  for (std::size_t i = n; i-- > 0;) {
    const CellSoil& soil = plan.soils[static_cast<std::size_t>(plan.soil_of[i])];
    const double half = GW * soil.buoyancy() * 0.5 * plan.thickness[i];
    // Moves from centre to centre: surcharge 10 with half weights 2 and 3 gives 12, then 12 + 2 +
    // 3 = 17.
    stress += above_half + half;
    above_half = half;
    const double e = soil.void_ratio(stress, std::max(largest[i], stress));
    if (!(e > 0.0) || !std::isfinite(e)) {
      why.reason = "the deposit at rest has no finite positive void ratio in cell " +
                   std::to_string(i + 1);
      return std::nullopt;
    }
    steady.void_ratio[i] = e;
    // thickness counts solids only, so the pores add e times as much.
    steady.height += (1.0 + e) * plan.thickness[i];
  }
  return steady;
}

}  // namespace slurox::adaptive
