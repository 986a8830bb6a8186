#pragma once
// The parameters of a run as the dialogue leaves them: the run's inputs with
// the codes rewritten, the values the system fixes, and the tolerances.
// E0 and K0 of the soil are formed by the set-up of the column, not here.

#include <array>
#include <cstdint>

#include "slurox/capacities.h"

#include "base/path_codes.h"
#include "material/soil_constants.h"
#include "run/rules.h"
#include "solver/boundary_conditions.h"

namespace slurox::run_control {

// The tolerances' default: the single-precision value of 1e-20 widened to
// double, which is what the loop has always compared with.
inline constexpr double kDefaultTolerance = 9.999999682655225e-21;

struct RunParameters {
  material::SoilConstants soil;    // A1 B1 Z1 C D GS GW; E0 and K0 left at 0 here
  material::CrustConstants crust;  // A2 B2 a b c d ETA
  double CV = 0.0;                 // crust void ratio

  // Codes as rewritten (top 2 -> 3, bottom 4 -> 1); HT, LT, VT, HB, VB and the
  // stress added at the base (WADD) as the dialogue fixes them.
  solver::BoundaryConditions boundary;

  // The rules of the legacy entry (its files stay as they are), or the
  // corrected ones that real boundary values and stages need (run/rules.h).
  Rules rules = Rules::legacy();

  double ME = 0.0;
  double ERROR = kDefaultTolerance;   // rate tolerance of the time loop
  double ERROR1 = kDefaultTolerance;  // convergence tolerance of the iteration

  std::int32_t desiccation_code = 0;  // as read from the console when given above 2
  std::int32_t staged_filling_code = 0;
  std::int32_t continue_code = 0;

  std::int32_t NO = 0;
  std::array<double, kTableCapacity> OPT{};  // entries NO+1 to 50 hold -1.0

  double starting_time = 0.0;
  double MAXDT = 0.0;
  double H0 = 0.0;
  std::int32_t ND = 0;

  // Filling stages; with staged filling, entries NS+1 to 50 hold -1.0.
  std::int32_t NS = 0;
  std::array<double, kTableCapacity> TBF{};
  std::array<double, kTableCapacity> TEF{};
  std::array<double, kTableCapacity> FRH{};

  // The paths the codes select (base/path_codes.h).
  bool has_desiccation() const { return slurox::has_desiccation(desiccation_code); }
  bool without_desiccation() const { return slurox::without_desiccation(desiccation_code); }
  bool is_staged() const { return slurox::is_staged(staged_filling_code); }
  bool places_stages() const { return slurox::places_stages(staged_filling_code); }
};

}  // namespace slurox::run_control
