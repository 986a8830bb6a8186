// The warnings of a case: values that pass the check and are still more
// likely a mistake than meant.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "slurox/case.hpp"
#include "slurox/units.hpp"

namespace slurox::inline v1 {
namespace {

// A pore water may be a brine or carry fines; beyond a tenth either way the
// figure is more likely the unit weight of another system of units.
constexpr double kPlausibleFraction = 0.1;
// A profile copied from a listing carries its four significant digits: a
// void ratio within a thousandth above E0 is E0 rounded, not a looser column.
constexpr double kListedRounding = 1e-3;

std::string three_digits(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

void unit_weight_of_water(const Case& c, std::vector<std::string>& warnings) {
  const double water = water_unit_weight(c.units);
  // A case of several materials gives the water's unit weight once, in
  // [water]; its [material] is not read, so its GW says nothing.
  const bool several = c.has_materials();
  if (several && !c.water_unit_weight) return;
  const double gw = several ? *c.water_unit_weight : c.material.GW;
  if (water > 0.0 && std::isfinite(gw) && std::abs(gw - water) > kPlausibleFraction * water) {
    warnings.push_back(std::string(several ? "[water] unit_weight = " : "[material] GW = ") +
                       number_text(gw) +
                       " is not the unit weight of water in " +
                       unit_of(c.units, Quantity::UnitWeight) + ", about " + three_digits(water) +
                       (several ? ": check it" : ": check GW") + std::string(" against the declared [units]"));
  }
}

// As GW, a pond's water_density against the declared length and mass: 1 in
// t/m3, 62.4 in lb/ft3; a brine's few percent more is no mistake.
void density_of_water(const Case& c, std::vector<std::string>& warnings) {
  const double water = water_density_of(c.units);
  if (!c.pond || water <= 0.0) return;
  const double given = c.pond->water_density;
  if (std::isfinite(given) && std::abs(given - water) > kPlausibleFraction * water) {
    warnings.push_back("[pond] water_density = " + number_text(given) +
                       " is not the density of water in " + unit_of(c.units, Quantity::Density) +
                       ", about " + three_digits(water) +
                       ": check water_density against the declared [units]");
  }
}

// The loosest point of the profile above E0 (beyond its rounding): named
// once, with the number of the others.
void looser_than_the_law(const Case& c, std::vector<std::string>& warnings) {
  const Material& m = c.material;
  const double E0 = m.A1 * std::pow(m.Z1, m.B1);
  if (!c.continued() || !std::isfinite(E0)) return;
  const double loosest_allowed = E0 * (1.0 + kListedRounding);
  std::size_t above = 0;
  std::size_t loosest = 0;
  for (std::size_t i = 0; i < c.profile.size(); ++i) {
    if (!(c.profile[i].void_ratio > loosest_allowed)) continue;
    if (above == 0 || c.profile[i].void_ratio > c.profile[loosest].void_ratio) loosest = i;
    ++above;
  }
  if (above == 0) return;
  const std::string others = above > 1 ? " (and " + std::to_string(above - 1) + " other point" +
                                             (above > 2 ? "s" : "") + " above it)"
                                       : "";
  warnings.push_back("[continuation] profile, pair " + std::to_string(loosest + 1) +
                     ": void ratio " + number_text(c.profile[loosest].void_ratio) +
                     " is above E0 = A1 Z1^B1 = " + number_text(E0) +
                     ", the law's void ratio at zero effective stress" + others +
                     ": the column is looser than its compression law allows");
}

}  // namespace

std::vector<std::string> case_warnings(const Case& c) {
  std::vector<std::string> warnings;
  unit_weight_of_water(c, warnings);
  density_of_water(c, warnings);
  looser_than_the_law(c, warnings);
  return warnings;
}

}  // namespace slurox::inline v1
