#pragma once
// The units of a case: the words a case may declare, the unit of each
// quantity the outputs show (derived ones included: a conductivity in length
// per time, a unit weight in stress per length).
//
// The documented systems are m-kPa-day, m-kPa-year, m-kPa-s and ft-psf-day;
// any length, stress and time of the tables below combine. A pond's masses
// take the declared mass unit: t with m and kPa (a tonne per cubic metre
// weighs 9.81 kPa/m), kg with m and Pa, lb with ft and psf (62.4 lb/ft3).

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
  Mass,           // a pond's dry mass: [units] mass, that of water_density times a volume
  Density,        // a pond's dry density: mass per volume
  Dimensionless,  // void ratio, solid content, GS, exponents
  MassRate,       // a pond's dry mass placed per unit time (after the others: their values stay)
};

// The words each unit may be declared as, in the order docs/case-file.md
// lists them.
SLUROX_CPP_API std::vector<std::string_view> length_units();
SLUROX_CPP_API std::vector<std::string_view> stress_units();
SLUROX_CPP_API std::vector<std::string_view> time_units();
SLUROX_CPP_API std::vector<std::string_view> mass_units();

// The unit of a quantity in the case's units: "m", "kPa/m", "m/day", "-" for
// a dimensionless one; in consistent units the words "length unit", "stress
// unit", "length unit/time unit", so that no output passes for one in metres;
// a mass "mass unit" unless [units] declares one ("t", a density "t/m3").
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

// The density of water in the declared mass and length units (1 in t/m3,
// 1000 in kg/m3, 62.4 in lb/ft3); 0 when the case declares no mass unit.
SLUROX_CPP_API double water_density_of(const Units& units);

}  // namespace slurox::inline v1
