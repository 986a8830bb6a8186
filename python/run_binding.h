#pragma once
// Running a case from Python: the run goes on without the interpreter's lock,
// so that other threads run Python, or other cases, meanwhile.

#include <pybind11/pybind11.h>

namespace slurox::python {

void bind_run(pybind11::module_& m);

}  // namespace slurox::python
