#pragma once
// The cells of a run, decided before it starts: the cells of the starting
// column and those every filling stage will place, each with its solids
// thickness, and the times at which the placed cells join the column.
//
// The cells are shared among the parts of the column (the starting column,
// each layer, and each rate stage cut at the output times within it) in
// proportion to their solids, at least one each, so that the column ends with
// `elements` cells of nearly equal solids.
//
// A layer places its cells at once at its time. A part of a rate stage places
// its n cells one by one, each at the middle of the n equal intervals of the
// part: the solids placed up to any time then differ from the schedule's by
// at most half a cell, the load history is the schedule's to second order in
// the cell size (the midpoint rule), and at the part's end (an output time or
// the stage's end) the solids are exactly those of the schedule. New soil is
// placed at E0.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "slurox/case.hpp"

namespace slurox::adaptive {

struct Placement {
  double time = 0.0;
  std::int32_t cells = 0;  // the next cells of the plan, placed on top at E0
};

struct ColumnPlan {
  std::vector<double> thickness;           // solids of every cell, bottom up
  std::vector<double> starting_void_ratio;  // of the cells of the starting column
  std::vector<Placement> placements;       // in time order
  double base_elevation = 0.0;
  double starting_height = 0.0;  // of the starting column
  double E0 = 0.0;
};

// Nothing, with the reason, for a case whose column cannot be built.
std::optional<ColumnPlan> plan_column(const Case& c, std::int32_t elements, std::string& reason);

}  // namespace slurox::adaptive
