#pragma once
// A deposit of named materials that is one soil of the power laws, in one
// layer placed at its zero-stress void ratio, with stages that place the
// same soil at it: the case of one material it is the same column as. The
// scheme runs such a deposit as that case, to the same digits.

#include <optional>
#include <string>

#include "slurox/case.hpp"

namespace slurox::adaptive {

// The case of one material of c, or nothing with the reason when the deposit
// is not one such soil.
std::optional<Case> as_one_material(const Case& c, std::string& reason);

}  // namespace slurox::adaptive
