#pragma once
// Numbers in the program's own texts (messages, CSV tables): the shortest
// text that reads back as the same double, as the case's problems show them.

#include "model/number_text.h"

namespace slurox::cli {

using case_file::number_text;

}  // namespace slurox::cli
