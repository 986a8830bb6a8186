#pragma once
// The units of a case: the words a case may declare, the unit of each
// quantity the outputs show (derived ones included: a conductivity in length
// per time, a unit weight in stress per length).
//
// The documented systems are m-kPa-day, m-kPa-year, m-kPa-s and ft-psf-day;
// any length, stress and time of the tables below combine.

#include <string>
#include <string_view>
#include <vector>

#include "slurox/api.hpp"
#include "slurox/case.hpp"

namespace slurox::inline v1 {

// What an output shows, for the unit it carries.
enum class Quantity {
  Length,         // heights, elevations, heads; water volumes per unit area
  Stress,         // effective stress, pore pressures, surcharge
  Time,           // times, time steps
  Velocity,       // conductivity, rates of filling and evaporation
  UnitWeight,     // GW
  Volume,         // a pond's volumes: length cubed
  Mass,           // a pond's dry mass: the unit of water_density times a volume
  Density,        // a pond's dry density: mass per volume
  Dimensionless,  // void ratio, solid content, GS, exponents
};

// The words each unit may be declared as, in the order docs/case-file.md
// lists them.
SLUROX_CPP_API std::vector<std::string_view> length_units();
SLUROX_CPP_API std::vector<std::string_view> stress_units();
SLUROX_CPP_API std::vector<std::string_view> time_units();

// The unit of a quantity in the case's units: "m", "kPa/m", "m/day", "-" for
// a dimensionless one; in consistent units the words "length unit", "stress
// unit", "length unit/time unit", so that no output passes for one in metres.
SLUROX_CPP_API std::string unit_of(const Units& units, Quantity quantity);

// "name (unit)", the label of an axis or a column: "time (day)",
// "void ratio (-)".
SLUROX_CPP_API std::string with_unit(std::string_view name, const Units& units, Quantity quantity);

// The units in words, as a summary line says them: "m, kPa, day (conductivity
// in m/day, unit weight in kPa/m)", or "consistent units (none declared):
// lengths in the unit of H0, stresses in that of GW times a length, times in
// that of the output times".
SLUROX_CPP_API std::string units_text(const Units& units);

// The unit weight of water in the declared length and stress units (9.81 in
// kPa/m, 62.4 in psf/ft); 0 when the case declares none.
SLUROX_CPP_API double water_unit_weight(const Units& units);

}  // namespace slurox::inline v1
