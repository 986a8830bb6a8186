#pragma once
// The boundary codes of a column, read the same way everywhere in the core.
//   top:    1 a given velocity (the evaporation rate VT), 2 a head of water
//           (HT), 3 a surcharge (LT);
//   bottom: 1 a given velocity (VB; impervious when it is 0), 2 a pressure
//           head (HB), 3 pervious, 4 a non-zero velocity.
// The dialogue refuses any other code and rewrites a top 2 to 3 and a bottom
// 4 to 1, so a run sees a top 1 or 3 and a bottom 1, 2 or 3 (the self-weight
// switches change only between those). The exported routines take any code
// from their host, and each test keeps the comparison the routines have
// always made with it:
// - the rows and the solve take every code up to 1 for a velocity and every
//   code from 2 on for a prescribed void ratio (solves_top_node and the
//   others below); the boundary rows take a top above 2 for a surcharge and
//   a bottom above 2 for a pervious base;
// - the refinement, the steady state and the time loop's velocities test the
//   codes themselves (is_velocity_top, is_head_bottom, ...): a code below 1
//   is no velocity there, a top 4 no surcharge to the steady state.

#include <cstdint>

namespace slurox {

inline constexpr std::int32_t kVelocityTop = 1;
inline constexpr std::int32_t kHeadTop = 2;
inline constexpr std::int32_t kSurchargeTop = 3;

inline constexpr std::int32_t kVelocityBottom = 1;
inline constexpr std::int32_t kHeadBottom = 2;
inline constexpr std::int32_t kPerviousBottom = 3;
// Given by a caller only: the dialogue makes it a velocity bottom.
inline constexpr std::int32_t kNonZeroVelocityBottom = 4;

// ---- what the rows and the solve do with a boundary node -------------------
// The node's row is a flow row across its element and the node is solved for.
constexpr bool solves_top_node(std::int32_t top_code) { return top_code <= kVelocityTop; }
constexpr bool solves_bottom_node(std::int32_t bottom_code) {
  return bottom_code <= kVelocityBottom;
}
// The node's void ratio is prescribed: its row is eliminated from the solve.
constexpr bool prescribes_top_void_ratio(std::int32_t top_code) {
  return !solves_top_node(top_code);
}
constexpr bool prescribes_bottom_void_ratio(std::int32_t bottom_code) {
  return !solves_bottom_node(bottom_code);
}

// ---- the codes themselves ---------------------------------------------------
// A top through which the given velocity VT flows: refined under its flux,
// without a steady state, its outflow at VT.
constexpr bool is_velocity_top(std::int32_t top_code) { return top_code == kVelocityTop; }
// Water standing on the soil to the elevation HT.
constexpr bool is_head_top(std::int32_t top_code) { return top_code == kHeadTop; }
// A drained top under the surcharge LT.
constexpr bool is_surcharge_top(std::int32_t top_code) { return top_code == kSurchargeTop; }

// A base through which the given velocity VB flows (none when it is 0).
constexpr bool is_velocity_bottom(std::int32_t bottom_code) {
  return bottom_code == kVelocityBottom;
}
// A base draining against the pressure head HB.
constexpr bool is_head_bottom(std::int32_t bottom_code) { return bottom_code == kHeadBottom; }
// A base draining freely into the water standing at the top.
constexpr bool is_pervious_bottom(std::int32_t bottom_code) {
  return bottom_code == kPerviousBottom;
}

// ---- the codes a caller may give --------------------------------------------
constexpr bool is_top_code(std::int32_t top_code) {
  return top_code >= kVelocityTop && top_code <= kSurchargeTop;
}
constexpr bool is_bottom_code(std::int32_t bottom_code) {
  return bottom_code >= kVelocityBottom && bottom_code <= kNonZeroVelocityBottom;
}

}  // namespace slurox
