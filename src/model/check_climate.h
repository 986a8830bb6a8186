#pragma once
// The check of a pond's climate (check_case calls it): a [climate] needs the
// basin of a [pond] and the adaptive scheme; its factor and decant depth are
// >= 0; its series has 2 or more rows, no gap (an empty field), times that
// rise strictly, no negative rainfall or evaporation, a first row of zeros
// when it gives totals, and it covers the run from its start to its end.

#include <vector>

#include "slurox/case.hpp"

namespace slurox::case_file {

void check_climate(const Case& c, std::vector<CaseProblem>& problems);

}  // namespace slurox::case_file
