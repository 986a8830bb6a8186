#include "cli/sweep_units.h"

#include <array>
#include <utility>

#include "slurox/ensemble.hpp"
#include "slurox/sweep.hpp"

namespace slurox::cli {

namespace {

constexpr Quantity L = Quantity::Length;
constexpr Quantity S = Quantity::Stress;
constexpr Quantity T = Quantity::Time;
constexpr Quantity V = Quantity::Velocity;
constexpr Quantity N = Quantity::Dimensionless;

// What a key of the case file is, by its section and its name, as the
// tables of docs/case-file.md give it. A key missing here (a word, an
// integer such as elements or max_steps, a tolerance) is dimensionless.
struct KeyQuantity {
  std::string_view section;
  std::string_view name;
  Quantity quantity;
};

// clang-format off
constexpr std::array<KeyQuantity, 42> kKeys{{
  {"material", "Z1", S}, {"material", "C", V}, {"material", "GW", Quantity::UnitWeight},
  {"layer", "H0", L},
  {"boundaries", "surcharge", S}, {"boundaries", "evaporation_rate", V},
  {"boundaries", "bottom_head", L}, {"boundaries", "bottom_velocity", V},
  {"time", "start", T}, {"time", "max_step", T}, {"time", "output", T},
  {"time", "every", T}, {"time", "until", T},
  {"filling", "begin", T}, {"filling", "end", T}, {"filling", "at", T},
  {"filling", "rate", V}, {"filling", "height", L},
  {"loads", "at", T}, {"loads", "begin", T}, {"loads", "end", T}, {"loads", "surcharge", S},
  {"deposit", "height", L},
  {"pond", "crest", L}, {"pond", "period", T}, {"pond", "water_density", Quantity::Density},
  {"water", "unit_weight", Quantity::UnitWeight},
  // A material of [materials.NAME] and the constants of its laws.
  {"materials", "preconsolidation", S}, {"materials", "Z", S},
  {"materials", "stress_ref", S}, {"materials", "stress", S},
  {"materials", "C", V}, {"materials", "k_ref", V}, {"materials", "k", V},
  // The crust's constants other than b (below) are void ratios or pure numbers.
  {"crust", "A2", N}, {"crust", "B2", N}, {"crust", "a", N}, {"crust", "c", N},
  {"crust", "d", N}, {"crust", "ETA", N}, {"crust", "CV", N},
  {"numerics", "atol", N},
}};
// clang-format on

// The first part of a dotted key without its index: "filling" of
// "filling[2].rate" or "filling.2.rate".
std::string_view section_of(std::string_view key) {
  return key.substr(0, key.find_first_of(".["));
}

std::string_view name_of(std::string_view key) {
  const std::size_t dot = key.find_last_of('.');
  return dot == std::string_view::npos ? key : key.substr(dot + 1);
}

}  // namespace

std::string key_unit(const Units& units, std::string_view key) {
  const std::string_view section = section_of(key);
  const std::string_view name = name_of(key);
  // The stress factor of the cracking function multiplies a stress.
  if (section == "crust" && name == "b") return "1/" + unit_of(units, S);
  for (const KeyQuantity& k : kKeys) {
    if (k.section == section && k.name == name) return unit_of(units, k.quantity);
  }
  return unit_of(units, N);
}

std::string units_line(const std::vector<std::string>& columns) {
  std::string line = "# units:";
  char between = ' ';
  for (const std::string& unit : columns) {
    line += between;
    line += unit;
    between = ',';
  }
  return line + '\n';
}

std::string sweep_units_line(const Units& units, const std::vector<std::string>& keys) {
  std::vector<std::string> columns{unit_of(units, N)};
  for (const std::string& key : keys) columns.push_back(key_unit(units, key));
  for (const SummaryField& field : summary_fields()) {
    if (field.in_sweep_table) columns.push_back(unit_of(units, field.quantity));
  }
  return units_line(columns);
}

std::string bands_units_lines(const Units& units, std::size_t percentiles) {
  std::vector<std::string> columns{unit_of(units, N), unit_of(units, T), unit_of(units, N)};
  for (std::size_t p = 0; p < percentiles; ++p) columns.emplace_back("series unit");
  // The series in the order of kSeriesNames: four lengths (the height, the
  // settlement and the two outflows as heights of water), then a stress.
  constexpr std::array<Quantity, kSeriesNames.size()> kSeriesQuantities{L, L, L, L, S};
  std::string series = "# series units:";
  char between = ' ';
  for (std::size_t s = 0; s < kSeriesNames.size(); ++s) {
    series += between;
    series += std::string(kSeriesNames[s]) + ' ' + unit_of(units, kSeriesQuantities[s]);
    between = ',';
  }
  return units_line(columns) + series + '\n';
}

std::string sensitivity_units_line(const Units& units) {
  const std::string none = unit_of(units, N);
  return units_line({none, unit_of(units, T), none, none, none, none});
}

}  // namespace slurox::cli
