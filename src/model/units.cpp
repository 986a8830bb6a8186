// The unit tables of a case and the units of its outputs.

#include "slurox/units.hpp"

#include <cmath>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace slurox::inline v1 {
namespace {

// A unit and its size in those of the metre and the kilopascal, for the unit
// weight of water a declared pair of units expects.
struct UnitSize {
  std::string_view word;
  double size;
};

// International foot; a pound-force per square foot is 47.880259 Pa.
constexpr UnitSize kLengths[] = {{"m", 1.0}, {"cm", 0.01}, {"mm", 0.001}, {"ft", 0.3048}};
constexpr UnitSize kStresses[] = {
    {"kPa", 1.0}, {"Pa", 0.001}, {"MPa", 1000.0}, {"psf", 0.047880259}, {"psi", 6.894757293}};
constexpr std::string_view kTimes[] = {"s", "min", "h", "day", "week", "year"};
// A mass unit and its size in kilograms, for the density of water a declared
// pair of length and mass expects. An avoirdupois pound.
constexpr UnitSize kMasses[] = {{"t", 1000.0}, {"kg", 1.0}, {"g", 0.001}, {"lb", 0.45359237}};

// Fresh water at ordinary temperatures, in kPa per metre and in kilograms
// per cubic metre.
constexpr double kWaterKpaPerMetre = 9.81;
constexpr double kWaterKgPerCubicMetre = 1000.0;

const UnitSize* find(std::string_view word, const UnitSize* begin, const UnitSize* end) {
  for (const UnitSize* u = begin; u != end; ++u) {
    if (u->word == word) return u;
  }
  return nullptr;
}

template <class Table>
std::vector<std::string_view> words(const Table& table) {
  std::vector<std::string_view> out;
  for (const auto& entry : table) {
    if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, UnitSize>) {
      out.push_back(entry.word);
    } else {
      out.push_back(entry);
    }
  }
  return out;
}

std::string word_or(const std::string& declared, bool consistent, const char* generic) {
  return consistent ? std::string(generic) : declared;
}

std::string mass_word(const Units& units) {
  return units.declared() && !units.mass.empty() ? units.mass : std::string("mass unit");
}

}  // namespace

std::vector<std::string_view> length_units() { return words(kLengths); }
std::vector<std::string_view> stress_units() { return words(kStresses); }
std::vector<std::string_view> time_units() { return words(kTimes); }
std::vector<std::string_view> mass_units() { return words(kMasses); }

std::string unit_of(const Units& units, Quantity quantity) {
  const bool consistent = !units.declared();
  const std::string length = word_or(units.length, consistent, "length unit");
  const std::string stress = word_or(units.stress, consistent, "stress unit");
  const std::string time = word_or(units.time, consistent, "time unit");
  switch (quantity) {
    case Quantity::Length: return length;
    case Quantity::Stress: return stress;
    case Quantity::Time: return time;
    case Quantity::Velocity: return length + "/" + time;
    case Quantity::UnitWeight: return stress + "/" + length;
    // The mass unit is that of [pond] water_density times a volume: named
    // as such unless [units] declares it.
    case Quantity::Volume: return consistent ? length + "^3" : length + "3";
    case Quantity::Mass: return mass_word(units);
    case Quantity::Density:
      return mass_word(units) + "/" + (consistent ? length + "^3" : length + "3");
    case Quantity::MassRate: return mass_word(units) + "/" + time;
    case Quantity::Dimensionless: break;
  }
  return "-";
}

std::string with_unit(std::string_view name, const Units& units, Quantity quantity) {
  return std::string(name) + " (" + unit_of(units, quantity) + ")";
}

std::string units_text(const Units& units) {
  if (!units.declared()) {
    return "consistent units (none declared): lengths in the unit of H0, stresses in that of GW "
           "times a length, times in that of the output times";
  }
  const std::string masses =
      units.mass.empty() ? std::string() : ", a pond's masses in " + units.mass;
  return units.length + ", " + units.stress + ", " + units.time + masses + " (conductivity in " +
         unit_of(units, Quantity::Velocity) + ", unit weight in " +
         unit_of(units, Quantity::UnitWeight) + ")";
}

double water_unit_weight(const Units& units) {
  const UnitSize* length = find(units.length, std::begin(kLengths), std::end(kLengths));
  const UnitSize* stress = find(units.stress, std::begin(kStresses), std::end(kStresses));
  if (!length || !stress) return 0.0;
  return kWaterKpaPerMetre * length->size / stress->size;
}

double water_density_of(const Units& units) {
  const UnitSize* length = find(units.length, std::begin(kLengths), std::end(kLengths));
  const UnitSize* mass = find(units.mass, std::begin(kMasses), std::end(kMasses));
  if (!length || !mass) return 0.0;
  return kWaterKgPerCubicMetre * length->size * length->size * length->size / mass->size;
}

}  // namespace slurox::inline v1
