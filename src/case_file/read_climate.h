#pragma once
// The climate over a pond: the section [climate] and the series file it
// names, a CSV of the rainfall and the potential evaporation:
//
//   # units: day,m/day,m/day
//   time,rainfall,evaporation
//   0,0.002,0.004
//   30,0.003,0.0035
//
// The reader judges the form of the file (its header, numbers or empty
// fields); check_case judges the rows (their order, their gaps, their signs
// and their reach over the run).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "case_file/case_keys.h"
#include "slurox/case.hpp"

namespace slurox::case_file {

// The largest climate series read: daily rows of a century take under 4 MiB.
inline constexpr std::uintmax_t kMaxClimateSeriesBytes = 16u * 1024u * 1024u;

// Parses the text of a series; `name` opens every message. An empty field is
// a gap and reads as NaN. Throws std::runtime_error naming the line for a
// header other than time,rainfall,evaporation, a field that is not a number
// or a row of another count of fields.
std::vector<ClimateRow> parse_climate_series(std::string_view text, std::string_view name);

// Reads the file and parses it; throws std::runtime_error naming the file
// when it cannot be read.
std::vector<ClimateRow> read_climate_series(const std::filesystem::path& file);

// [climate] series as "rate" | "total" evaporation_factor decant_depth; the
// series' path is relative to `base`, the case file's folder.
void read_climate(Section s, const std::filesystem::path& base, std::optional<Climate>& climate);

}  // namespace slurox::case_file
