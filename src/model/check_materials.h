#pragma once
// The check of the materials and the deposit of a case (check_case calls
// it): each material's laws in range and their tables monotone, every name a
// layer or a stage gives defined, the initial state of every layer one its
// law can hold, and what the legacy scheme cannot express refused with it.

#include <optional>
#include <string>
#include <vector>

#include "slurox/case.hpp"

namespace slurox::case_file {

void check_materials(const Case& c, std::vector<CaseProblem>& problems);

// Why the legacy scheme cannot run a case, if it cannot: several materials,
// a named material, a stage that places another void ratio.
std::optional<std::string> legacy_material_refusal(const Case& c);

}  // namespace slurox::case_file
