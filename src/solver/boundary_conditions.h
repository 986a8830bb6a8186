#pragma once
// Boundary codes and values as the numerical routines read them.
//   top:    1 or less prescribed flow (VT), 2 head of water (HT), 3 or more surcharge (LT)
//   bottom: 1 or less prescribed flow (VB, impervious when 0), 2 pressure head (HB),
//           3 or more pervious
// WADD is the stress added at the base of the column.

#include <cstdint>

namespace slurox::solver {

// Where the water stands over a base under a pressure head HB, which sets the
// head the base drains against: at the highest top the column has reached
// (the legacy rule, whose steady state takes the current top all the same),
// or at the current drained top, for the transient and its steady state
// alike. With the current top the base's effective stress falls as the column
// settles, and the base node follows it as every other node does: it is not
// held at the void ratio the step began with.
enum class WaterTable : std::uint8_t { HighestTop, CurrentTop };

struct BoundaryConditions {
  std::int32_t top_code = 0;
  std::int32_t bottom_code = 0;
  double VT = 0.0;
  double HT = 0.0;
  double LT = 0.0;
  double VB = 0.0;
  double HB = 0.0;
  double WADD = 0.0;
  WaterTable water_table = WaterTable::HighestTop;
};

// A base under a pressure head with the water at the current top takes the
// void ratio of its stress, also when that is above where the step began.
inline bool base_follows_its_stress(const BoundaryConditions& bc) {
  return bc.bottom_code == 2 && bc.water_table == WaterTable::CurrentTop;
}

}  // namespace slurox::solver
