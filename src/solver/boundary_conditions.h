#pragma once
// Boundary codes and values as the numerical routines read them.
//   top:    1 or less prescribed flow (VT), 2 head of water (HT), 3 or more surcharge (LT)
//   bottom: 1 or less prescribed flow (VB, impervious when 0), 2 pressure head (HB),
//           3 or more pervious
// WADD is the stress added at the base of the column.

#include <cstdint>

#include "base/boundary_codes.h"

namespace slurox::solver {

// How the water over a drained base is reckoned.
//   Legacy      a base under a pressure head HB drains against the water at
//               the highest top the column has reached (its steady state
//               takes the current top all the same), and a pervious base
//               takes the top's elevation for the water above it (which is
//               right only for a base at elevation 0);
//   CurrentTop  the water stands at the current drained top, in the
//               transient and its steady state alike: the head above the base
//               is the column's height. The base's effective stress under a
//               pressure head then falls as the column settles, and the base
//               node follows it as every other node does: it is not held at
//               the void ratio the step began with.
enum class WaterTable : std::uint8_t { Legacy, CurrentTop };

struct BoundaryConditions {
  std::int32_t top_code = 0;
  std::int32_t bottom_code = 0;
  double VT = 0.0;
  double HT = 0.0;
  double LT = 0.0;
  double VB = 0.0;
  double HB = 0.0;
  double WADD = 0.0;
  WaterTable water_table = WaterTable::Legacy;
};

// A base under a pressure head with the water at the current top takes the
// void ratio of its stress, also when that is above where the step began.
inline bool base_follows_its_stress(const BoundaryConditions& bc) {
  return is_head_bottom(bc.bottom_code) && bc.water_table == WaterTable::CurrentTop;
}

}  // namespace slurox::solver
