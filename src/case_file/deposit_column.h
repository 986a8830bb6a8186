#pragma once
// The column a run of a deposit ends with, cell by cell, in its folder's
// column.csv, and read back when a deposit is continued from that folder:
//
//   # units: -,m,-,kPa
//   material,solids,void_ratio,largest_stress
//   clay,0.008,1.7213468213071021,43.925641104283262
//
// one row a cell from the base up, numbers in the shortest text that reads
// back as the same double. The listed column of "input" (every tenth face)
// would blur the void ratio's jump at an interface and move the stresses of
// the join (a base stress of 8.02 read back as 7.92); the cells themselves
// carry the run on as it was, with the largest stress each has carried.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "slurox/case.hpp"

namespace slurox::case_file {

inline constexpr std::string_view kDepositColumnFile = "column.csv";

// The largest column.csv read: 20000 cells take under 2 MiB.
inline constexpr std::uintmax_t kMaxDepositColumnBytes = 8u * 1024u * 1024u;

void write_deposit_column(std::ostream& out, const std::vector<DepositCell>& cells,
                          const Units& units);

// Parses the text of a column.csv; `name` opens every message. Throws
// std::runtime_error naming the line when a row is not a material and three
// finite numbers, or when the text holds no cell.
std::vector<DepositCell> parse_deposit_column(std::string_view text, std::string_view name);

// Reads the file and parses it; throws std::runtime_error naming the file
// when it cannot be read.
std::vector<DepositCell> read_deposit_column(const std::filesystem::path& file);

}  // namespace slurox::case_file
