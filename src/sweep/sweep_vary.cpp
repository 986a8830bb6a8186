/*
 * Turns the parsed [vary] table into a list of Varied entries in file order, recording problems as
 * it goes instead of stopping at the first. read_vary drives the work: collect walks the nested
 * tables and hands arrays to grid_values and distribution tables to read_distribution, which calls
 * read_truncation where bounds may be given. The entries are then sorted by position and compared
 * in pairs for repeats and overlaps. An entry stays in the list even when its values were refused,
 * so the list can be relied on only when no problem was recorded.
 */
#include "sweep/sweep_vary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/number_text.h"
#include "sweep/sampling.h"
#include "sweep/sweep_file.h"

namespace slurox::sweeping {

namespace {

using case_file::number_text;

using case_file::found;
using case_file::Problems;

// Spliced in after "expected " in several messages, so it has to read as the rest of a sentence.
// It names the same distribution words and number keys as kForms and must change together with
// that table.
constexpr const char* kVaryForms =
    "a list of values such as [1.0e-5, 2.0e-5] (a grid) or { distribution = \"uniform\", "
    "low = 1.0, high = 2.0 } (Monte Carlo; also \"normal\" with mean and sd, \"lognormal\" with "
    "mu and sigma of the logarithm, either truncated by low and high)";

// An integer setting within [lowest, highest]: of the file (samples, seed)
// or of a key's table. `key` names it in the problem, `name` in its text.
std::optional<std::int64_t> integer_of(const toml::node& node, const std::string& key,
                                       const std::string& name, std::int64_t lowest,
                                       std::int64_t highest, const std::string& meaning,
                                       Problems& problems) {
  // Built before the checks because both messages below, wrong type and out of range, end with it.
  const std::string expected = "an integer from " + std::to_string(lowest) + " to " +
                               std::to_string(highest) + " (" + meaning + ")";
  // value_exact converts nothing: samples = 200 is read, while 200.0 and "200" are refused as the
  // wrong form.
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

// The values of a grid key: numbers and words.
std::vector<CaseValue> grid_values(const toml::array& array, const std::string& key,
                                   Problems& problems) {
  // Refused entries are left out, so the result can be shorter than the array; each one leaves a
  // problem behind. An empty array gives an empty result and one problem.
  std::vector<CaseValue> values;
  if (array.empty()) {
    problems.at(array.source(), key, "", vary_label(key),
                ": holds no value: expected " + std::string(kVaryForms));
  }
  for (std::size_t i = 0; i < array.size(); ++i) {
    const toml::node& item = *array.get(i);
    // Integers are tried first and kept as integers, so 10 and 10.0 reach the case as different
    // kinds of value. Booleans, dates, arrays and tables fall through to the problem below.
    if (const auto n = item.value_exact<std::int64_t>()) {
      values.emplace_back(*n);
    } else if (item.is_floating_point()) {
      values.emplace_back(item.value<double>().value_or(0.0));
    } else if (item.is_string()) {
      values.emplace_back(std::string(*item.value<std::string_view>()));
    } else {
      problems.at(item.source(), key, "", vary_label(key) + ", entry " + std::to_string(i + 1),
                  ": expected a number or a word, found " + found(item));
    }
  }
  return values;
}

// The bounds of a truncated normal or lognormal distribution, low < high,
// each optional; a truncation that leaves no probability to draw from is a
// problem.
void read_truncation(const toml::table& table, Varied& v, Problems& problems) {
  // Index 0 is low and index 1 is high, matching names. A bound that is not written stays empty,
  // which leaves that side open.
  std::optional<double> bounds[2];
  const char* const names[2] = {"low", "high"};
  bool good = true;
  for (int i = 0; i < 2; ++i) {
    const toml::node* node = table.get(names[i]);
    if (!node) continue;
    // value<double> also takes an integer, so low = 1 is read as 1.0. NAN stands in for whatever
    // cannot be read and is then caught by the test below, together with a written nan or inf.
    const double x = node->value<double>().value_or(NAN);
    if (!node->is_number() || !std::isfinite(x)) {
      problems.at(node->source(), v.key + "." + names[i], "", vary_label(v.key) + " " + names[i],
                  ": expected a finite number (a bound of the truncation), found " +
                      (node->is_number() ? number_text(x) : found(*node)));
      good = false;
      continue;
    }
    bounds[i] = x;
  }
  // Strict, so low = 1.0 with high = 1.0 is refused: a truncation needs some width.
  if (bounds[0] && bounds[1] && !(*bounds[0] < *bounds[1])) {
    problems.at(table.get("high")->source(), v.key + ".high", number_text(*bounds[1]),
                vary_label(v.key) + " high = " + number_text(*bounds[1]),
                " is out of range: expected a number > low");
    good = false;
  }
  // Reached after the bounds were checked, so their problems are reported even when the
  // distribution's own numbers were refused and there is nothing to store the bounds in.
  if (!good || !v.distribution) return;
  v.distribution->low = bounds[0];
  v.distribution->high = bounds[1];
  // A share below this is no truncation of the distribution but all of it
  // cut off: its draws would be rounding.
  constexpr double kLeastShare = 1e-9;
  // Written as a negated > so that a NaN share is refused too. For a standard normal, low = 5
  // leaves about 2.9e-7 and passes, while low = 7 leaves about 1.3e-12 and is refused.
  if (v.distribution->truncated() && !(truncated_share(*v.distribution) > kLeastShare)) {
    problems.at(table.source(), v.key, "", vary_label(v.key),
                ": its truncation to [low, high] leaves none of the distribution to draw from");
    v.distribution.reset();
  }
}

// A Monte Carlo key: { distribution = "...", its two numbers, samples, seed }.
void read_distribution(const toml::table& table, Varied& v, Problems& problems) {
  // The caller must have checked that the key distribution is present; get returns null otherwise.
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
  // A row ties the word in the file to its kind, its two number keys and the rule for the second.
  // The reading, the messages and the unknown-key check below all work from the chosen row.
  static constexpr Form kForms[] = {
      {"uniform", Distribution::Kind::Uniform, "low", "high", "a number >= low"},
      {"normal", Distribution::Kind::Normal, "mean", "sd", "a number >= 0"},
      {"lognormal", Distribution::Kind::Lognormal, "mu", "sigma", "a number >= 0"},
  };
  // Stays null for an unknown word or a value that is not a string. The two numbers are then not
  // looked for, since their names depend on the row, but samples and seed are still checked.
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (kind && *kind == f.word) form = &f;
  }
  const std::string name = v.key + ".distribution";
  if (!form) {
    const std::string given = kind ? " = \"" + std::string(*kind) + "\"" : "";
    problems.at(kind_node.source(), name, kind ? std::string(*kind) : "",
                vary_label(v.key) + " distribution" + given,
                std::string(kind ? " is not known" : ": found " + found(kind_node)) +
                    ": expected one of \"uniform\", \"normal\", \"lognormal\"");
  }

  // Each number is filled only if it is present and finite. The loop carries on after a failure so
  // that one run reports both.
  std::optional<double> numbers[2];
  if (form) {
    const std::string_view keys[2] = {form->first, form->second};
    for (int i = 0; i < 2; ++i) {
      const std::string key(keys[i]);
      const toml::node* node = table.get(key);
      if (!node) {
        problems.at(table.source(), v.key + "." + key, "", vary_label(v.key),
                    ": a " + std::string(form->word) + " distribution lacks the key " + key +
                        ": expected { distribution = \"" + std::string(form->word) + "\", " +
                        std::string(form->first) + " = ..., " + std::string(form->second) +
                        " = ... }");
        continue;
      }
      const double x = node->value<double>().value_or(NAN);
      if (!node->is_number() || !std::isfinite(x)) {
        problems.at(node->source(), v.key + "." + key, "", vary_label(v.key) + " " + key,
                    ": expected a finite number, found " +
                        (node->is_number() ? number_text(x) : found(*node)));
        continue;
      }
      numbers[i] = x;
    }
    if (numbers[0] && numbers[1]) {
      const double first = *numbers[0];
      const double second = *numbers[1];
      // Equality is allowed: uniform with low = high = 2.0 and normal with sd = 0 both pass, while
      // sd = -0.1 does not.
      const bool fits = form->kind == Distribution::Kind::Uniform ? second >= first : second >= 0.0;
      if (!fits) {
        const std::string key(form->second);
        problems.at(table.get(key)->source(), v.key + "." + key, number_text(second),
                    vary_label(v.key) + " " + key + " = " + number_text(second),
                    " is out of range: expected " + std::string(form->second_rule));
      } else {
        // The last two members, the truncation bounds, start empty. A uniform's low and high are
        // its first and second numbers, not a truncation.
        v.distribution = Distribution{form->kind, first, second, {}, {}};
      }
    }
    // Must follow the assignment above, because the bounds are written into v.distribution.
    if (form->kind != Distribution::Kind::Uniform) read_truncation(table, v, problems);
  }
  if (const toml::node* node = table.get("samples")) {
    v.samples = samples_of(*node, v.key, problems);
    v.samples_where = node->source();
  }
  if (const toml::node* node = table.get("seed")) v.seed = seed_of(*node, v.key, problems);

  // Catches misspelt keys, which would otherwise be ignored silently. The keys accepted here must
  // match those read above; low and high count as a truncation for normal and lognormal only.
  for (auto&& [key, node] : table) {
    const std::string_view k = key.str();
    if (k == "distribution" || k == "samples" || k == "seed") continue;
    if (form && (k == form->first || k == form->second)) continue;
    const bool truncatable = form && form->kind != Distribution::Kind::Uniform;
    if (truncatable && (k == "low" || k == "high")) continue;
    problems.at(key.source(), v.key + "." + std::string(k), "", "",
                vary_label(v.key) + ": unknown key \"" + std::string(k) + "\"" +
                    (form ? ": a " + std::string(form->word) + " distribution takes " +
                                std::string(form->first) + ", " + std::string(form->second) +
                                ", samples and seed" +
                                (truncatable ? " (and low and high, a truncation)" : "")
                          : std::string()));
  }
}

// Tells a distribution that lacks its distribution key from a table that merely groups dotted
// keys. Without it, { mean = 5.0, sd = 0.2 } under material.A1 would be taken for the keys
// material.A1.mean and material.A1.sd.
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
  // A quoted "material.C" arrives as one key, while a bare material.C arrives as a table material
  // holding C. In the second case the call recurses with the prefix "material", so both end up
  // named "material.C".
  for (auto&& [key, node] : table) {
    const std::string name =
        prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
    if (const toml::array* array = node.as_array()) {
      // The initialisers are positional and must follow the order of Varied's members; the false
      // marks a grid key.
      Varied v{name, key.source(), grid_values(*array, name, problems), false, {}, {}, {}, {}};
      varied.push_back(std::move(v));
    } else if (const toml::table* inner = node.as_table()) {
      // The order of these tests matters: the recursion comes last, once the table is known to be
      // neither a distribution, nor an incomplete one, nor empty. An empty table would otherwise
      // vanish without a word.
      if (inner->contains("distribution")) {
        Varied v{name, key.source(), {}, true, {}, {}, {}, {}};
        read_distribution(*inner, v, problems);
        varied.push_back(std::move(v));
      } else if (looks_like_distribution(*inner)) {
        problems.at(key.source(), name, "", vary_label(name),
                    ": lacks the key distribution: expected " + std::string(kVaryForms));
      } else if (inner->empty()) {
        problems.at(key.source(), name, "", vary_label(name),
                    ": is empty: expected " + std::string(kVaryForms));
      } else {
        collect(*inner, name, varied, problems);
      }
    } else {
      problems.at(key.source(), name, "", vary_label(name),
                  ": expected " + std::string(kVaryForms) + ", found " + found(node) +
                      " (a single value is the list [value])");
    }
  }
}

// Orders by line, then column, with equal places comparing false, the strict ordering that
// std::stable_sort requires.
bool before(const toml::source_region& a, const toml::source_region& b) {
  return a.begin.line != b.begin.line ? a.begin.line < b.begin.line
                                      : a.begin.column < b.begin.column;
}

}  // namespace

std::string vary_label(const std::string& key) { return "[vary] " + key; }

// With the prefix "material.A1" the problem's key is "material.A1.samples" and its text says
// "[vary] material.A1 samples"; with an empty prefix both are plain "samples".
std::optional<std::int64_t> samples_of(const toml::node& node, const std::string& prefix,
                                       Problems& problems) {
  return integer_of(node, prefix.empty() ? "samples" : prefix + ".samples",
                    prefix.empty() ? "samples" : vary_label(prefix) + " samples", 1,
                    static_cast<std::int64_t>(kMaxSweepCases), "the draws of the Monte Carlo keys",
                    problems);
}

// The upper limit is the largest 64-bit integer, so in effect only negative seeds are out of
// range.
std::optional<std::int64_t> seed_of(const toml::node& node, const std::string& prefix,
                                    Problems& problems) {
  return integer_of(node, prefix.empty() ? "seed" : prefix + ".seed",
                    prefix.empty() ? "seed" : vary_label(prefix) + " seed", 0, INT64_MAX,
                    "the seed of the Monte Carlo draws", problems);
}

// One key inside another: "time.output" and "time.output[2]".
bool holds(const std::string& outer, const std::string& inner) {
  // The size test keeps a key from holding itself and makes the index outer.size() valid. The
  // character there must begin a new part: "layer.H0" does not hold "layer.H01".
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         (inner[outer.size()] == '.' || inner[outer.size()] == '[');
}

std::vector<Varied> read_vary(const toml::table& root, Problems& problems) {
  std::vector<Varied> varied;
  const toml::node* node = root.get("vary");
  if (!node) {
    // Reported against the file as a whole, since a missing table has no place of its own.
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
  // Covers only an empty [vary] itself; collect reports empty tables nested inside it.
  if (table->empty()) {
    problems.at(table->source(), "vary", "", "[vary]",
                ": is empty: expected the keys of the case to vary, each " +
                    std::string(kVaryForms));
  }
  // Must come before the pair check, which takes the entry with the smaller index as the one
  // written first.
  std::stable_sort(varied.begin(), varied.end(),
                   [](const Varied& a, const Varied& b) { return before(a.where, b.where); });
  // Compares each entry with those before it, placing the problem at the later one and citing the
  // line of the earlier. The TOML parser cannot catch these repeats, because "material.C" and
  // material.C are different keys to it.
  for (std::size_t j = 0; j < varied.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const Varied& a = varied[i];
      const Varied& b = varied[j];
      const std::string at_line = " (line " + std::to_string(a.where.begin.line) + ")";
      if (a.key == b.key) {
        // Overlap is tested both ways, since "time.output[2]" may be written before or after
        // "time.output".
        problems.at(b.where, b.key, "", vary_label(b.key), ": is varied twice" + at_line);
      } else if (holds(a.key, b.key) || holds(b.key, a.key)) {
        problems.at(b.where, b.key, "", vary_label(b.key),
                    ": overlaps " + a.key + at_line + ": vary a key or its parts, not both");
      }
    }
  }
  return varied;
}

}  // namespace slurox::sweeping
