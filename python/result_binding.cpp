/*
 * Turns the Result of a run into Python objects: dictionaries for the summary and the rewritten
 * codes, and for each table a dictionary of equally long numpy columns. The C++ side holds rows of
 * structs, so the helpers size the arrays first, fill them row by row and then put them into the
 * dictionary under their names. A number that is absent in C++ becomes NaN, which keeps its column
 * one of doubles. The arrays own their memory, so they outlive the Result they were filled from.
 * Nothing is cached: reading a property or calling a method builds its objects anew.
 */
#include "result_binding.h"

#include "slurox/report.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "slurox/result.hpp"
#include "sweep_binding.h"

namespace py = pybind11;

namespace slurox::python {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The summary's fields as every summary names them (slurox/sweep.hpp).
py::dict summary_of(const Result& r) { return row_dict(summary_row(r)); }

// Copies the values into a new array. T is named at the calls because it cannot be deduced when a
// vector is passed where a span is expected.
template <typename T>
py::array_t<T> array_of(std::span<const T> values) {
  py::array_t<T> a(static_cast<py::ssize_t>(values.size()));
  T* out = a.mutable_data();
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = values[i];
  return a;
}

// The profiles one after the other, with the time of each on its rows; a
// column a profile does not list (the pore pressures of the steady state and
// of the desiccation path) is NaN on its rows.
py::dict profile_columns(const std::vector<const Profile*>& profiles) {
  // Rows are counted first because the arrays are made at their final length. Profiles of 3 and 2
  // nodes give 5 rows.
  std::size_t rows = 0;
  for (const Profile* p : profiles) rows += p->node.size();
  const auto n = static_cast<py::ssize_t>(rows);
  py::array_t<double> time(n);
  py::array_t<std::int32_t> node(n);
  py::array_t<double> columns[6] = {py::array_t<double>(n), py::array_t<double>(n),
                                    py::array_t<double>(n), py::array_t<double>(n),
                                    py::array_t<double>(n), py::array_t<double>(n)};
  // The raw pointers stay good because no array is resized while they are in use.
  double* t = time.mutable_data();
  std::int32_t* label = node.mutable_data();
  double* out[6];
  for (int k = 0; k < 6; ++k) out[k] = columns[k].mutable_data();
  // Runs on from profile to profile while i starts again at 0: after a profile of 3 nodes, node
  // entry 0 of the next one lands in row 3.
  std::size_t row = 0;
  for (const Profile* p : profiles) {
    // The order here must be that of `names` below: listed[k] fills out[k], which is handed over
    // as names[k]. Exchanging two entries in one place only would put numbers under the wrong
    // heading without any error.
    const std::vector<double>* listed[6] = {&p->elevation,      &p->void_ratio,
                                            &p->solid_content,  &p->effective_stress,
                                            &p->pore_pressure,  &p->excess_pore_pressure};
    for (std::size_t i = 0; i < p->node.size(); ++i, ++row) {
      t[row] = p->time;
      label[row] = p->node[i];
      for (int k = 0; k < 6; ++k) {
        // Decided row by row against the node list: an empty list gives NaN on all rows of the
        // profile, one of 2 values beside 3 nodes gives NaN on the third row only. Values beyond
        // the last node are left out.
        out[k][row] = i < listed[k]->size() ? (*listed[k])[i] : kNaN;
      }
    }
  }
  // The estimate of the height's error, the same on every row of a profile.
  py::array_t<double> height_error(n);
  double* error = height_error.mutable_data();
  // Second pass over the same profiles in the same order, so the rows meet those filled above.
  row = 0;
  for (const Profile* p : profiles) {
    for (std::size_t i = 0; i < p->node.size(); ++i, ++row) {
      error[row] = p->height_error ? *p->height_error : kNaN;
    }
  }
  py::dict d;
  d["time"] = time;
  d["node"] = node;
  const char* names[6] = {"elevation",        "void_ratio",    "solid_content",
                          "effective_stress", "pore_pressure", "excess_pore_pressure"};
  for (int k = 0; k < 6; ++k) d[names[k]] = columns[k];
  d["height_error"] = height_error;
  return d;
}

// One row per HistoryRow, in their order. An empty history still gives every column, each of
// length 0, so a table made of it keeps its headings.
py::dict history_columns(const std::vector<HistoryRow>& history) {
  const auto n = static_cast<py::ssize_t>(history.size());
  py::array_t<double> time(n), height(n), top(n), bottom(n), step_length(n), base_excess(n),
      balance(n), evaporated(n);
  py::array_t<std::int32_t> step(n), iterations(n);
  for (py::ssize_t i = 0; i < n; ++i) {
    const HistoryRow& h = history[static_cast<std::size_t>(i)];
    time.mutable_at(i) = h.time;
    height.mutable_at(i) = h.height;
    top.mutable_at(i) = h.top_outflow;
    bottom.mutable_at(i) = h.bottom_outflow;
    step.mutable_at(i) = h.step;
    iterations.mutable_at(i) = h.iterations;
    step_length.mutable_at(i) = h.time_step;
    // The one optional number of a history row; the others are copied as they are.
    base_excess.mutable_at(i) = h.base_excess_pore_pressure.value_or(kNaN);
    balance.mutable_at(i) = h.water_balance_error;
    evaporated.mutable_at(i) = h.evaporated;
  }
  py::dict d;
  d["time"] = time;
  d["height"] = height;
  d["top_outflow"] = top;
  d["bottom_outflow"] = bottom;
  d["step"] = step;
  d["iterations"] = iterations;
  d["time_step"] = step_length;
  d["base_excess_pore_pressure"] = base_excess;
  d["water_balance_error"] = balance;
  d["evaporated"] = evaporated;
  return d;
}

// A pond's periods; storage_left is NaN without a crest.
py::dict periods_columns(const std::vector<PeriodRow>& periods) {
  // Built like the history: the arrays have one entry per period, and no periods give columns of
  // length 0.
  const auto n = static_cast<py::ssize_t>(periods.size());
  py::array_t<double> time(n), surface(n), mass(n), density(n), storage(n), top(n), base(n),
      supernatant(n), depth(n), bleed(n), rain(n), evaporation(n), decant(n);
  for (py::ssize_t i = 0; i < n; ++i) {
    const PeriodRow& p = periods[static_cast<std::size_t>(i)];
    time.mutable_at(i) = p.time;
    surface.mutable_at(i) = p.surface;
    mass.mutable_at(i) = p.dry_mass;
    density.mutable_at(i) = p.dry_density;
    storage.mutable_at(i) = p.storage_left.value_or(kNaN);
    top.mutable_at(i) = p.expelled_top;
    base.mutable_at(i) = p.expelled_base;
    supernatant.mutable_at(i) = p.supernatant_volume;
    depth.mutable_at(i) = p.supernatant_depth;
    bleed.mutable_at(i) = p.bleed;
    rain.mutable_at(i) = p.rain;
    evaporation.mutable_at(i) = p.evaporation;
    decant.mutable_at(i) = p.decant;
  }
  // The keys are what Python code looks columns up by; some differ from the C++ names, such as
  // `supernatant`, which goes out as supernatant_volume.
  py::dict d;
  d["time"] = time;
  d["surface"] = surface;
  d["dry_mass"] = mass;
  d["dry_density"] = density;
  d["storage_left"] = storage;
  d["expelled_top"] = top;
  d["expelled_base"] = base;
  d["supernatant_volume"] = supernatant;
  d["supernatant_depth"] = depth;
  d["bleed"] = bleed;
  d["rain"] = rain;
  d["evaporation"] = evaporation;
  d["decant"] = decant;
  return d;
}

}  // namespace

void bind_result(py::module_& m) {
  m.def(
      "report_html",
      [](const Case& c, const Result& r, const std::string& case_text, const std::string& title) {
        return report_html(c, r, case_text, title);
      },
      py::arg("case"), py::arg("result"), py::arg("case_text") = "", py::arg("title") = "",
      "The report page of a run of the case (slurox/report.hpp).");
  // No constructor is bound, so Python cannot make one itself; it gets them from run() or from a
  // sweep that keeps its results.
  py::class_<Result>(m, "ResultData", "The Result of a run, as the C++ core gives it.")
      .def_property_readonly("summary", &summary_of)
      .def_property_readonly("message", [](const Result& r) { return r.message; })
      .def("profile_columns",
           [](const Result& r) {
             // Only pointers into r.outputs are gathered. They are used up before the call
             // returns, while the Result is still there.
             std::vector<const Profile*> profiles;
             for (const Profile& p : r.outputs) profiles.push_back(&p);
             return profile_columns(profiles);
           })
      .def("steady_state_columns",
           [](const Result& r) -> py::object {
             // None, not an empty table, tells that the run has no steady state. Otherwise it is a
             // list of one profile and gets the same columns as the outputs.
             if (!r.steady_state) return py::none();
             return profile_columns({&*r.steady_state});
           })
      .def("history_columns", [](const Result& r) { return history_columns(r.history); })
      .def("periods_columns", [](const Result& r) { return periods_columns(r.periods); })
      .def_property_readonly("final_elevation",
                             [](const Result& r) {
                               return array_of<double>(r.final_column.elevation);
                             })
      .def_property_readonly("final_void_ratio",
                             [](const Result& r) {
                               return array_of<double>(r.final_column.void_ratio);
                             })
      .def_property_readonly("rewritten", [](const Result& r) {
        // A new dictionary at each reading: changing it in Python leaves the Result as it was.
        py::dict d;
        d["top_code"] = r.rewritten.top_code;
        d["bottom_code"] = r.rewritten.bottom_code;
        d["desiccation_code"] = r.rewritten.desiccation_code;
        d["H0"] = r.rewritten.H0;
        d["output_times_reached"] = r.rewritten.output_times_reached;
        return d;
      });
}

}  // namespace slurox::python
