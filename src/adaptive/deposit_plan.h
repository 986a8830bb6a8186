#pragma once
// The cells of a deposit of several soils, decided before the run: one grid
// across the layers, the elements shared among the layers in proportion to
// their solids and at least ten a layer, each layer's cells of equal solids.
// A placed layer's cells start at its void ratio; an equilibrium layer's cell
// at the mean void ratio of the solids it holds at rest (the height of its
// slice of the layer over its solids, less one, by the quadrature of
// material/layer_at_rest.h), so that the layer keeps its height exactly. The
// largest stress a cell has carried is the preconsolidation or the ocr times
// its stress where the material gives one, else the stress of its void ratio
// on the virgin line. A deposit continued from an earlier run's cells
// (Case::deposit_cells) starts from those cells as they are, each with the
// largest stress it carried, and its stages' cells go on top of them.

#include <optional>
#include <string>

#include "adaptive/column_plan.h"
#include "slurox/case.hpp"

namespace slurox::adaptive {

inline constexpr std::int32_t kLeastCellsOfALayer = 10;

std::optional<ColumnPlan> plan_deposit(const Case& c, std::int32_t elements, std::string& reason);

}  // namespace slurox::adaptive
