#pragma once
// The paths a run's codes select, read the same way everywhere in the core.
// 1 is yes and 2 no. The dialogue refuses any other code (a desiccation code
// above 2 asks the console for 1 or 2), so a run sees only these; the
// routines that take a code keep their tests of single values:
// - a desiccation code other than 1 and 2 runs neither the crust nor the
//   treatment of a column without one: no self-weight switch, no
//   redistribution, no bound on the boundary nodes, no pore pressures in the
//   listing;
// - a staged-filling code other than 1 and 2 reads the stage table and places
//   its stages in every step, without the set-up and the iteration of a
//   staged run.

#include <cstdint>

namespace slurox {

// The drying crust of the desiccation path.
constexpr bool has_desiccation(std::int32_t desiccation_code) { return desiccation_code == 1; }
// A column without a crust: the switches, the redistribution, the pore pressures.
constexpr bool without_desiccation(std::int32_t desiccation_code) {
  return desiccation_code == 2;
}
// A staged run: its set-up, the refusals of its dialogue, its iteration.
constexpr bool is_staged(std::int32_t staged_filling_code) { return staged_filling_code == 1; }
// A run whose loop places the stages of its table.
constexpr bool places_stages(std::int32_t staged_filling_code) {
  return staged_filling_code != 2;
}

}  // namespace slurox
