/*
 * Runs many cases on the library's threads for Python, and hands over the statistics on their
 * series and the plans of sweep files. A sweep writes what each case gives into C++ vectors at the
 * case's own index, and Python objects are made of them only after the threads are done and the
 * interpreter's lock is back. While cases run the lock is released, and the callbacks that touch
 * Python take it for a moment. The series go out as dictionaries, which the ensemble functions
 * take back as input. Single cases can be run too, with the same starting options as a sweep.
 */
#include "sweep_binding.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "sweep/case_record.h"
#include "sweep/sweep_file.h"

namespace py = pybind11;

namespace slurox::python {

namespace {

// std::visit picks the overload for the alternative a summary value holds, so an integer stays an
// int in Python and a missing value becomes None.
struct PythonValue {
  py::object operator()(std::monostate) const { return py::none(); }
  py::object operator()(const std::string& text) const { return py::str(text); }
  py::object operator()(std::int64_t n) const { return py::int_(n); }
  py::object operator()(double x) const { return py::float_(x); }
};

// The words go out in summary_fields beside the names. The last return is reached only by a value
// that is none of the three kinds.
const char* kind_word(SummaryField::Kind kind) {
  switch (kind) {
    case SummaryField::Kind::Text: return "text";
    case SummaryField::Kind::Integer: return "integer";
    case SummaryField::Kind::Number: return "number";
  }
  return "text";
}

// A case's series as Python has them: each a numpy array, by its name.
py::dict series_dict(const CaseSeries& s) {
  // Given a pointer and no owner, py::array_t copies the numbers, so the series may go once the
  // dictionary is made.
  py::dict d;
  d["time"] = py::array_t<double>(static_cast<py::ssize_t>(s.time.size()), s.time.data());
  for (std::size_t which = 0; which < kSeriesNames.size(); ++which) {
    const std::vector<double>& values = series_of(s, which);
    d[py::str(std::string(kSeriesNames[which]))] =
        py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
  }
  d["at_rest"] = s.at_rest;
  // The profiles, when kept: (time, depth) arrays.
  if (!s.void_ratio_profiles.empty()) {
    // The void ratio profiles decide for all of them: without these, no profile key is set.
    for (std::size_t which = 0; which < kProfileNames.size(); ++which) {
      const std::vector<double>& values = profiles_of(s, which);
      py::array_t<double> array(
          {static_cast<py::ssize_t>(s.time.size()), static_cast<py::ssize_t>(kProfilePoints)});
      // The array is laid out row by row, so the values must come time by time, all depths of the
      // first time before the second. With 4 depths, the value of time 1 and depth 2 is number 1 *
      // 4 + 2 = 6, counted from 0. The copy does not check the length: values must hold exactly
      // times * kProfilePoints numbers.
      std::copy(values.begin(), values.end(), array.mutable_data());
      d[py::str(std::string(kProfileNames[which]))] = std::move(array);
    }
  }
  return d;
}

// Runs the cases on `workers` threads; returns, in the order of the cases,
// each row and, with keep_results, each run's Result (None for a case whose
// run never returned one). `on_row(index, status)` is called with the lock
// held as each row is handed; Ctrl-C, or `cancel` raised, ends the runs under
// way at their next step and begins no other, and the signal is raised once
// the sweep has returned.
py::tuple sweep_cases_in_threads(const std::vector<Case>& cases, unsigned workers,
                                 bool error_estimate, bool keep_results, py::object on_row,
                                 py::object cancel_flag, bool keep_series, bool keep_profiles) {
  RunOptions options = sweep_run_options();
  options.error_estimate = error_estimate;
  // Sized before any thread starts, and never grown after: a run writes only the entry of its own
  // index, so the threads need no mutex between them. Without keep_results the vector is empty and
  // must not be indexed.
  std::vector<std::optional<Result>> results(keep_results ? cases.size() : 0);
  std::vector<CaseSeries> series(keep_series ? cases.size() : 0);
  SweepCases sweep_list;
  sweep_list.count = cases.size();
  // Runs without the interpreter's lock, so nothing in it may touch a Python object.
  sweep_list.run = [&](std::size_t index, Observer* observer) {
    RunOptions own = options;
    own.observer = observer;
    try {
      Result result = run(cases[index], own);
      // The row and the series are read from the result before it is moved away below; the order
      // of these lines matters.
      SweepRow row = summary_row(result);
      if (keep_series) series[index] = case_series(result, keep_profiles);
      if (keep_results) results[index] = std::move(result);
      return row;
    } catch (const CaseError& error) {
      // A refused case becomes a row like the others instead of ending the sweep. Of several
      // problems only the first is told; its entry in `results` stays empty and comes out as None.
      return refused_row(error.problems().empty() ? error.what() : error.problems().front().text);
    }
  };

  // Atomic because it may be read and raised on different threads; relaxed order is enough, as no
  // other data is handed over by it.
  std::atomic<bool> stop{false};
  std::unique_ptr<py::error_already_set> interrupted;
  std::vector<SweepRow> rows(cases.size());
  SweepSettings settings;
  settings.threads = workers;
  settings.stop = [&stop] { return stop.load(std::memory_order_relaxed); };
  settings.row_done = [&](std::size_t index, const SweepRow& row) {
    // Stored before the callback is looked at, so the rows are complete without one too.
    rows[index] = row;
    if (on_row.is_none()) return;
    py::gil_scoped_acquire lock;
    on_row(index, row.status);
  };
  // A few times a second the calling thread looks for a signal and for the
  // caller's flag.
  settings.progress = [&](std::size_t, std::size_t) {
    py::gil_scoped_acquire lock;
    // A handler that raises leaves its exception set in the interpreter; error_already_set takes
    // it from there, to be thrown once the threads have ended. After that signals are looked for
    // no more, so the first exception is kept.
    if (!interrupted && PyErr_CheckSignals() != 0) {
      interrupted = std::make_unique<py::error_already_set>();
    }
    // The flag is asked by its method's name, so any object with an is_set() that gives a bool
    // will do, such as a threading.Event as well as CancelFlag.
    if (interrupted || (!cancel_flag.is_none() && cancel_flag.attr("is_set")().cast<bool>())) {
      stop.store(true, std::memory_order_relaxed);
    }
  };
  {
    // Without this a callback on another thread would wait for the lock that this thread keeps
    // while it sits in sweep(), and neither would go on.
    py::gil_scoped_release unlocked;
    sweep(sweep_list, settings);
  }
  // Thrown with the lock held again. The rows gathered so far are dropped; only those told through
  // on_row have reached the caller.
  if (interrupted) throw std::move(*interrupted);
  py::list row_list;
  py::list result_list;
  // The lists follow the order of the cases, whatever order they finished in. A case that was
  // handed no row keeps a default one, so the places still agree.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    row_list.append(row_dict(rows[i]));
    if (keep_results) {
      result_list.append(results[i] ? py::cast(std::move(*results[i])) : py::none());
    }
  }
  py::list series_list;
  // A refused case has an empty series here: a dictionary with arrays of length 0, not None.
  for (const CaseSeries& one : series) series_list.append(series_dict(one));
  return py::make_tuple(row_list, keep_results ? py::object(result_list) : py::none(),
                        keep_series ? py::object(series_list) : py::none());
}

// The way back from series_dict, so the keys must be the ones it writes; a missing one raises
// KeyError. Profiles in the dictionary are not read. None gives an empty series.
CaseSeries series_from(const py::handle& item) {
  CaseSeries s;
  if (item.is_none()) return s;
  const py::dict d = item.cast<py::dict>();
  s.time = d["time"].cast<std::vector<double>>();
  s.height = d["height"].cast<std::vector<double>>();
  s.settlement = d["settlement"].cast<std::vector<double>>();
  s.top_outflow = d["top_outflow"].cast<std::vector<double>>();
  s.bottom_outflow = d["bottom_outflow"].cast<std::vector<double>>();
  s.base_excess_pore_pressure = d["base_excess_pore_pressure"].cast<std::vector<double>>();
  s.at_rest = d["at_rest"].cast<bool>();
  return s;
}

// None is kept as an empty series and not skipped, so entry i still belongs to case i of the other
// lists.
std::vector<CaseSeries> series_list_from(const py::list& list) {
  std::vector<CaseSeries> cases;
  for (const py::handle item : list) cases.push_back(series_from(item));
  return cases;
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
  d["profiles"] = plan.profiles;
  return d;
}

}  // namespace

// Kept out of the unnamed namespace because the summary of a single Result is made with it too,
// which gives both the same keys.
py::dict row_dict(const SweepRow& row) {
  py::dict d;
  for (const SummaryField& field : summary_fields()) {
    d[py::str(std::string(field.name))] = std::visit(PythonValue{}, field.value(row));
  }
  return d;
}

void bind_sweep(py::module_& m) {
  // Built once at import, from the same list that row_dict goes through, so names and order agree
  // with the rows.
  py::list fields;
  for (const SummaryField& field : summary_fields()) {
    fields.append(py::make_tuple(std::string(field.name), kind_word(field.kind)));
  }
  m.attr("summary_fields") = py::tuple(fields);
  m.def("sweep", &sweep_cases_in_threads, py::arg("cases"), py::arg("workers"),
        py::arg("error_estimate") = false, py::arg("keep_results") = false,
        py::arg("on_row") = py::none(), py::arg("cancel") = py::none(),
        py::arg("keep_series") = false, py::arg("keep_profiles") = false,
        "Runs the cases on the library's threads; (rows, results or None, series or None).");
  m.attr("series_names") = [] {
    py::list names;
    for (const std::string_view name : kSeriesNames) names.append(std::string(name));
    return py::tuple(names);
  }();
  m.def(
      "ensemble_bands",
      [](const py::list& series, const std::vector<double>& percentiles) {
        py::list rows;
        for (const Band& b : ensemble_bands(series_list_from(series), percentiles)) {
          rows.append(py::make_tuple(b.series, b.time, b.cases, b.values));
        }
        return rows;
      },
      py::arg("series"), py::arg("percentiles"),
      "The bands of the cases' series: (series, time, cases, [value per percentile]).");
  m.def(
      "ensemble_sensitivity",
      [](const std::vector<std::string>& names, const std::vector<std::vector<double>>& inputs,
         const std::vector<double>& final_heights, const py::list& series) {
        py::list rows;
        for (const Sensitivity& s :
             ensemble_sensitivity(names, inputs, final_heights, series_list_from(series))) {
          // The time is optional, and None in Python marks a sensitivity that has none.
          const py::object time = s.time ? py::object(py::float_(*s.time)) : py::none();
          rows.append(py::make_tuple(s.output, time, s.input, s.cases, s.rank_correlation,
                                     s.regression));
        }
        return rows;
      },
      py::arg("names"), py::arg("inputs"), py::arg("final_heights"), py::arg("series"),
      "The sensitivities: (output, time or None, input, cases, rank correlation, regression).");
  m.def(
      "run_series",
      [](const Case& c, bool error_estimate, bool profiles) {
        RunOptions options = sweep_run_options();
        options.error_estimate = error_estimate;
        SweepRow row;
        CaseSeries series;
        {
          // Row and series are C++ values declared outside this block, because their dictionaries
          // may be made only when the lock is back.
          py::gil_scoped_release unlocked;
          row = run_sweep_case(c, options, nullptr, &series, nullptr, profiles);
        }
        return py::make_tuple(row_dict(row), series_dict(series));
      },
      py::arg("case"), py::arg("error_estimate") = false, py::arg("profiles") = false,
      "One case of an ensemble: its row and its series.");
  m.def(
      "run_record",
      [](const std::string& text, bool series, bool profiles) {
        // Holds to the end of the function: the result is made without the lock, and pybind11
        // turns it into a Python object after the lock is taken again.
        py::gil_scoped_release unlocked;
        return sweeping::run_case_record(text, series, profiles);
      },
      py::arg("text"), py::arg("series") = false, py::arg("profiles") = false,
      "What a worker of the program's cluster sweep runs: a case as the text of its case "
      "file, its row (and series) back as one line of text.");
  m.attr("profile_depths") = profile_depths();
  m.attr("profile_names") = [] {
    py::list names;
    for (const std::string_view name : kProfileNames) names.append(std::string(name));
    return py::tuple(names);
  }();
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
