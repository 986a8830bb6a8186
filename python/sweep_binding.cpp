#include "sweep_binding.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "sweep/sweep_file.h"

namespace py = pybind11;

namespace slurox::python {

namespace {

struct PythonValue {
  py::object operator()(std::monostate) const { return py::none(); }
  py::object operator()(const std::string& text) const { return py::str(text); }
  py::object operator()(std::int64_t n) const { return py::int_(n); }
  py::object operator()(double x) const { return py::float_(x); }
};

const char* kind_word(SummaryField::Kind kind) {
  switch (kind) {
    case SummaryField::Kind::Text: return "text";
    case SummaryField::Kind::Integer: return "integer";
    case SummaryField::Kind::Number: return "number";
  }
  return "text";
}

// Runs the cases on `workers` threads; returns, in the order of the cases,
// each row and, with keep_results, each run's Result (None for a case whose
// run never returned one). `on_row(index, status)` is called with the lock
// held as each row is handed; Ctrl-C, or `cancel` raised, ends the runs under
// way at their next step and begins no other, and the signal is raised once
// the sweep has returned.
py::tuple sweep_cases_in_threads(const std::vector<Case>& cases, unsigned workers,
                                 bool error_estimate, bool keep_results, py::object on_row,
                                 py::object cancel_flag) {
  RunOptions options = sweep_run_options();
  options.error_estimate = error_estimate;
  std::vector<std::optional<Result>> results(keep_results ? cases.size() : 0);
  SweepCases sweep_list;
  sweep_list.count = cases.size();
  sweep_list.run = [&](std::size_t index, Observer* observer) {
    RunOptions own = options;
    own.observer = observer;
    try {
      Result result = run(cases[index], own);
      SweepRow row = summary_row(result);
      if (keep_results) results[index] = std::move(result);
      return row;
    } catch (const CaseError& error) {
      return refused_row(error.problems().empty() ? error.what() : error.problems().front().text);
    }
  };

  std::atomic<bool> stop{false};
  std::unique_ptr<py::error_already_set> interrupted;
  std::vector<SweepRow> rows(cases.size());
  SweepSettings settings;
  settings.threads = workers;
  settings.stop = [&stop] { return stop.load(std::memory_order_relaxed); };
  settings.row_done = [&](std::size_t index, const SweepRow& row) {
    rows[index] = row;
    if (on_row.is_none()) return;
    py::gil_scoped_acquire lock;
    on_row(index, row.status);
  };
  // A few times a second the calling thread looks for a signal and for the
  // caller's flag.
  settings.progress = [&](std::size_t, std::size_t) {
    py::gil_scoped_acquire lock;
    if (!interrupted && PyErr_CheckSignals() != 0) {
      interrupted = std::make_unique<py::error_already_set>();
    }
    if (interrupted || (!cancel_flag.is_none() && cancel_flag.attr("is_set")().cast<bool>())) {
      stop.store(true, std::memory_order_relaxed);
    }
  };
  {
    py::gil_scoped_release unlocked;
    sweep(sweep_list, settings);
  }
  if (interrupted) throw std::move(*interrupted);
  py::list row_list;
  py::list result_list;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    row_list.append(row_dict(rows[i]));
    if (keep_results) {
      result_list.append(results[i] ? py::cast(std::move(*results[i])) : py::none());
    }
  }
  return py::make_tuple(row_list, keep_results ? py::object(result_list) : py::none());
}

py::object value_object(const CaseValue& value) {
  return std::visit([](const auto& v) -> py::object { return py::cast(v); }, value);
}

// A sweep file's plan as the package takes it: the base case, the varied
// keys, each case's values, the bands' percentiles.
py::dict plan_dict(const sweeping::SweepPlan& plan) {
  py::dict d;
  d["base"] = py::cast(plan.base);
  py::list keys;
  for (const sweeping::SweepKey& key : plan.keys) keys.append(key.key);
  d["keys"] = keys;
  py::list values;
  for (std::size_t i = 0; i < plan.case_count(); ++i) {
    py::list row;
    for (const CaseValue& value : plan.values_of(i)) row.append(value_object(value));
    values.append(row);
  }
  d["values"] = values;
  d["bands"] = plan.bands;
  d["samples"] = plan.samples;
  return d;
}

}  // namespace

py::dict row_dict(const SweepRow& row) {
  py::dict d;
  for (const SummaryField& field : summary_fields()) {
    d[py::str(std::string(field.name))] = std::visit(PythonValue{}, field.value(row));
  }
  return d;
}

void bind_sweep(py::module_& m) {
  py::list fields;
  for (const SummaryField& field : summary_fields()) {
    fields.append(py::make_tuple(std::string(field.name), kind_word(field.kind)));
  }
  m.attr("summary_fields") = py::tuple(fields);
  m.def("sweep", &sweep_cases_in_threads, py::arg("cases"), py::arg("workers"),
        py::arg("error_estimate") = false, py::arg("keep_results") = false,
        py::arg("on_row") = py::none(), py::arg("cancel") = py::none(),
        "Runs the cases on the library's threads; (rows, results or None).");
  m.def(
      "read_sweep",
      [](const std::filesystem::path& path) { return plan_dict(sweeping::read_sweep(path)); },
      py::arg("path"), "Reads a sweep file; raises CaseError with every problem of it.");
  m.def(
      "parse_sweep",
      [](const std::string& text, const std::string& name, const std::filesystem::path& folder) {
        return plan_dict(sweeping::parse_sweep(text, name, folder));
      },
      py::arg("text"), py::arg("name"), py::arg("folder") = std::filesystem::path(),
      "Reads the text of a sweep file, its base case's path taken relative to `folder`.");
  m.def(
      "run_row",
      [](const Case& c, bool error_estimate) {
        RunOptions options = sweep_run_options();
        options.error_estimate = error_estimate;
        SweepRow row;
        {
          py::gil_scoped_release unlocked;
          row = run_sweep_case(c, options);
        }
        return row_dict(row);
      },
      py::arg("case"), py::arg("error_estimate") = false,
      "One case of a sweep: its row, as the threads of a sweep give it.");
}

}  // namespace slurox::python
