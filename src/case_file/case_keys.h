#pragma once
// Reading the keys of a TOML case file while collecting every problem met,
// each with its place in the file, the key, the value found and what was
// expected, so that a user sees all the mistakes of a case at once.
//
// The reader checks the form of each value (a number, a word, an array); the
// ranges of the numbers and how the values go together are the check of the
// case (check_case). A number of the wrong type, or a required one that is
// missing, is read as NaN, so that the check leaves alone what depends on it.
// The reader remembers where each key stands, so that the check's problems
// can be placed too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "model/case_problems.h"
#include "model/key_rules.h"
#include "model/number_text.h"

namespace slurox::case_file {

inline constexpr double kNotRead = std::numeric_limits<double>::quiet_NaN();

inline std::string found(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::array: return "an array";
    case toml::node_type::table: return "a table";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time: return "a date or time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

// The problems of one case file, placed as they are found, and the places
// of the keys read, for the problems the check finds afterwards.
class Problems {
 public:
  explicit Problems(std::string_view source) : source_(source) {}

  void at(const toml::source_region& where, std::string key, std::string value,
          std::string_view label, std::string_view tail) {
    CaseProblem problem = unplaced_problem(std::move(key), std::move(value), label, tail);
    place_problem(problem, source_, static_cast<std::int32_t>(where.begin.line),
                  static_cast<std::int32_t>(where.begin.column));
    found_.push_back(std::move(problem));
  }
  void at_file(std::string key, std::string_view text) { at({}, std::move(key), "", "", text); }

  bool any() const { return !found_.empty(); }
  std::size_t count() const { return found_.size(); }
  const std::vector<CaseProblem>& found() const { return found_; }

  // Where a key stands; a key not known takes the place of the nearest key
  // that holds it ("filling[2].end" that of "filling[2]", then "filling").
  void remember(const std::string& key, const toml::source_region& where) { places_[key] = where; }
  toml::source_region place_of(std::string key) const {
    while (!key.empty()) {
      if (const auto it = places_.find(key); it != places_.end()) return it->second;
      const std::size_t cut = key.find_last_of(".[");
      if (cut == std::string::npos) break;
      key.resize(cut);
    }
    return {};
  }

  // Places a problem of the check and adds it, unless the reader already
  // found a problem of the same key or of a key that holds it: the check
  // would only repeat it, or judge a value that was never read.
  void add_checked(CaseProblem problem) {
    if (!read_count_) read_count_ = found_.size();
    if (covered(problem.key)) return;
    const toml::source_region where = place_of(problem.key);
    place_problem(problem, source_, static_cast<std::int32_t>(where.begin.line),
                  static_cast<std::int32_t>(where.begin.column));
    found_.push_back(std::move(problem));
  }

  std::vector<CaseProblem> take() {
    sort_by_place(found_);
    return std::move(found_);
  }

  std::string_view source() const { return source_; }

 private:
  bool covered(std::string_view key) const {
    const auto read_end = found_.begin() + static_cast<std::ptrdiff_t>(read_count());
    return std::any_of(found_.begin(), read_end, [&](const CaseProblem& p) {
      const std::string_view k = p.key;
      return !k.empty() && key.substr(0, k.size()) == k &&
             (key.size() == k.size() || key[k.size()] == '.' || key[k.size()] == '[');
    });
  }
  std::size_t read_count() const { return read_count_ ? *read_count_ : found_.size(); }

  std::string source_;
  std::vector<CaseProblem> found_;
  // The problems the reader found, before those of the check.
  std::optional<std::size_t> read_count_;
  std::map<std::string, toml::source_region> places_;
};

template <typename Names>
std::string list_of(const Names& names, std::string_view quote) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += std::string(quote) + std::string(name) + std::string(quote);
  }
  return text;
}

enum class Need { Required, Optional };

// Reads the keys of one section (or of one table of an array, such as a
// filling stage); every key read is marked known, so that the keys left over
// can be reported as unknown. `label` names the section in problems
// ("filling 2"), `key_prefix` in the keys of problems ("filling[2]").
class Section {
 public:
  Section(const toml::table* table, std::string label, std::string key_prefix, Problems& problems)
      : table_(table), label_(std::move(label)), prefix_(std::move(key_prefix)),
        problems_(problems) {
    if (table_) problems_.remember(prefix_, table_->source());
  }
  Section(const toml::table* table, const std::string& name, Problems& problems)
      : Section(table, name, name, problems) {}

  bool present() const { return table_ != nullptr; }
  bool has(std::string_view key) const { return table_ && table_->contains(key); }
  const std::string& label() const { return label_; }
  std::string key_of(std::string_view key) const { return prefix_ + "." + std::string(key); }

  // A number: its value as given (the check judges its range), `absent` when
  // an optional key is not there, NaN when it is not a number or a required
  // key is missing.
  double number(const NumberKey& key, Need need, double absent = 0.0) {
    const toml::node* node =
        lookup(key.name, need == Need::Required, expected_number(key.range), key.meaning);
    if (!node) return need == Need::Required ? kNotRead : absent;
    if (!node->is_number()) {
      problems_.at(node->source(), key_of(key.name), "", label_of(key.name),
                   ": expected " + expected_number(key.range) + " (" + std::string(key.meaning) +
                       "), found " + found(*node));
      return kNotRead;
    }
    return node->value<double>().value_or(kNotRead);
  }

  // An integer within 32 bits; the check judges its bounds.
  std::optional<std::int64_t> integer(const IntegerKey& key) {
    const std::string expected = "an integer from " + std::to_string(key.lowest) + " to " +
                                 std::to_string(key.highest);
    const toml::node* node = lookup(key.name, false, expected, key.meaning);
    if (!node) return std::nullopt;
    const std::optional<std::int64_t> number = node->value_exact<std::int64_t>();
    if (!number) {
      problems_.at(node->source(), key_of(key.name), "", label_of(key.name),
                   ": expected " + expected + " (" + std::string(key.meaning) + "), found " +
                       found(*node));
      return std::nullopt;
    }
    if (!fits_32_bits(*number)) {
      problems_.at(node->source(), key_of(key.name), std::to_string(*number),
                   label_of(key.name) + " = " + std::to_string(*number),
                   " is beyond 32 bits: expected " + expected + " (" + std::string(key.meaning) +
                       ")");
      return std::nullopt;
    }
    return number;
  }

  // A switch, true or false; nothing when it is not there or not a switch.
  std::optional<bool> boolean(const SwitchKey& key) {
    const toml::node* node = lookup(key.name, false, "true or false", key.meaning);
    if (!node) return std::nullopt;
    if (!node->is_boolean()) {
      problems_.at(node->source(), key_of(key.name), "", label_of(key.name),
                   ": expected true or false (" + std::string(key.meaning) + "), found " +
                       found(*node));
      return std::nullopt;
    }
    return node->value<bool>();
  }

  // A string key that takes one of the given words; returns its position.
  std::optional<std::size_t> word(std::string_view key, std::string_view meaning,
                                  std::initializer_list<std::string_view> words, Need need) {
    const std::string expected = "one of " + list_of(words, "\"");
    const toml::node* node = lookup(key, need == Need::Required, expected, meaning);
    if (!node) return std::nullopt;
    const std::optional<std::string_view> text = node->value<std::string_view>();
    if (!node->is_string() || !text) {
      problems_.at(node->source(), key_of(key), "", label_of(key),
                   ": expected " + expected + ", found " + found(*node));
      return std::nullopt;
    }
    const auto match = std::find(words.begin(), words.end(), *text);
    if (match == words.end()) {
      problems_.at(node->source(), key_of(key), std::string(*text),
                   label_of(key) + " = \"" + std::string(*text) + "\"",
                   " is not known: expected " + expected);
      return std::nullopt;
    }
    return static_cast<std::size_t>(std::distance(words.begin(), match));
  }

  // An array of numbers, as given; an entry that is not a number reads as NaN.
  // An empty array is allowed.
  std::optional<std::vector<double>> numbers(const NumberKey& key) {
    const std::string element = expected_number(key.range);
    const toml::node* node =
        lookup(key.name, true, "an array of numbers such as [1.0, 2.0]", key.meaning);
    if (!node) return std::nullopt;
    const toml::array* array = node->as_array();
    if (!array) {
      problems_.at(node->source(), key_of(key.name), "", label_of(key.name),
                   ": expected an array of numbers such as [1.0, 2.0] (" +
                       std::string(key.meaning) + "), found " + found(*node));
      return std::nullopt;
    }
    std::vector<double> values;
    values.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& item = *array->get(i);
      const std::string item_key = key_of(key.name) + "[" + std::to_string(i + 1) + "]";
      problems_.remember(item_key, item.source());
      if (!item.is_number()) {
        problems_.at(item.source(), item_key, "",
                     label_of(key.name) + ", entry " + std::to_string(i + 1),
                     ": expected " + element + ", found " + found(item));
        values.push_back(kNotRead);
        continue;
      }
      values.push_back(item.value<double>().value_or(kNotRead));
    }
    return values;
  }

  // A code given by its word or by its number: returns the code, the number
  // of the word (words[i] is code i + 1) or a number listed in codes (or
  // above the highest of them, within 32 bits, when open_above).
  std::optional<std::int32_t> code(std::string_view key, std::string_view meaning,
                                   std::initializer_list<std::string_view> words,
                                   std::initializer_list<std::int32_t> codes, Need need,
                                   bool open_above = false) {
    const std::int32_t highest = *std::max_element(codes.begin(), codes.end());
    std::string expected = "one of " + list_of(words, "\"") + " or a code ";
    for (std::int32_t number : codes) {
      expected += std::to_string(number) + (number == highest ? "" : ", ");
    }
    if (open_above) expected += " or above";
    const toml::node* node = lookup(key, need == Need::Required, expected, meaning);
    if (!node) return std::nullopt;
    if (const std::optional<std::string_view> text = node->value_exact<std::string>()
                                                         ? node->value<std::string_view>()
                                                         : std::nullopt) {
      const auto match = std::find(words.begin(), words.end(), *text);
      if (match != words.end()) {
        return static_cast<std::int32_t>(std::distance(words.begin(), match)) + 1;
      }
      problems_.at(node->source(), key_of(key), std::string(*text),
                   label_of(key) + " = \"" + std::string(*text) + "\"",
                   " is not known: expected " + expected);
      return std::nullopt;
    }
    if (const std::optional<std::int64_t> number = node->value_exact<std::int64_t>()) {
      const std::string value = std::to_string(*number);
      if (!fits_32_bits(*number)) {
        // Cut to 32 bits it would read as another code.
        problems_.at(node->source(), key_of(key), value, label_of(key) + " = " + value,
                     " is beyond 32 bits: expected " + expected);
        return std::nullopt;
      }
      if (std::find(codes.begin(), codes.end(), *number) != codes.end() ||
          (open_above && *number > highest)) {
        return static_cast<std::int32_t>(*number);
      }
      problems_.at(node->source(), key_of(key), value, label_of(key) + " = " + value,
                   " is not a code of it: expected " + expected);
      return std::nullopt;
    }
    problems_.at(node->source(), key_of(key), "", label_of(key),
                 ": expected " + expected + ", found " + found(*node));
    return std::nullopt;
  }

  // Text, such as a folder name.
  std::optional<std::string> text(std::string_view key, std::string_view meaning) {
    const toml::node* node = lookup(key, false, "a text", meaning);
    if (!node) return std::nullopt;
    if (const std::optional<std::string> value = node->value_exact<std::string>()) return value;
    problems_.at(node->source(), key_of(key), "", label_of(key),
                 ": expected a text (" + std::string(meaning) + "), found " + found(*node));
    return std::nullopt;
  }

  // An array of [elevation, void ratio] pairs (or of [elevation, `second`]
  // pairs, `second_key` naming the second in keys, and `example` one such
  // array), as given; a pair that is not two numbers reads as two NaN.
  std::optional<std::vector<std::pair<double, double>>> pairs(
      std::string_view key, std::string_view meaning, std::string_view second = "void ratio",
      std::string_view second_key = "void_ratio",
      std::string_view example = "[[0.0, 3.5], [1.0, 4.2]]") {
    const std::string expected = "an array of [elevation, " + std::string(second) +
                                 "] pairs such as " + std::string(example);
    const toml::node* node = lookup(key, false, expected, meaning);
    if (!node) return std::nullopt;
    const toml::array* array = node->as_array();
    if (!array) {
      problems_.at(node->source(), key_of(key), "", label_of(key),
                   ": expected " + expected + " (" + std::string(meaning) + "), found " +
                       found(*node));
      return std::nullopt;
    }
    std::vector<std::pair<double, double>> values;
    values.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& item = *array->get(i);
      const std::string item_key = key_of(key) + "[" + std::to_string(i + 1) + "]";
      problems_.remember(item_key, item.source());
      const toml::array* pair = item.as_array();
      if (!pair || pair->size() != 2 || !pair->get(0)->is_number() ||
          !pair->get(1)->is_number()) {
        problems_.at(item.source(), item_key, "",
                     label_of(key) + ", pair " + std::to_string(i + 1),
                     ": expected [elevation, " + std::string(second) + "], two numbers, found " +
                         (pair ? "an array of " + std::to_string(pair->size()) +
                                     (pair->size() == 1 ? " entry" : " entries")
                               : found(item)));
        values.emplace_back(kNotRead, kNotRead);
        continue;
      }
      problems_.remember(item_key + ".elevation", pair->get(0)->source());
      problems_.remember(item_key + "." + std::string(second_key), pair->get(1)->source());
      values.emplace_back(pair->get(0)->value<double>().value_or(kNotRead),
                          pair->get(1)->value<double>().value_or(kNotRead));
    }
    return values;
  }

  // Reports a problem of a key that is present.
  void problem(std::string_view key, std::string value, const std::string& tail) {
    problems_.at(where(key), key_of(key), value, label_of(key), tail);
  }

  // Reports a problem of the section (or stage) as a whole.
  void section_problem(const std::string& tail) {
    problems_.at(where(""), prefix_, "", "[" + label_ + "]", tail);
  }

  void report_unknown(std::initializer_list<std::string_view> keys) {
    report_unknown(std::vector<std::string_view>(keys));
  }
  void report_unknown(const std::vector<std::string_view>& keys) {
    if (!table_) return;
    for (auto&& [key, node] : *table_) {
      if (std::find(keys.begin(), keys.end(), key.str()) != keys.end()) continue;
      problems_.at(key.source(), key_of(key.str()), "", "",
                   "unknown key \"" + std::string(key.str()) + "\" in [" + label_ +
                       "]: expected " + list_of(keys, ""));
    }
  }

  // The place of a key, or of the section when the key is absent.
  toml::source_region where(std::string_view key) const {
    if (table_) {
      if (const toml::node* node = table_->get(key)) return node->source();
      return table_->source();
    }
    return {};
  }

 private:
  static bool fits_32_bits(std::int64_t x) {
    return x >= std::numeric_limits<std::int32_t>::min() &&
           x <= std::numeric_limits<std::int32_t>::max();
  }

  std::string label_of(std::string_view key) const { return key_label(label_, key); }

  const toml::node* lookup(std::string_view key, bool required, const std::string& expected,
                           std::string_view meaning) {
    const toml::node* node = table_ ? table_->get(key) : nullptr;
    if (node) problems_.remember(key_of(key), node->source());
    if (!node && required && table_) {
      problems_.at(table_->source(), key_of(key), "", "",
                   "[" + label_ + "] lacks the key " + std::string(key) + ": expected " +
                       expected + " (" + std::string(meaning) + ")");
    }
    return node;
  }

  const toml::table* table_;
  std::string label_;
  std::string prefix_;
  Problems& problems_;
};

}  // namespace slurox::case_file
