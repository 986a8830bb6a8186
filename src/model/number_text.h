#pragma once
// Numbers in the texts of a case's problems and description.

#include "base/number_text.h"

namespace slurox::case_file {

using slurox::number_text;

}  // namespace slurox::case_file
