#pragma once
// The case in Python: reading it from a file, a text or a dictionary, its
// canonical text, and the problems of a case as slurox.CaseError.

#include <pybind11/pybind11.h>

namespace slurox::python {

void bind_case(pybind11::module_& m);

}  // namespace slurox::python
