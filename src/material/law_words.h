#pragma once
// A material's laws in words with their constants: one text for the check's
// description and for the report, so that both say the same. The caller
// chooses how a number is written (every digit, or a figure to read).

#include <string>

#include "slurox/case.hpp"

namespace slurox::material {

using NumberWords = std::string (*)(double);

std::string compressibility_words(const CompressibilityLaw& law, NumberWords number);
std::string permeability_words(const PermeabilityLaw& law, NumberWords number);

}  // namespace slurox::material
