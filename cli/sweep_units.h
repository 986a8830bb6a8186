#pragma once
// The units lines of a sweep's tables (sweep.csv, bands.csv, sensitivity.csv),
// in the base case's units: "# units: " then one unit per column, "-" for a
// number without one, as the tables of a run carry them. Readers skip the
// lines that begin with '#'.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "slurox/units.hpp"

namespace slurox::cli {

// The unit of a varied key ("material.C", "filling[2].rate") in units: what
// the key is as the case file describes it; "-" for a dimensionless key, a
// word or an integer.
std::string key_unit(const Units& units, std::string_view key);

// "# units: a,b,c\n".
std::string units_line(const std::vector<std::string>& columns);

// sweep.csv: case, the varied keys, then the summary fields of its table.
std::string sweep_units_line(const Units& units, const std::vector<std::string>& keys);

// bands.csv: series, time, cases, then `percentiles` columns in the unit of
// each row's series; since that differs between rows, a second comment line
// names the unit of each series ("# series units: height m, ...").
std::string bands_units_lines(const Units& units, std::size_t percentiles);

// sensitivity.csv: output, time (of the settlement), input, cases and two
// dimensionless coefficients.
std::string sensitivity_units_line(const Units& units);

}  // namespace slurox::cli
