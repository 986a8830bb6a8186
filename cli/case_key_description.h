#pragma once
// A case by its own keys, for `slurox check`: section by section as its case
// file holds them, each number with its unit from the table of case keys.

#include <iosfwd>

#include "slurox/case.hpp"

namespace slurox::cli {

void write_case_keys(std::ostream& out, const Case& c);

}  // namespace slurox::cli
