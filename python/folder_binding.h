#pragma once
// The folders the package writes into, made ready the library's way
// (platform/folder_files.h) and held by its lock (slurox/folder_lock.hpp),
// for the package's writers of their own (the calibration's files).

#include <pybind11/pybind11.h>

namespace slurox::python {

void bind_folder(pybind11::module_& m);

}  // namespace slurox::python
