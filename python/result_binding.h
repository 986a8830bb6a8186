#pragma once
// The Result of a run in Python: its summary as a dictionary with the members
// of summary.json, its tables as columns of numpy arrays (the package makes
// pandas tables of them), the final column.

#include <pybind11/pybind11.h>

namespace slurox::python {

void bind_result(pybind11::module_& m);

}  // namespace slurox::python
