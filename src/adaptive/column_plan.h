#pragma once
// The cells of a run, decided before it starts: the cells of the starting
// column and those every filling stage will place, each with its solids
// thickness, and the times at which the placed cells join the column.
//
// The cells are shared among the parts of the column (the starting column,
// each layer and each rate stage) in proportion to their solids, at least one
// each, so that the column ends with `elements` cells of nearly equal solids.
//
// A layer places its cells at once at its time. A rate stage places its n
// cells as it goes: they join the column together at its start and share the
// solids it has placed so far equally, growing with them until they reach
// their thickness at its end (ColumnModel's growth), so that the solids in
// place are the schedule's at every time. New soil is placed at E0.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adaptive/cell_soil.h"
#include "slurox/case.hpp"

namespace slurox::adaptive {

// The next `cells` cells of the plan, placed on top at E0: at once at `begin`
// (a layer, end == begin), or growing from nothing at `begin` to their
// thickness at `end` (a rate stage).
struct Placement {
  double begin = 0.0;
  double end = 0.0;
  std::int32_t cells = 0;
  double void_ratio = 0.0;  // of the soil placed: E0, or a stage's own
  bool grows() const { return end > begin; }
};

struct ColumnPlan {
  std::vector<double> thickness;           // solids of every cell, bottom up
  std::vector<double> starting_void_ratio;  // of the cells of the starting column
  std::vector<Placement> placements;       // in time order
  double base_elevation = 0.0;
  double starting_height = 0.0;  // of the starting column
  double E0 = 0.0;
  // A deposit of several soils (deposit_plan.h): the soils, the soil of
  // every cell, the largest stress it has carried at the start and its
  // minimum void ratio; empty for a column of one soil.
  std::vector<CellSoil> soils;
  std::vector<std::int32_t> soil_of;
  std::vector<double> largest;
  std::vector<double> minimum;
};

// Nothing, with the reason, for a case whose column cannot be built.
std::optional<ColumnPlan> plan_column(const Case& c, std::int32_t elements, std::string& reason);

}  // namespace slurox::adaptive
