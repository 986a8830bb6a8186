#pragma once
// A pond's periods.csv read back, every digit kept: the run's Result::periods.

#include <filesystem>
#include <vector>

#include "slurox/result.hpp"

namespace slurox::report {

// The columns of the volumes besides the expelled water (supernatant_volume,
// supernatant_depth, bleed, rain, evaporation, decant) are read where the
// table has them, 0 where it has not; an empty storage_left is none. Throws
// std::runtime_error naming the file when it is missing or malformed.
std::vector<PeriodRow> read_periods(const std::filesystem::path& file);

}  // namespace slurox::report
