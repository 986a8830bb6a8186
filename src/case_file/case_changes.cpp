// A case with changes: the table of its base case file with some keys set,
// read again by the reader of case files.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/case_problems.h"
#include "case_file/case_table.h"
#include "model/key_table.h"
#include "model/number_text.h"
#include "slurox/case.hpp"

namespace slurox::inline v1 {

namespace {

using namespace case_file;

// One step of a key: a name, then the places (from 1) of entries of arrays.
struct KeyStep {
  std::string name;
  std::vector<std::size_t> entries;
};

// The place (from 1) a name of digits gives, or 0 when it is not one.
std::size_t entry_of(std::string_view digits) {
  std::size_t entry = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), entry);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
  return entry;
}

// "filling[2].rate" is {filling [2]} {rate}, and so is "filling.2.rate" (a
// name of digits after a dot is the place of an entry, as the dotted names
// of sweeps give it); nullopt for a malformed key.
std::optional<std::vector<KeyStep>> key_steps(std::string_view key) {
  std::vector<KeyStep> steps;
  std::size_t i = 0;
  for (;;) {
    KeyStep step;
    while (i < key.size() && key[i] != '.' && key[i] != '[' && key[i] != ']') step.name += key[i++];
    if (step.name.empty()) return std::nullopt;
    if (!steps.empty() && step.name.find_first_not_of("0123456789") == std::string::npos) {
      const std::size_t entry = entry_of(step.name);
      if (entry == 0) return std::nullopt;
      steps.back().entries.push_back(entry);
      if (i == key.size()) return steps;
      if (key[i] != '.') return std::nullopt;
      ++i;
      continue;
    }
    while (i < key.size() && key[i] == '[') {
      const std::size_t close = key.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      const std::size_t entry = entry_of(key.substr(i + 1, close - i - 1));
      if (entry == 0) return std::nullopt;
      step.entries.push_back(entry);
      i = close + 1;
    }
    steps.push_back(std::move(step));
    if (i == key.size()) return steps;
    if (key[i] != '.') return std::nullopt;
    ++i;
  }
}

// The laws of a named material, each an inline table of [materials.NAME]:
// the sections of the table of keys that stand there, but the material's own.
const std::vector<std::string_view>& material_laws() {
  static const std::vector<std::string_view> laws = [] {
    std::vector<std::string_view> found;
    for (const CaseKey& key : case_keys()) {
      if (key.place == KeyPlace::MaterialLaw && key.section != "materials" &&
          std::find(found.begin(), found.end(), key.section) == found.end()) {
        found.push_back(key.section);
      }
    }
    return found;
  }();
  return laws;
}

// A key of a change as the engineer writes it, in the form set_key reads:
// "deposit.2.void_ratio" is "deposit[2].void_ratio" (a step of digits is the
// place of an entry of the array before it), and "materials.clay.Cc" names
// the constant of the law that has it, "materials.clay.compressibility.Cc".
// A constant that both laws of the material have (e_ref of two log laws)
// must name its law. `problem` says what is wrong when the key cannot be
// read so.
std::string canonical_key(const toml::table& root, const std::string& key, std::string& problem) {
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t dot = key.find('.', from);
    parts.push_back(key.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  const auto digits = [](const std::string& part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
  };
  if (parts.front() == "materials") {
    if (parts.size() < 3) {
      problem = "names no constant of a material: expected materials.NAME.KEY, such as "
                "materials.clay.Cc or materials.clay.GS";
      return key;
    }
    if (parts.size() == 3) {
      const toml::table* material = root["materials"][parts[1]].as_table();
      const std::string& constant = parts[2];
      // The laws the material has say which one a constant is of: the table
      // of keys cannot, as e_ref and void_ratio are keys of both.
      std::vector<std::string> laws;
      for (const std::string_view law : material_laws()) {
        const toml::table* table = material ? (*material)[law].as_table() : nullptr;
        if (table && table->contains(constant) && constant != "law") laws.emplace_back(law);
      }
      if (!material) {
        problem = "cannot be set: the case has no material " + parts[1];
        return key;
      }
      if (laws.size() > 1) {
        problem = "names a constant of both laws of the material: give ";
        for (std::size_t i = 0; i < laws.size(); ++i) {
          problem += (i ? " or materials." : "materials.") + parts[1] + "." + laws[i] + "." +
                     constant;
        }
        return key;
      }
      if (laws.size() == 1) return "materials." + parts[1] + "." + laws.front() + "." + constant;
    }
    return key;
  }
  std::string canonical;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && digits(parts[i])) {
      canonical += "[" + parts[i] + "]";
    } else {
      canonical += (i > 0 ? "." : "") + parts[i];
    }
  }
  return canonical;
}

std::string value_text(const CaseValue& value) {
  if (const auto* x = std::get_if<double>(&value)) return number_text(*x);
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return "\"" + std::get<std::string>(value) + "\"";
}

// Sets the value at the key in root; returns what is wrong when the key names
// no place of the table.
std::string set_key(toml::table& root, const CaseChange& change) {
  const auto steps = key_steps(change.key);
  if (!steps) {
    return "is not a key of a case file: expected \"section.key\", with [N] (from 1) for an entry "
           "of an array (or .N), such as \"material.C\", \"filling[2].rate\" or "
           "\"loads.1.surcharge\"";
  }
  toml::table* table = &root;
  std::string reached;  // the key so far, as the problem names it
  for (std::size_t s = 0; s < steps->size(); ++s) {
    const KeyStep& step = (*steps)[s];
    const bool last = s + 1 == steps->size();
    reached += (reached.empty() ? "" : ".") + step.name;
    if (last && step.entries.empty()) {
      std::visit([&](const auto& x) { table->insert_or_assign(step.name, x); }, change.value);
      return "";
    }
    toml::node* node = table->get(step.name);
    if (!node && step.entries.empty()) {
      // A section or table the base leaves out: made here, as the case file would hold it.
      node = table->insert_or_assign(step.name, toml::table{}).first->second.as_table();
    }
    if (!node) return "cannot be set: the case has no " + reached;
    for (std::size_t e = 0; e < step.entries.size(); ++e) {
      const std::size_t entry = step.entries[e];
      toml::array* array = node->as_array();
      if (!array) return "cannot be set: " + reached + " is not an array";
      if (entry > array->size()) {
        return "cannot be set: " + reached + " holds " + std::to_string(array->size()) +
               (array->size() == 1 ? " entry" : " entries");
      }
      reached += "[" + std::to_string(entry) + "]";
      if (last && e + 1 == step.entries.size()) {
        const auto place = array->cbegin() + static_cast<std::ptrdiff_t>(entry - 1);
        std::visit([&](const auto& x) { array->replace(place, x); }, change.value);
        return "";
      }
      node = array->get(entry - 1);
    }
    table = node->as_table();
    if (!table) return "cannot be set: " + reached + " is not a table";
  }
  return "";
}

bool in_continuation(const CaseChange& change) {
  return change.key == "continuation" || change.key.rfind("continuation.", 0) == 0 ||
         change.key.rfind("continuation[", 0) == 0;
}

}  // namespace

Case with_changes(const Case& base, const std::vector<CaseChange>& changes) {
  toml::table root = case_table(base);
  std::vector<CaseProblem> problems;
  bool continuation_changed = false;
  for (const CaseChange& change : changes) {
    if (in_continuation(change)) {
      continuation_changed = true;
      // A column from an earlier run's folder replaces the base's profile.
      if (change.key == "continuation.continue_from") {
        if (toml::table* continuation = root["continuation"].as_table()) {
          continuation->erase("profile");
        }
      }
    }
    std::string problem;
    const std::string key = canonical_key(root, change.key, problem);
    if (problem.empty()) problem = set_key(root, CaseChange{key, change.value});
    if (!problem.empty()) {
      problems.push_back(unplaced_problem(change.key, value_text(change.value),
                                          "change of " + change.key + " = " +
                                              value_text(change.value),
                                          ": " + problem));
    }
  }
  if (!problems.empty()) throw CaseError(std::move(problems));

  Case changed = read_case_table(root, "", {});
  if (!continuation_changed) changed.continued_from = base.continued_from;
  return changed;
}

}  // namespace slurox::inline v1
