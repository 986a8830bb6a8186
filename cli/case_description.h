#pragma once
// The case as the run will see it, for `slurox check`: the scheme that will
// run it, then its values.

#include <iosfwd>

#include "slurox/case.hpp"

namespace slurox::cli {

void write_case_description(std::ostream& out, const Case& run_case);

}  // namespace slurox::cli
