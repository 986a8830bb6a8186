#include "cli/sweep_units.h"

#include <array>
#include <utility>

#include "model/key_table.h"
#include "slurox/ensemble.hpp"
#include "slurox/sweep.hpp"

namespace slurox::cli {

namespace {

constexpr Quantity L = Quantity::Length;
constexpr Quantity S = Quantity::Stress;
constexpr Quantity T = Quantity::Time;
constexpr Quantity N = Quantity::Dimensionless;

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
  // A key of a material is a key of [materials.NAME] or of one of its laws.
  if (section == "materials") {
    for (std::string_view table : {"materials", "compressibility", "permeability"}) {
      if (const case_file::CaseKey* k = case_file::find_case_key(table, name)) {
        return case_file::key_unit(units, *k);
      }
    }
  }
  // A key the table lacks is refused by the run of the sweep; it has no unit.
  if (const case_file::CaseKey* k = case_file::find_case_key(section, name)) {
    return case_file::key_unit(units, *k);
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
