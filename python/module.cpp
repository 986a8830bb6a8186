// The extension module slurox._slurox: the C++ core as the package's modules
// use it. The package's own modules (python/slurox/*.py) give the interface.

#include <pybind11/pybind11.h>

#include "case_binding.h"
#include "folder_binding.h"
#include "result_binding.h"
#include "run_binding.h"
#include "sweep_binding.h"
#include "slurox/capacities.h"

PYBIND11_MODULE(_slurox, m) {
  m.doc() = "The C++ core of slurox; use the package slurox.";
  slurox::python::bind_case(m);
  slurox::python::bind_result(m);
  slurox::python::bind_run(m);
  slurox::python::bind_folder(m);
  slurox::python::bind_sweep(m);
  // The most output times a case holds (and filling stages).
  m.attr("table_capacity") = slurox::kTableCapacity;
}
