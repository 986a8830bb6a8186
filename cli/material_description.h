#pragma once
// The materials and the deposit of a case, for `slurox check`: each
// material's laws, its void ratio at zero stress and the conductivity there,
// each layer's height, solids and initial state.

#include <iosfwd>

#include "slurox/case.hpp"

namespace slurox::cli {

void write_material_description(std::ostream& out, const Case& c);

}  // namespace slurox::cli
