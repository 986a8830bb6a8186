#pragma once
// The steady state of a column of several soils: at rest, no water flowing,
// under a base that lets none through or a pervious one. The faces of
// series_flux.h carry no flux when the stress of each centre exceeds that
// of the one above by the buoyant weight of the solids between them (half of
// each cell), and the top cell's by half its own over the surcharge: the
// stresses follow from the top down, and each cell's void ratio is its law's
// at its stress with the larger of the stress and the largest it carried at
// the start (or, given `largest`, the largest each has carried so far: a
// load lowered leaves the log law's cells on the slope Cr from the stress
// they reached). This is the discrete form of material/deposit_start.h's
// deposit_at_rest, to which it converges as the cells shrink (the midpoint
// rule of its integral).

#include <optional>
#include <span>

#include "adaptive/column_plan.h"
#include "adaptive/steady_state.h"

namespace slurox::adaptive {

std::optional<SteadyState> layered_steady_state(const ColumnPlan& plan,
                                                const ColumnBoundaries& boundaries, double GW,
                                                NoSteadyState& why);
std::optional<SteadyState> layered_steady_state(const ColumnPlan& plan,
                                                const ColumnBoundaries& boundaries, double GW,
                                                std::span<const double> largest,
                                                NoSteadyState& why);

}  // namespace slurox::adaptive
