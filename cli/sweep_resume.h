#pragma once
// The rows an earlier run of a sweep left in its sweep.csv, for --resume:
// the complete rows that are, in order from case 0, the cases of this sweep
// file (each row's case and varied values those the file makes), after a
// header that is this sweep's, under the units line of this sweep (or none,
// in a table written before sweep.csv carried its units). A row cut short (the sweep was killed while
// writing it) ends them.

#include <cstddef>
#include <string>
#include <string_view>

#include "sweep/sweep_file.h"

namespace slurox::cli {

struct KeptRows {
  std::size_t rows = 0;    // cases 0 to rows - 1 are done
  std::size_t length = 0;  // the characters of the units line, the header and those rows
  bool has_units_line = false;
  std::string problem;     // why the table is not one of this sweep; empty when it is
};

KeptRows kept_rows(std::string_view table, const sweeping::SweepPlan& plan);

}  // namespace slurox::cli
