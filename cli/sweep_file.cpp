/*
 * Turns a TOML sweep file into a SweepPlan: a base case and, for each varied key, a list of values
 * that are grid points or Monte Carlo draws. read_sweep loads the text and parse_sweep does the
 * work: read_settings and read_vary read the tables, sweep_keys makes the values, and
 * check_keys_on_first_case tries the first of them on the base case. These steps add what they
 * find to one Problems object, and parse_sweep throws it all in one CaseError at the end, so a
 * plan that is returned had none. The plan stores no list of cases: values_of works out a case
 * from its index.
 */
#include "cli/sweep_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <toml++/toml.h>

#include "case/bounded_file.h"
#include "case/case_keys.h"
#include "case/case_problems.h"
#include "case/case_table.h"
#include "cli/number_text.h"
#include "cli/sweep_random.h"

namespace slurox::cli {

namespace {

using case_file::found;
using case_file::Problems;

// The keys that belong to the sweep itself. With a separate case file no other top-level key is
// allowed; without one, these are removed and what is left is read as the case.
constexpr std::string_view kSettings[] = {"case", "samples", "seed", "vary"};

constexpr const char* kVaryForms =
    "a list of values such as [1.0e-5, 2.0e-5] (a grid) or { distribution = \"uniform\", "
    "low = 1.0, high = 2.0 } (Monte Carlo; also \"normal\" with mean and sd, \"lognormal\" with "
    "mu and sigma of the logarithm)";

// A key of [vary] as read, before the cases are made.
struct Varied {
  std::string key;
  toml::source_region where;
  // Filled for a list of values only, and moved out by sweep_keys; after that only the key and its
  // place may be relied on.
  std::vector<CaseValue> grid;
  bool monte_carlo = false;  // given by a distribution, even one with problems
  // Empty when the distribution has a problem. monte_carlo is true even then, so the key is still
  // checked for its samples and seed and is not mistaken for a grid.
  std::optional<Distribution> distribution;
  std::optional<std::int64_t> samples;  // its own, when given in its table
  toml::source_region samples_where;
  std::optional<std::int64_t> seed;
};

std::string label(const std::string& key) { return "[vary] " + key; }

// An integer setting within [lowest, highest]: of the file (samples, seed)
// or of a key's table. `key` names it in the problem, `name` in its text.
std::optional<std::int64_t> integer_of(const toml::node& node, const std::string& key,
                                       const std::string& name, std::int64_t lowest,
                                       std::int64_t highest, const std::string& meaning,
                                       Problems& problems) {
  const std::string expected = "an integer from " + std::to_string(lowest) + " to " +
                               std::to_string(highest) + " (" + meaning + ")";
  // The exact form does not convert: samples = 100.0 is a float and is refused, not read as 100.
  const std::optional<std::int64_t> value = node.value_exact<std::int64_t>();
  if (!value) {
    problems.at(node.source(), key, "", name, ": expected " + expected + ", found " + found(node));
    return std::nullopt;
  }
  if (*value < lowest || *value > highest) {
    problems.at(node.source(), key, std::to_string(*value),
                name + " = " + std::to_string(*value), " is out of range: expected " + expected);
    return std::nullopt;
  }
  return value;
}

// samples and seed at the top (prefix "") or in the table of the key prefix.
std::optional<std::int64_t> samples_of(const toml::node& node, const std::string& prefix,
                                       Problems& problems) {
  // The prefix decides both names: at the top the problem is about "samples", in the table of
  // material.C it is about "material.C.samples" and its text starts with "[vary] material.C
  // samples".
  return integer_of(node, prefix.empty() ? "samples" : prefix + ".samples",
                    prefix.empty() ? "samples" : label(prefix) + " samples", 1,
                    static_cast<std::int64_t>(kMaxSweepCases), "the draws of the Monte Carlo keys",
                    problems);
}

std::optional<std::int64_t> seed_of(const toml::node& node, const std::string& prefix,
                                    Problems& problems) {
  return integer_of(node, prefix.empty() ? "seed" : prefix + ".seed",
                    prefix.empty() ? "seed" : label(prefix) + " seed", 0, INT64_MAX,
                    "the seed of the Monte Carlo draws", problems);
}

// The values of a grid key: numbers and words.
std::vector<CaseValue> grid_values(const toml::array& array, const std::string& key,
                                   Problems& problems) {
  std::vector<CaseValue> values;
  // An empty list is a problem in itself. It would also make the number of cases zero and leave
  // values_of dividing by zero, so it must not reach a returned plan.
  if (array.empty()) {
    problems.at(array.source(), key, "", label(key), ": holds no value: expected " +
                                                         std::string(kVaryForms));
  }
  for (std::size_t i = 0; i < array.size(); ++i) {
    const toml::node& item = *array.get(i);
    // Integers are tried first and stay integers, so [1, 2.0] holds an int64 and a double.
    // Booleans, dates and nested lists match none of the branches and are refused, counted from 1
    // in the message.
    if (const auto n = item.value_exact<std::int64_t>()) {
      values.emplace_back(*n);
    } else if (item.is_floating_point()) {
      values.emplace_back(item.value<double>().value_or(0.0));
    } else if (item.is_string()) {
      values.emplace_back(std::string(*item.value<std::string_view>()));
    } else {
      problems.at(item.source(), key, "", label(key) + ", entry " + std::to_string(i + 1),
                  ": expected a number or a word, found " + found(item));
    }
  }
  return values;
}

// A Monte Carlo key: { distribution = "...", its two numbers, samples, seed }.
void read_distribution(const toml::table& table, Varied& v, Problems& problems) {
  // The caller has checked that the table contains the key distribution; without it this would
  // dereference null.
  const toml::node& kind_node = *table.get("distribution");
  const std::optional<std::string_view> kind = kind_node.value_exact<std::string>()
                                                   ? kind_node.value<std::string_view>()
                                                   : std::nullopt;
  struct Form {
    std::string_view word;
    Distribution::Kind kind;
    std::string_view first, second;
    std::string_view second_rule;  // what the second number must be
  };
  static constexpr Form kForms[] = {
      {"uniform", Distribution::Kind::Uniform, "low", "high", "a number >= low"},
      {"normal", Distribution::Kind::Normal, "mean", "sd", "a number >= 0"},
      {"lognormal", Distribution::Kind::Lognormal, "mu", "sigma", "a number >= 0"},
  };
  // Stays null for an unknown word or a value that is not a string. The two numbers are then not
  // looked for, since their names depend on the form, but samples, seed and unknown keys are still
  // checked.
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (kind && *kind == f.word) form = &f;
  }
  const std::string name = v.key + ".distribution";
  if (!form) {
    const std::string given = kind ? " = \"" + std::string(*kind) + "\"" : "";
    problems.at(kind_node.source(), name, kind ? std::string(*kind) : "",
                label(v.key) + " distribution" + given,
                std::string(kind ? " is not known" : ": found " + found(kind_node)) +
                    ": expected one of \"uniform\", \"normal\", \"lognormal\"");
  }

  // Each is set only when its key is present and finite, so the range check below runs just when
  // there are two numbers to compare.
  std::optional<double> numbers[2];
  if (form) {
    const std::string_view keys[2] = {form->first, form->second};
    for (int i = 0; i < 2; ++i) {
      const std::string key(keys[i]);
      const toml::node* node = table.get(key);
      if (!node) {
        problems.at(table.source(), v.key + "." + key, "", label(v.key),
                    ": a " + std::string(form->word) + " distribution lacks the key " + key +
                        ": expected { distribution = \"" + std::string(form->word) + "\", " +
                        std::string(form->first) + " = ..., " + std::string(form->second) +
                        " = ... }");
        continue;
      }
      // TOML allows inf and nan as floats, so being a number is not enough. The fallback NAN makes
      // a value that cannot be read as a double fail the same test.
      const double x = node->value<double>().value_or(NAN);
      if (!node->is_number() || !std::isfinite(x)) {
        problems.at(node->source(), v.key + "." + key, "", label(v.key) + " " + key,
                    ": expected a finite number, found " +
                        (node->is_number() ? number_text(x) : found(*node)));
        continue;
      }
      numbers[i] = x;
    }
    if (numbers[0] && numbers[1]) {
      const double first = *numbers[0];
      const double second = *numbers[1];
      // For a uniform distribution the second number is compared with the first: low = 2, high = 1
      // is refused, and low = high is allowed. For the other two it is a spread, where zero is
      // allowed and a negative number is not.
      const bool fits = form->kind == Distribution::Kind::Uniform ? second >= first : second >= 0.0;
      if (!fits) {
        const std::string key(form->second);
        problems.at(table.get(key)->source(), v.key + "." + key, number_text(second),
                    label(v.key) + " " + key + " = " + number_text(second),
                    " is out of range: expected " + std::string(form->second_rule));
      } else {
        v.distribution = Distribution{form->kind, first, second};
      }
    }
  }
  // Read whatever became of the distribution above, so that all the problems of a key are reported
  // in one go.
  if (const toml::node* node = table.get("samples")) {
    v.samples = samples_of(*node, v.key, problems);
    v.samples_where = node->source();
  }
  if (const toml::node* node = table.get("seed")) v.seed = seed_of(*node, v.key, problems);

  // With a known form its two number names are accepted too. With an unknown one there are no such
  // names, and each key other than distribution, samples and seed is reported, without the list of
  // what is expected.
  for (auto&& [key, node] : table) {
    const std::string_view k = key.str();
    if (k == "distribution" || k == "samples" || k == "seed") continue;
    if (form && (k == form->first || k == form->second)) continue;
    problems.at(key.source(), v.key + "." + std::string(k), "", "",
                label(v.key) + ": unknown key \"" + std::string(k) + "\"" +
                    (form ? ": a " + std::string(form->word) + " distribution takes " +
                                std::string(form->first) + ", " + std::string(form->second) +
                                ", samples and seed"
                          : std::string()));
  }
}

// Tells a distribution whose word was forgotten, such as { low = 1.0, high = 2.0 }, from a table
// that only groups dotted keys. collect would otherwise descend into it and complain about low and
// high one by one.
bool looks_like_distribution(const toml::table& table) {
  for (const char* key : {"low", "high", "mean", "sd", "mu", "sigma", "samples", "seed"}) {
    if (table.contains(key)) return true;
  }
  return false;
}

// The keys of [vary]: quoted dotted names ("material.C") and TOML's own
// dotted keys (material.C) alike.
void collect(const toml::table& table, const std::string& prefix, std::vector<Varied>& varied,
             Problems& problems) {
  // Names are built on the way down: material.C = [...] is a table material holding C, and the
  // recursion joins them into "material.C", the same name as the quoted key gives.
  for (auto&& [key, node] : table) {
    const std::string name =
        prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
    if (const toml::array* array = node.as_array()) {
      Varied v{name, key.source(), grid_values(*array, name, problems), false, {}, {}, {}, {}};
      varied.push_back(std::move(v));
    } else if (const toml::table* inner = node.as_table()) {
      // The order of the tests matters: a table with a distribution is a key, one that only
      // resembles it is a problem, an empty one is a problem, and only what is left is taken as a
      // group of keys to descend into.
      if (inner->contains("distribution")) {
        Varied v{name, key.source(), {}, true, {}, {}, {}, {}};
        read_distribution(*inner, v, problems);
        varied.push_back(std::move(v));
      } else if (looks_like_distribution(*inner)) {
        problems.at(key.source(), name, "", label(name),
                    ": lacks the key distribution: expected " + std::string(kVaryForms));
      } else if (inner->empty()) {
        problems.at(key.source(), name, "", label(name),
                    ": is empty: expected " + std::string(kVaryForms));
      } else {
        collect(*inner, name, varied, problems);
      }
    } else {
      problems.at(key.source(), name, "", label(name),
                  ": expected " + std::string(kVaryForms) + ", found " + found(node) +
                      " (a single value is the list [value])");
    }
  }
}

bool before(const toml::source_region& a, const toml::source_region& b) {
  return a.begin.line != b.begin.line ? a.begin.line < b.begin.line
                                      : a.begin.column < b.begin.column;
}

// One key inside another: "time.output" and "time.output[2]".
bool holds(const std::string& outer, const std::string& inner) {
  // The character after the shared start must be a dot or a bracket, so "time.out" does not hold
  // "time.output" although the text begins the same. Equal keys do not hold each other.
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         (inner[outer.size()] == '.' || inner[outer.size()] == '[');
}

std::vector<Varied> read_vary(const toml::table& root, Problems& problems) {
  std::vector<Varied> varied;
  const toml::node* node = root.get("vary");
  if (!node) {
    problems.at_file("vary", "the sweep file has no [vary] table: expected the keys of the case "
                             "to vary, each " + std::string(kVaryForms));
    return varied;
  }
  const toml::table* table = node->as_table();
  if (!table) {
    problems.at(node->source(), "vary", "", "",
                "vary: expected the table [vary], found " + found(*node));
    return varied;
  }
  collect(*table, "", varied, problems);
  if (table->empty()) {
    problems.at(table->source(), "vary", "", "[vary]",
                ": is empty: expected the keys of the case to vary, each " +
                    std::string(kVaryForms));
  }
  // A toml++ table is walked in the order of its key names, so the order of the file is restored
  // here. It sets the order of the columns in the table and, in values_of, which grid key changes
  // fastest.
  std::stable_sort(varied.begin(), varied.end(),
                   [](const Varied& a, const Varied& b) { return before(a.where, b.where); });
  // Compares each key with those before it, so a clash is reported once, at the later key, with
  // the line of the earlier. The quoted "material.C" and the dotted material.C are different keys
  // to TOML but the same one here, which is how a key can be varied twice.
  for (std::size_t j = 0; j < varied.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const Varied& a = varied[i];
      const Varied& b = varied[j];
      const std::string at_line = " (line " + std::to_string(a.where.begin.line) + ")";
      if (a.key == b.key) {
        problems.at(b.where, b.key, "", label(b.key), ": is varied twice" + at_line);
      } else if (holds(a.key, b.key) || holds(b.key, a.key)) {
        problems.at(b.where, b.key, "", label(b.key),
                    ": overlaps " + a.key + at_line + ": vary a key or its parts, not both");
      }
    }
  }
  return varied;
}

// The top-level settings other than [vary]: the base case by path, and the
// Monte Carlo draws and seed for keys that do not give their own.
struct Settings {
  const toml::node* case_path = nullptr;
  std::optional<std::int64_t> samples;
  toml::source_region samples_where;
  std::optional<std::int64_t> seed;
  toml::source_region seed_where;
};

Settings read_settings(const toml::table& root, Problems& problems) {
  Settings s;
  s.case_path = root.get("case");
  // A value of the wrong type leaves case_path set, so parse_sweep still takes the base as being
  // in another file and does not also complain that there is none.
  if (s.case_path && !s.case_path->is_string()) {
    problems.at(s.case_path->source(), "case", "", "case",
                ": expected the path of the base case file, relative to the sweep file, "
                "found " + found(*s.case_path));
  }
  if (const toml::node* node = root.get("samples")) {
    s.samples = samples_of(*node, "", problems);
    s.samples_where = node->source();
  }
  if (const toml::node* node = root.get("seed")) {
    s.seed = seed_of(*node, "", problems);
    s.seed_where = node->source();
  }
  if (s.case_path) {
    // The case is in its own file: nothing else belongs here.
    for (auto&& [key, node] : root) {
      if (std::find(std::begin(kSettings), std::end(kSettings), key.str()) != std::end(kSettings)) {
        continue;
      }
      problems.at(key.source(), std::string(key.str()), "", "",
                  "unknown " + std::string(node.is_table() ? "section [" : "key \"") +
                      std::string(key.str()) + (node.is_table() ? "]" : "\"") +
                      " in a sweep file with case = \"...\": expected case, samples, seed and "
                      "[vary] (the case's own sections go in its file, or in the sweep file "
                      "without case)");
    }
  }
  return s;
}

// The cases: the grid keys' values and the Monte Carlo keys' samples.
std::vector<SweepKey> sweep_keys(std::vector<Varied>& varied, const Settings& settings,
                                 std::size_t& samples, Problems& problems) {
  // Asks whether a distribution was given, not whether it is valid, so a faulty one does not bring
  // a second complaint that samples and seed are of no use.
  const bool any_sampled = std::any_of(varied.begin(), varied.end(),
                                       [](const Varied& v) { return v.monte_carlo; });
  // Zero is how the plan says that nothing is sampled; case_count and values_of test for it.
  samples = 0;
  if (!any_sampled) {
    const char* const only = ": is read only with a distribution in [vary] (Monte Carlo)";
    if (settings.samples) problems.at(settings.samples_where, "samples", "", "samples", only);
    if (settings.seed) problems.at(settings.seed_where, "seed", "", "seed", only);
  }
  std::optional<std::int64_t> count;
  std::vector<SweepKey> keys;
  for (Varied& v : varied) {
    if (!v.monte_carlo) {
      keys.push_back({v.key, false, std::move(v.grid)});
      continue;
    }
    // The key's own number and seed win over those at the top of the file, each on its own: a key
    // may give its seed and take the common samples.
    const std::optional<std::int64_t> n = v.samples ? v.samples : settings.samples;
    const std::optional<std::int64_t> seed = v.seed ? v.seed : settings.seed;
    if (!n) {
      problems.at(v.where, v.key, "", label(v.key),
                  ": needs the number of draws: samples = N in its table or at the top of the "
                  "sweep file");
    } else if (!count) {
      // The first key with a number sets the count for all. One sample index picks a value from
      // every sampled key, so lists of different lengths could not be paired.
      count = n;
    } else if (*n != *count) {
      // The problem is placed at the number that disagrees: the key's own samples if it has one,
      // else the setting at the top.
      problems.at(v.samples ? v.samples_where : settings.samples_where, v.key, "",
                  label(v.key) + " samples = " + std::to_string(*n),
                  ": every Monte Carlo key takes the same number of draws, one per sample, "
                  "and the first takes " + std::to_string(*count));
    }
    if (!seed) {
      problems.at(v.where, v.key, "", label(v.key),
                  ": needs a seed: seed = S in its table or at the top of the sweep file");
    }
    // A key that lacks any of the three has had its problem reported already and gets no entry, so
    // the keys may be fewer than the varied ones; parse_sweep throws in that case.
    if (v.distribution && n && seed) {
      std::vector<CaseValue> values;
      for (const double x : draw_samples(*v.distribution, static_cast<std::uint64_t>(*seed),
                                         v.key, static_cast<std::size_t>(*n))) {
        values.emplace_back(x);
      }
      keys.push_back({v.key, true, std::move(values)});
    }
  }
  if (count) samples = static_cast<std::size_t>(*count);
  return keys;
}

// The unknown keys and the keys that name no place of a case are the same in
// every case: found on the first values of the keys that have values, they
// are problems of the sweep file.
void check_keys_on_first_case(const SweepPlan& plan, const std::vector<Varied>& varied,
                              Problems& problems) {
  // A key with a problem of its own is left out: its problem says enough.
  const auto has_problem = [&problems](const std::string& key) {
    // A problem inside the key counts too: one reported for "material.C.low" keeps "material.C"
    // out of the trial.
    return std::any_of(problems.found().begin(), problems.found().end(),
                       [&key](const CaseProblem& p) { return p.key == key || holds(key, p.key); });
  };
  std::vector<CaseChange> changes;
  for (const SweepKey& key : plan.keys) {
    if (!key.values.empty() && !has_problem(key.key)) {
      changes.push_back({key.key, key.values.front()});
    }
  }
  // The changed case is thrown away; only the problems it raises are of interest.
  try {
    (void)with_changes(plan.base, changes);
  } catch (const CaseError& error) {
    for (const CaseProblem& p : error.problems()) {
      // Told by how the message or the text begins. Other problems come from the values tried,
      // which differ from case to case, so they are not held against the sweep file here.
      const bool of_the_key = p.message.rfind("unknown ", 0) == 0 ||
                              p.text.rfind("change of ", 0) == 0;
      if (!of_the_key || p.key.empty()) continue;
      for (const Varied& v : varied) {
        // The problem may name a key further out than the varied one, such as an unknown section
        // "foo" for the varied "foo.bar". It is then placed at the first varied key inside it, and
        // the break keeps it from being repeated for the others.
        if (v.key == p.key || holds(p.key, v.key)) {
          problems.at(v.where, v.key, "", label(v.key), ": " + p.message);
          break;
        }
      }
    }
  }
}

std::vector<CaseProblem> placed_problems(const CaseError& error) { return error.problems(); }

}  // namespace

std::size_t SweepPlan::case_count() const {
  // The samples are one factor and each grid key another: 100 samples with a grid of 3 values make
  // 300 cases. Sampled keys do not multiply, since they are drawn together.
  std::size_t count = samples > 0 ? samples : 1;
  for (const SweepKey& k : keys) {
    if (!k.sampled) count *= k.values.size();
  }
  // The product starts at 1, so a plan without keys needs this to come out as no cases.
  return keys.empty() ? 0 : count;
}

std::vector<CaseValue> SweepPlan::values_of(std::size_t index) const {
  // The sample changes fastest: with 10 samples, case 23 is sample 3 at grid point 2, so each grid
  // point has its samples in a row. The index must be below case_count().
  const std::size_t sample = samples > 0 ? index % samples : 0;
  std::size_t point = samples > 0 ? index / samples : index;
  std::vector<CaseValue> values(keys.size());
  // Reads the grid point as a number whose digits are the grid keys, the last one fastest, so the
  // walk goes backwards. For grids of 2 and 3 values, point 4 gives 4 % 3 = 1 for the last key and
  // then 4 / 3 = 1 for the first: the second value of both. Sampled keys take no digit.
  for (std::size_t k = keys.size(); k-- > 0;) {
    const SweepKey& key = keys[k];
    if (key.sampled) {
      values[k] = key.values[sample];
    } else {
      values[k] = key.values[point % key.values.size()];
      point /= key.values.size();
    }
  }
  return values;
}

std::vector<CaseChange> SweepPlan::changes_of(std::size_t index) const {
  std::vector<CaseValue> values = values_of(index);
  std::vector<CaseChange> changes;
  for (std::size_t k = 0; k < keys.size(); ++k) changes.push_back({keys[k].key, std::move(values[k])});
  return changes;
}

std::string value_text(const CaseValue& value) {
  if (const auto* x = std::get_if<double>(&value)) return number_text(*x);
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  // A value that is neither number must be a string here, or std::get throws.
  return std::get<std::string>(value);
}

SweepPlan parse_sweep(std::string_view text, std::string_view name,
                      const std::filesystem::path& folder) {
  Problems problems(name);
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& error) {
    // Without a parsed table nothing else can be checked, so this problem is thrown at once and
    // alone.
    problems.at(error.source(), "", "", "",
                "not a valid TOML file: " + std::string(error.description()));
    throw CaseError(problems.take());
  }

  SweepPlan plan;
  plan.file = std::string(name);
  const Settings settings = read_settings(root, problems);
  std::vector<Varied> varied = read_vary(root, problems);
  plan.keys = sweep_keys(varied, settings, plan.samples, problems);

  // The number of cases, without overflow.
  std::size_t count = plan.samples > 0 ? plan.samples : 1;
  bool too_many = false;
  for (const SweepKey& k : plan.keys) {
    if (k.sampled || k.values.empty()) continue;
    // The test divides instead of multiplying: the product is formed only if it stays within
    // kMaxSweepCases, so it cannot wrap. Once the limit is passed, too_many stays set and the
    // count is left as it is.
    if (count > kMaxSweepCases / k.values.size()) too_many = true;
    count *= too_many ? 1 : k.values.size();
  }
  if ((too_many || count > kMaxSweepCases) && root.get("vary")) {
    problems.at(root.get("vary")->source(), "vary", "", "[vary]",
                ": makes more than " + std::to_string(kMaxSweepCases) +
                    " cases, more than a sweep runs");
  }

  // The base case: its problems are placed in its own file, or in this one
  // when it is given here.
  std::vector<CaseProblem> base_problems;
  bool have_base = false;
  if (settings.case_path) {
    if (const auto path = settings.case_path->value<std::string>()) {
      try {
        // The path is taken from the folder of the sweep file, not from the working directory; an
        // absolute path replaces the folder altogether.
        plan.base = read_case(folder / *path);
        have_base = true;
      } catch (const CaseError& error) {
        base_problems = placed_problems(error);
      }
    }
  } else {
    // Must come after everything that reads the settings from root. It leaves only the case's own
    // sections, among which read_case_table would otherwise find samples, seed and vary. This
    // branch has no case_path, so no pointer into root is left dangling.
    for (const std::string_view key : kSettings) root.erase(key);
    if (root.empty()) {
      problems.at_file("case",
                       "the sweep file gives no base case: expected case = \"CASE.toml\" (a path "
                       "relative to the sweep file) or the sections of the case, [material], "
                       "[layer], ...");
    } else {
      try {
        plan.base = case_file::read_case_table(root, name, folder);
        have_base = true;
      } catch (const CaseError& error) {
        base_problems = placed_problems(error);
      }
    }
  }

  // Comes after the keys have their values and before the problems are taken, since it both reads
  // and adds to them.
  if (have_base) check_keys_on_first_case(plan, varied, problems);
  std::vector<CaseProblem> all = problems.take();
  all.insert(all.end(), base_problems.begin(), base_problems.end());
  // With the case in its own file the two sets stay one after the other, the sweep file's first,
  // because lines of different files have no common order.
  if (!settings.case_path) case_file::sort_by_place(all);  // one file
  if (!all.empty()) throw CaseError(std::move(all));
  return plan;
}

SweepPlan read_sweep(const std::filesystem::path& file) {
  const std::string name = file.string();
  // The size is limited while reading, so an oversized file is refused before it reaches the TOML
  // parser.
  case_file::BoundedText read = case_file::read_bounded_file(file, kMaxCaseFileBytes);
  std::string reason;
  switch (read.status) {
    case case_file::FileRead::Read: return parse_sweep(read.text, name, file.parent_path());
    case case_file::FileRead::CannotOpen: reason = "cannot open the sweep file"; break;
    case case_file::FileRead::Folder: reason = "is a folder, not a sweep file"; break;
    case case_file::FileRead::TooLarge:
      reason = "is larger than " + case_file::size_text(kMaxCaseFileBytes) +
               ", more than a sweep file holds";
      break;
    case case_file::FileRead::Failed: reason = "cannot read the sweep file"; break;
  }
  // Reached only when the text could not be had. Such a failure is thrown as a CaseError too, so a
  // caller handles an unreadable file and a faulty one in the same way.
  CaseProblem problem = case_file::unplaced_problem("", "", "", reason);
  case_file::place_problem(problem, name, 0, 0);
  throw CaseError({std::move(problem)});
}

}  // namespace slurox::cli
