#pragma once
// Boundary codes and values as the numerical routines read them.
//   top:    1 or less prescribed flow (VT), 2 head of water (HT), 3 or more surcharge (LT)
//   bottom: 1 or less prescribed flow (VB, impervious when 0), 2 pressure head (HB),
//           3 or more pervious
// WADD is the stress added at the base of the column.

#include <cstdint>

namespace slurox::solver {

struct BoundaryConditions {
  std::int32_t top_code = 0;
  std::int32_t bottom_code = 0;
  double VT = 0.0;
  double HT = 0.0;
  double LT = 0.0;
  double VB = 0.0;
  double HB = 0.0;
  double WADD = 0.0;
};

}  // namespace slurox::solver
