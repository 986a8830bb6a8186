#pragma once
// The library's sweep in Python: the cases run on the library's threads
// without the interpreter's lock, one row per case as a dictionary of the
// summary's fields (slurox/sweep.hpp), the names of which the package takes
// from here too.

#include <pybind11/pybind11.h>

#include "slurox/sweep.hpp"

namespace slurox::python {

// A row as Python has it: each summary field by its name, None for none.
pybind11::dict row_dict(const SweepRow& row);

void bind_sweep(pybind11::module_& m);

}  // namespace slurox::python
