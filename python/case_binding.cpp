/*
 * Exposes the core's Case to Python along with the functions that read one from a path, a text or
 * a dictionary. A dictionary is first turned into TOML text and then goes through parse_case like
 * any other text, so the same reader checks it. Conversion or reading problems leave as a C++
 * CaseError, which the translator that bind_case registers turns into the exception class of
 * slurox.errors. The remaining bindings answer questions about a Case already read, or list the
 * keys a case file may hold.
 */
#include "case_binding.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "dict_toml.h"
#include "model/key_table.h"
#include "report/placed_height.h"
#include "slurox/case.hpp"
#include "slurox/report.hpp"
#include "slurox/units.hpp"

namespace py = pybind11;

namespace slurox::python {

namespace {

// The name the problems of a case from a dictionary would carry as their
// file; they lose it, and their line and column, which are those of a text
// the user never saw.
constexpr const char* kDictName = "<dict>";

CaseError unplaced(const CaseError& error) {
  std::vector<CaseProblem> problems = error.problems();
  for (CaseProblem& p : problems) {
    std::string place = p.file;
    if (p.line > 0) place += ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
    place += ": ";
    if (p.text.compare(0, place.size(), place) == 0) p.text.erase(0, place.size());
    p.file.clear();
    p.line = 0;
    p.column = 0;
  }
  return CaseError(std::move(problems));
}

// Conversion problems are thrown before any parsing: the values they concern were left out of the
// text, so the reader would judge an incomplete case. The caller therefore gets the problems of
// one stage or the other, never both together.
Case case_from_dict(const py::dict& sections, const std::filesystem::path& base_folder) {
  std::vector<CaseProblem> problems;
  const std::string text = toml_text_of(sections, problems);
  if (!problems.empty()) throw CaseError(std::move(problems));
  try {
    return parse_case(text, kDictName, base_folder);
  } catch (const CaseError& error) {
    throw unplaced(error);
  }
}

// The arguments are positional, so their order must stay that of the constructor of CaseProblem in
// slurox.errors.
py::object problem_object(const CaseProblem& p) {
  const py::object type = py::module_::import("slurox.errors").attr("CaseProblem");
  return type(p.file, p.line, p.column, p.key, p.value, p.message, p.text);
}

// slurox::CaseError becomes slurox.CaseError, with every problem.
void translate_case_error(std::exception_ptr error) {
  // Only CaseError is caught. Any other exception leaves this function again, which is how
  // pybind11 knows to pass it to the next translator.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const CaseError& e) {
    py::list problems;
    for (const CaseProblem& p : e.problems()) problems.append(problem_object(p));
    const py::object type = py::module_::import("slurox.errors").attr("CaseError");
    const py::object instance = type(problems);
    // Python takes its own reference to the instance, so the local handles may be released on
    // return.
    PyErr_SetObject(type.ptr(), instance.ptr());
  }
}

// Matches the word exactly, case included, and raises ValueError for any other. Volume, Mass,
// Density and MassRate have no word here; adding one means changing the table, the message below
// and the docstring of "unit".
std::string unit_named(const Case& c, const std::string& quantity) {
  static const std::pair<const char*, Quantity> kNames[] = {
      {"length", Quantity::Length},         {"stress", Quantity::Stress},
      {"time", Quantity::Time},             {"velocity", Quantity::Velocity},
      {"unit_weight", Quantity::UnitWeight}, {"dimensionless", Quantity::Dimensionless}};
  for (const auto& [name, q] : kNames) {
    if (quantity == name) return unit_of(c.units, q);
  }
  throw py::value_error("no quantity " + quantity + ": one of length, stress, time, velocity, "
                        "unit_weight, dimensionless");
}

double last_output_time(const Case& c) {
  const std::vector<double> times = output_times(c.times);
  // Without output times the start time stands in, since back() on an empty vector is undefined.
  return times.empty() ? c.times.start : times.back();
}

}  // namespace

void bind_case(py::module_& m) {
  py::register_exception_translator(translate_case_error);

  // No constructor is bound, so Python obtains instances only from the reading functions below.
  py::class_<Case>(m, "CaseData",
                   "A checked case, as the C++ core holds it (slurox.Case wraps it).")
      .def("toml", &case_toml, "The canonical text of the case file.")
      .def("__eq__", [](const Case& a, const Case& b) { return a == b; })
      .def_property_readonly("continued", &Case::continued)
      .def_property_readonly("staged", &Case::is_staged)
      .def_property_readonly("desiccation", &Case::has_desiccation)
      .def_property_readonly("continued_from",
                             [](const Case& c) -> py::object {
                               if (c.continued_from.empty()) return py::none();
                               return py::cast(c.continued_from);
                             })
      .def_property_readonly("start_time", [](const Case& c) { return c.times.start; })
      .def_property_readonly("last_output_time", &last_output_time)
      .def_property_readonly("log_time_axis", &log_time_axis_suits)
      .def("unit", &unit_named, py::arg("quantity"),
           "The unit of a quantity in the case's units: \"length\", \"stress\", \"time\", "
           "\"velocity\", \"unit_weight\" or \"dimensionless\".")
      .def(
          "placed_corners",
          [](const Case& c, double until) {
            std::vector<std::pair<double, double>> corners;
            for (const report::PlacedCorner& k : report::placed_corners(c, until)) {
              corners.emplace_back(k.time, k.height);
            }
            return corners;
          },
          py::arg("until"),
          "The (time, height) corners of the height the filling schedule places, from the start "
          "to `until`: linear between corners, two at the time of a layer placed at once.");

  m.def(
      "case_keys",
      [] {
        py::list keys;
        for (const case_file::CaseKey& key : case_file::case_keys()) {
          py::dict entry;
          entry["section"] = std::string(key.section);
          entry["name"] = std::string(key.name);
          // Any place other than Section and ArrayEntry is reported as "material", so a new
          // KeyPlace would need its own branch here.
          entry["place"] = key.place == case_file::KeyPlace::Section      ? "section"
                           : key.place == case_file::KeyPlace::ArrayEntry ? "array"
                                                                          : "material";
          const std::string quantity(case_file::quantity_word(key.quantity));
          // A key measured per unit of its quantity gets the prefix "1/" before the quantity's
          // word.
          entry["quantity"] = key.per_quantity ? "1/" + quantity : quantity;
          entry["range"] = key.allowed;
          entry["doc"] = std::string(key.doc);
          keys.append(entry);
        }
        return keys;
      },
      "The keys of a case file, one dictionary a key: its section (the law for a constant of "
      "a material's law), name, place (\"section\", \"array\" for an entry of an array of "
      "tables, \"material\"), quantity, range and doc.");
  m.def("read_case", &read_case, py::arg("path"),
        "Reads a TOML case file; raises CaseError with every problem of it.");
  m.def(
      "parse_case",
      [](const std::string& text, const std::string& name,
         const std::filesystem::path& base_folder) { return parse_case(text, name, base_folder); },
      py::arg("text"), py::arg("name"), py::arg("base_folder") = std::filesystem::path(),
      "Reads the text of a case file; `name` opens the text of every problem.");
  m.def("case_from_dict", &case_from_dict, py::arg("sections"),
        py::arg("base_folder") = std::filesystem::path(),
        "Reads a case from a dictionary of its sections and keys.");
}

}  // namespace slurox::python
