#include "run_binding.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "platform/folder_files.h"
#include "run/run_folder.h"
#include "slurox/folder_lock.hpp"
#include "slurox/run_options.hpp"

namespace py = pybind11;

namespace slurox::python {

namespace {

// A flag another thread raises to end runs early (a sweep that is
// interrupted): read by the running thread at every step, without the lock.
class CancelFlag {
 public:
  void set() { raised_.store(true, std::memory_order_relaxed); }
  bool is_set() const { return raised_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> raised_{false};
};

// Told of every step in the running thread, which holds no lock: a few times
// a second it takes the lock to look for a signal (Ctrl-C ends the run) and
// to give the progress callback the time, the height and the steps. An
// exception of either ends the run and is raised once it has returned.
class PythonObserver final : public Observer {
 public:
  PythonObserver(py::object progress, const CancelFlag* cancel, double interval)
      : progress_(std::move(progress)), cancel_(cancel),
        interval_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(interval))) {}

  Decision on_step(const HistoryRow& step) override {
    if (cancel_ && cancel_->is_set()) return Decision::Cancel;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return Decision::Continue;
    next_ = now + interval_;
    py::gil_scoped_acquire lock;
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!progress_.is_none()) progress_(step.time, step.height, step.step);
    } catch (py::error_already_set& error) {
      error_ = std::make_unique<py::error_already_set>(std::move(error));
      return Decision::Cancel;
    }
    return Decision::Continue;
  }

  // Raises what ended the run, with the lock held.
  void raise_if_failed() {
    if (error_) {
      py::error_already_set error = std::move(*error_);
      error_.reset();
      throw error;
    }
  }

 private:
  py::object progress_;
  const CancelFlag* cancel_;
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point next_{};  // the first step is told at once
  std::unique_ptr<py::error_already_set> error_;
};

// What a run from Python writes into its folder: the system's files and
// console.log, made ready the library's way (platform/folder_files.h).
constexpr platform::FolderWriter kPythonRun{
    "the run", "an earlier run",
    "give replace=True to replace it, or choose another directory"};

std::vector<std::string_view> python_run_files() {
  std::vector<std::string_view> names(run_control::kSystemFiles.begin(),
                                      run_control::kSystemFiles.end());
  names.emplace_back("console.log");
  return names;
}

Result run_case(const Case& c, std::optional<std::filesystem::path> directory,
                py::object progress, const CancelFlag* cancel, double interval, bool replace,
                bool error_estimate) {
  PythonObserver observer(std::move(progress), cancel, interval);
  RunOptions options;
  options.observer = &observer;
  options.error_estimate = error_estimate;
  // Held from before console.log is opened to the end of the run, released
  // however the call ends.
  std::optional<FolderLock> lock;
  // The console records go to console.log beside the files, as the program
  // writes them (CR LF line ends, byte for byte).
  std::ofstream console;
  if (directory) {
    const std::vector<std::string_view> names = python_run_files();
    std::string problem = platform::folder_problem(*directory, names, replace, kPythonRun);
    if (problem.empty()) {
      lock.emplace(*directory, replace);
      problem = lock->held() ? platform::clear_folder(*directory, names, replace, kPythonRun)
                             : lock->problem();
    }
    if (!problem.empty()) return run_control::folder_refusal(std::move(problem));
    options.directory = *directory;
    options.lock = &*lock;
    options.replace = replace;
    console.open(*directory / "console.log", std::ios::binary | std::ios::trunc);
    if (console) options.console = &console;
  }
  std::optional<Result> result;
  {
    py::gil_scoped_release unlocked;
    result = run(c, options);
  }
  observer.raise_if_failed();
  return std::move(*result);
}

}  // namespace

void bind_run(py::module_& m) {
  py::class_<CancelFlag>(m, "CancelFlag", "Ends the runs that watch it at their next step.")
      .def(py::init<>())
      .def("set", &CancelFlag::set)
      .def("is_set", &CancelFlag::is_set);

  m.def("run", &run_case, py::arg("case"), py::arg("directory") = std::nullopt,
        py::arg("progress") = py::none(), py::arg("cancel") = nullptr,
        py::arg("interval") = 0.25, py::arg("replace") = false,
        py::arg("error_estimate") = true,
        "Runs a case without the interpreter's lock; the system's files and console.log go "
        "to `directory` (which must exist) when one is given, holding its lock, and replace "
        "those of an earlier run there only with `replace` (else the run is refused, status "
        "2). `progress(time, height, steps)` is called from the running thread a few times a "
        "second at most. `error_estimate`: whether an adaptive run estimates the error of its "
        "heights when the case's [numerics] error_estimate does not say.");
}

}  // namespace slurox::python
