#include "dict_toml.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <cstdint>
#include <sstream>
#include <string>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <toml++/toml.h>

namespace py = pybind11;

namespace slurox::python {

namespace {

constexpr std::string_view kOrder[] = {"material", "layer",  "boundaries", "time",
                                       "filling",  "loads",  "paths",      "crust",
                                       "numerics", "continuation", "pond"};

// The deepest nesting of tables and arrays a dictionary may hold, the whole
// counted: a case nests four deep (the whole, a section, its profile, a pair;
// or the whole, the [[filling]] array, a stage), so that a deeper one is no
// case, and its depth is bounded before the conversion, which recurses, can
// exhaust the stack.
constexpr std::size_t kMaxDepth = 16;

class Converter {
 public:
  // Only a reference is kept, so the caller's vector must outlive the converter.
  explicit Converter(std::vector<CaseProblem>& problems) : problems_(problems) {}

  toml::table table(const py::dict& d, const std::string& key) {
    const Nesting nesting(*this, d);
    toml::table t;
    for (auto [name, value] : d) {
      if (!py::isinstance<py::str>(name)) {
        problem(key, "a key of a case is a text, and " + py::repr(name).cast<std::string>() +
                         " is not");
        continue;
      }
      const std::string name_text = name.cast<std::string>();
      if (value.is_none()) continue;
      const std::string inner = key.empty() ? name_text : key + "." + name_text;
      if (auto node = convert(py::reinterpret_borrow<py::object>(value), inner)) {
        std::visit([&](auto&& n) { t.insert(name_text, std::move(n)); }, std::move(*node));
      }
    }
    return t;
  }

 private:
  // The dictionaries and lists from the root down to the one converted: a
  // value among them holds itself, which would be converted without end.
  class Nesting {
   public:
    Nesting(Converter& converter, const py::handle& container) : path_(converter.path_) {
      path_.push_back(container.ptr());
    }
    ~Nesting() { path_.pop_back(); }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    std::vector<PyObject*>& path_;
  };

  // A problem when `value`, a dictionary or a list, cannot be entered.
  bool enterable(const py::handle& value, const std::string& key) {
    if (std::find(path_.begin(), path_.end(), value.ptr()) != path_.end()) {
      problem(key, "holds itself (a list or table within itself): a case is a tree of values");
      return false;
    }
    if (path_.size() >= kMaxDepth) {
      problem(key, "nests lists or tables more than " + std::to_string(kMaxDepth) +
                       " deep: no key of a case holds such a value");
      return false;
    }
    return true;
  }

  std::optional<toml::array> as_array(const py::handle& value, const std::string& key) {
    const Nesting nesting(*this, value);
    toml::array array;
    std::size_t i = 0;
    for (const py::handle item : value) {
      ++i;
      const std::string inner = key + "[" + std::to_string(i) + "]";
      if (item.is_none()) {
        problem(inner, "None cannot stand in an array of a case");
        continue;
      }
      auto node = convert(py::reinterpret_borrow<py::object>(item), inner);
      if (!node) continue;
      std::visit([&](auto&& n) { array.push_back(std::move(n)); }, std::move(*node));
    }
    return array;
  }

  // A node of the TOML tree; none after a problem.
  using Node = std::variant<toml::table, toml::array, bool, std::int64_t, double, std::string>;

  std::optional<Node> convert(py::object value, const std::string& key) {
    // numpy arrays and numbers: as the lists and numbers they hold.
    if (py::hasattr(value, "tolist") && !py::isinstance<py::str>(value)) {
      value = value.attr("tolist")();
    }
    const bool container = py::isinstance<py::dict>(value) || py::isinstance<py::list>(value) ||
                           py::isinstance<py::tuple>(value);
    if (container && !enterable(value, key)) return std::nullopt;
    if (py::isinstance<py::dict>(value)) return Node(table(value.cast<py::dict>(), key));
    if (py::isinstance<py::bool_>(value)) return Node(value.cast<bool>());
    if (py::isinstance<py::str>(value)) return Node(value.cast<std::string>());
    if (py::isinstance<py::float_>(value)) return Node(value.cast<double>());
    if (py::isinstance<py::int_>(value)) {
      int overflow = 0;
      const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
      if (overflow != 0) {
        problem(key, py::repr(value).cast<std::string>() +
                         " is beyond 64 bits: no key of a case takes it");
        return std::nullopt;
      }
      return Node(static_cast<std::int64_t>(n));
    }
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
      if (auto array = as_array(value, key)) return Node(std::move(*array));
      return std::nullopt;
    }
    problem(key, "a value of the type " +
                     py::str(value.get_type().attr("__name__")).cast<std::string>() +
                     " cannot stand in a case: give numbers, texts, lists or tables");
    return std::nullopt;
  }

  // Only the first dot splits the key: "time.output[3]" is labelled "[time] output[3]", "a.b.c"
  // becomes "[a] b.c", and a key without a dot stands as it is.
  void problem(const std::string& key, const std::string& message) {
    CaseProblem p;
    p.key = key;
    p.message = message;
    // As the reader labels a key: "[material] C".
    const std::size_t dot = key.find('.');
    p.text = key.empty()                  ? message
             : dot == std::string::npos ? key + ": " + message
                                          : "[" + key.substr(0, dot) + "] " + key.substr(dot + 1) +
                                                ": " + message;
    problems_.push_back(std::move(p));
  }

  std::vector<CaseProblem>& problems_;
  std::vector<PyObject*> path_;
};

}  // namespace

std::string toml_text_of(const py::dict& sections, std::vector<CaseProblem>& problems) {
  toml::table root = Converter(problems).table(sections, "");
  // The values that are no sections come first, where they belong to none;
  // then the sections in the order of a case file, so that the problems come
  // in that order too.
  const auto is_section = [](const toml::node& node) {
    const toml::array* array = node.as_array();
    // An empty array counts as a loose value: it prints as a plain key, not as a table header.
    return node.is_table() || (array && !array->empty() && array->is_array_of_tables());
  };
  toml::table loose;
  std::vector<std::string> others;
  for (auto&& [key, node] : root) {
    if (!is_section(node)) {
      loose.insert(key, node);
    } else if (std::find(std::begin(kOrder), std::end(kOrder), key.str()) == std::end(kOrder)) {
      others.emplace_back(key.str());
    }
  }
  std::ostringstream text;
  text << loose << "\n";
  // Each section is printed from a table of its own because toml++ keeps keys sorted, and printing
  // the root whole would put "boundaries" before "material". A listed name that is absent, or that
  // holds a loose value already printed, is skipped.
  const auto write = [&](std::string_view name) {
    const toml::node* node = root.get(name);
    if (!node || !is_section(*node)) return;
    toml::table one;
    one.insert(name, *node);
    text << one << "\n";
  };
  for (std::string_view name : kOrder) write(name);
  for (const std::string& name : others) write(name);
  return text.str();
}

}  // namespace slurox::python
