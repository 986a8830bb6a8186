/*
 * Gives Python the folder checks and the folder lock that a run of the core uses, so that other
 * writers can take a folder over by the same rules. Both functions go through check(), which
 * differs only in whether it clears, and answer with a text that is empty when nothing is in the
 * way. Neither takes the lock: a caller who wants the folder kept from check to last write holds a
 * FolderLock around them, as run_case does (check, lock, clear, write).
 */
#include "folder_binding.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "platform/folder_files.h"
#include "slurox/folder_lock.hpp"

namespace py = pybind11;

namespace slurox::python {

namespace {

// A lock that can be let go before the object goes: a `with` block ends it.
class HeldFolder {
 public:
  HeldFolder(const std::filesystem::path& folder, bool replace)
      : lock_(std::make_unique<FolderLock>(folder, replace)), problem_(lock_->problem()) {
    // A lock that was not got is dropped at once, so held() need only test the pointer. The reason
    // stays readable, since problem_ is a string of its own.
    if (!lock_->held()) lock_.reset();
  }
  bool held() const { return lock_ != nullptr; }
  const std::string& problem() const { return problem_; }
  // May be called twice: resetting an empty pointer does nothing, so a release() inside a `with`
  // block does not disturb __exit__.
  void release() { lock_.reset(); }

 private:
  // Must stay declared before problem_: members are initialised in this order, and problem_ is
  // read through lock_.
  std::unique_ptr<FolderLock> lock_;
  std::string problem_;
};

std::string check(const std::filesystem::path& folder, const std::vector<std::string>& names,
                  bool replace, const std::string& writer, const std::string& earlier,
                  const std::string& to_replace, bool clear) {
  const std::vector<std::string_view> views = platform::name_views(names);
  const platform::FolderWriter who{writer, earlier, to_replace};
  return clear ? platform::clear_folder(folder, views, replace, who)
               : platform::folder_problem(folder, views, replace, who);
}

}  // namespace

void bind_folder(py::module_& m) {
  // Entering a `with` block does not raise when the lock was not got, so the caller has to look at
  // `held`.
  py::class_<HeldFolder>(m, "FolderLock",
                         "The lock of a folder (which must exist), taken without waiting: "
                         "`held` says whether it was, `problem` why not.")
      .def(py::init<const std::filesystem::path&, bool>(), py::arg("folder"),
           py::arg("replace") = false)
      .def_property_readonly("held", &HeldFolder::held)
      .def_property_readonly("problem", &HeldFolder::problem)
      .def("release", &HeldFolder::release)
      .def("__enter__", [](HeldFolder& self) -> HeldFolder& { return self; })
      .def("__exit__", [](HeldFolder& self, const py::args&) { self.release(); });

  m.def(
      "folder_problem",
      [](const std::filesystem::path& folder, const std::vector<std::string>& names, bool replace,
         const std::string& writer, const std::string& earlier, const std::string& to_replace) {
        return check(folder, names, replace, writer, earlier, to_replace, false);
      },
      py::arg("folder"), py::arg("names"), py::arg("replace"), py::arg("writer"),
      py::arg("earlier"), py::arg("to_replace"),
      "What keeps `names` from being written afresh in `folder` (a folder in the place of "
      "one, or without `replace` an earlier file or symbolic link of one); \"\" when nothing "
      "does. Nothing is touched.");
  m.def(
      "clear_folder",
      [](const std::filesystem::path& folder, const std::vector<std::string>& names, bool replace,
         const std::string& writer, const std::string& earlier, const std::string& to_replace) {
        return check(folder, names, replace, writer, earlier, to_replace, true);
      },
      py::arg("folder"), py::arg("names"), py::arg("replace"), py::arg("writer"),
      py::arg("earlier"), py::arg("to_replace"),
      "folder_problem, then with `replace` the earlier files removed: a symbolic link "
      "itself, never what it points to. Returns \"\" or the problem.");
}

}  // namespace slurox::python
