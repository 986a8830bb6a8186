#pragma once
// A Python dictionary of a case's sections and keys (what tomllib gives of a
// case file) as the text of a case file, so that the case reader judges it
// and names its keys as it does in a file.

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "slurox/case.hpp"

namespace slurox::python {

// The dictionary as TOML text: tables become sections, lists arrays (a list
// of tables an array of tables), None leaves its key out, numpy numbers and
// arrays are taken as Python ones. A value no case file can hold (a key that
// is not a text, an integer beyond 64 bits, an object of another type) is a
// problem with its key; the text is then of no use.
std::string toml_text_of(const pybind11::dict& sections, std::vector<CaseProblem>& problems);

}  // namespace slurox::python
