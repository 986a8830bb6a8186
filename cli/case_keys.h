/*
 * Reads typed values out of parsed TOML tables and turns failures into positioned messages instead
 * of exceptions. A Section wraps one table and shares a Problems object with its siblings; its
 * readers go through lookup, then check type and range, and return an empty optional when there is
 * no usable value. A caller that must tell an absent key from a bad one asks has(). Once the keys
 * are read, report_unknown is given the list of accepted names, and at the end take() hands over
 * the sorted messages. The parsed table and the Problems object must outlive the sections.
 */
#pragma once
// Reading the keys of a TOML case file while collecting every problem met,
// each with its place in the file, the key, the value found and what was
// expected, so that a user sees all the mistakes of a case at once.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "cli/number_text.h"

namespace slurox::cli::case_keys {


// The phrases carry their article because they are placed straight after "found " in the messages.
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

// Positive and Negative exclude zero. TOML can write inf and nan, and in_range refuses both for
// every one of these ranges.
enum class Range { Positive, Negative, NonNegative, Finite };

inline std::string expected_number(Range range) {
  switch (range) {
    case Range::Positive: return "a number > 0";
    case Range::Negative: return "a number < 0";
    case Range::NonNegative: return "a number >= 0";
    case Range::Finite: break;
  }
  return "a finite number";
}

inline bool in_range(double x, Range range) {
  // Tested first because the comparisons alone would let infinity through as positive. Zero passes
  // NonNegative and Finite but not Positive.
  if (!std::isfinite(x)) return false;
  switch (range) {
    case Range::Positive: return x > 0.0;
    case Range::Negative: return x < 0.0;
    case Range::NonNegative: return x >= 0.0;
    case Range::Finite: break;
  }
  return true;
}

// Holds views, not copies: the texts behind name and meaning must live as long as the key, as
// string literals do.
struct NumberKey {
  std::string_view name;
  std::string_view meaning;
  Range range;
};

// Collects the problems of one case file, each with its place in the file,
// and gives them back in the order of the file (those of the whole file first).
class Problems {
 public:
  explicit Problems(std::string_view source) : source_(source) {}

  void at(const toml::source_region& where, const std::string& text) {
    std::string line(source_);
    if (where.begin.line != 0) {
      line += ":" + std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column);
    }
    found_.push_back({where.begin.line, where.begin.column, line + ": " + text});
  }
  void at_file(const std::string& text) { at({}, text); }

  bool any() const { return !found_.empty(); }
  std::size_t count() const { return found_.size(); }
  std::vector<std::string> take() {
    std::stable_sort(found_.begin(), found_.end(), [](const Found& x, const Found& y) {
      return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    std::vector<std::string> lines;
    for (Found& problem : found_) lines.push_back(std::move(problem.text));
    // The texts have been moved out, so the list is emptied; afterwards any() is false and the
    // object can collect again.
    found_.clear();
    return lines;
  }

 private:
  struct Found {
    toml::source_index line;
    toml::source_index column;
    std::string text;
  };
  // A view of the caller's text, which must outlive this object.
  std::string_view source_;
  std::vector<Found> found_;
};

// An empty quote gives plain names, as used for lists of keys; with a double quote the words
// appear as they would be typed in the file.
inline std::string list_of(std::initializer_list<std::string_view> names, std::string_view quote) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += std::string(quote) + std::string(name) + std::string(quote);
  }
  return text;
}

// Reads the keys of one section; every key read is marked known, so that the
// keys left over can be reported as unknown.
class Section {
 public:
  // A null table stands for a section that is absent or of the wrong type. The readers then return
  // nothing and stay silent.
  Section(const toml::table* table, std::string name, Problems& problems)
      : table_(table), name_(std::move(name)), problems_(problems) {}

  bool present() const { return table_ != nullptr; }
  // True for a key of whatever type, even one whose value a reader has refused.
  bool has(std::string_view key) const { return table_ && table_->contains(key); }

  std::optional<double> number(const NumberKey& key, bool required) {
    const toml::node* node = lookup(key.name, required, expected_number(key.range), key.meaning);
    if (!node) return std::nullopt;
    const std::string label = "[" + name_ + "] " + std::string(key.name);
    // Integers count as numbers, so a height written as 2 is read as 2.0.
    if (!node->is_number()) {
      problems_.at(node->source(), label + ": expected " + expected_number(key.range) + " (" +
                                       std::string(key.meaning) + "), found " + found(*node));
      return std::nullopt;
    }
    const double x = node->value<double>().value_or(0.0);
    if (!in_range(x, key.range)) {
      problems_.at(node->source(), label + " = " + number_text(x) + " is out of range: expected " +
                                       expected_number(key.range) + " (" +
                                       std::string(key.meaning) + ")");
      return std::nullopt;
    }
    return x;
  }

  // A string key that takes one of the given words; returns its position.
  std::optional<std::size_t> word(std::string_view key, std::string_view meaning,
                                  std::initializer_list<std::string_view> words) {
    const std::string expected = "one of " + list_of(words, "\"");
    // The key is required here, so its absence is reported, unlike in text() and pairs().
    const toml::node* node = lookup(key, true, expected, meaning);
    if (!node) return std::nullopt;
    const std::string label = "[" + name_ + "] " + std::string(key);
    const std::optional<std::string_view> text = node->value<std::string_view>();
    if (!node->is_string() || !text) {
      problems_.at(node->source(), label + ": expected " + expected + ", found " + found(*node));
      return std::nullopt;
    }
    const auto match = std::find(words.begin(), words.end(), *text);
    if (match == words.end()) {
      problems_.at(node->source(),
                   label + " = \"" + std::string(*text) + "\" is not known: expected " + expected);
      return std::nullopt;
    }
    // Counts from 0, whereas code() returns the position plus one.
    return static_cast<std::size_t>(std::distance(words.begin(), match));
  }

  // An array of numbers, each in range; an empty array is allowed.
  std::optional<std::vector<double>> numbers(const NumberKey& key) {
    const std::string element = expected_number(key.range);
    const toml::node* node =
        lookup(key.name, true, "an array of numbers such as [1.0, 2.0]", key.meaning);
    if (!node) return std::nullopt;
    const std::string label = "[" + name_ + "] " + std::string(key.name);
    const toml::array* array = node->as_array();
    if (!array) {
      problems_.at(node->source(), label + ": expected an array of numbers such as [1.0, 2.0] (" +
                                       std::string(key.meaning) + "), found " + found(*node));
      return std::nullopt;
    }
    std::vector<double> values;
    values.reserve(array->size());
    bool good = true;
    // Goes through the whole array even after a bad entry, so that the user sees each of them in
    // one pass. Bad entries are skipped, which would shift the later ones; for that reason the
    // list is discarded when one was found.
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& item = *array->get(i);
      const std::string item_label = label + ", entry " + std::to_string(i + 1);
      if (!item.is_number()) {
        problems_.at(item.source(),
                     item_label + ": expected " + element + ", found " + found(item));
        good = false;
        continue;
      }
      const double x = item.value<double>().value_or(0.0);
      if (!in_range(x, key.range)) {
        problems_.at(item.source(),
                     item_label + " = " + number_text(x) + " is out of range: expected " + element);
        good = false;
        continue;
      }
      values.push_back(x);
    }
    if (!good) return std::nullopt;
    return values;
  }

  // A code given by its word or by its number: returns the code, the number
  // of the word (words[i] is code i + 1) or a number listed in codes (or
  // above the highest of them, when open_above).
  std::optional<std::int32_t> code(std::string_view key, std::string_view meaning,
                                   std::initializer_list<std::string_view> words,
                                   std::initializer_list<std::int32_t> codes, bool required,
                                   bool open_above = false) {
    // The list of codes must not be empty, because the result of max_element is dereferenced.
    const std::int32_t highest = *std::max_element(codes.begin(), codes.end());
    std::string expected = "one of " + list_of(words, "\"") + " or a code ";
    // The highest code gets no comma after it, so the codes have to be listed in ascending order
    // for the text to read well. The codes 1 and 2 with open_above give "or a code 1, 2 or above".
    for (std::int32_t number : codes) {
      expected += std::to_string(number) + (number == highest ? "" : ", ");
    }
    if (open_above) expected += " or above";
    const toml::node* node = lookup(key, required, expected, meaning);
    if (!node) return std::nullopt;
    const std::string label = "[" + name_ + "] " + std::string(key);
    // The exact type test admits real TOML strings alone; other values go on to the number branch
    // or the last message.
    if (const std::optional<std::string_view> text = node->value_exact<std::string>()
                                                         ? node->value<std::string_view>()
                                                         : std::nullopt) {
      const auto match = std::find(words.begin(), words.end(), *text);
      if (match != words.end()) {
        // The result comes from the position and not from codes, so words must be listed in the
        // order of the codes 1, 2, 3 and so on.
        return static_cast<std::int32_t>(std::distance(words.begin(), match)) + 1;
      }
      problems_.at(node->source(),
                   label + " = \"" + std::string(*text) + "\" is not known: expected " + expected);
      return std::nullopt;
    }
    // The exact type again: 2.0 or true is not taken as a code and falls through to the message
    // about the wrong type.
    if (const std::optional<std::int64_t> number = node->value_exact<std::int64_t>()) {
      // With the codes 1 and 2 and open_above, 3 is accepted and 0 is refused; without open_above,
      // 3 is refused as well.
      if (std::find(codes.begin(), codes.end(), *number) != codes.end() ||
          (open_above && *number > highest)) {
        return static_cast<std::int32_t>(*number);
      }
      problems_.at(node->source(), label + " = " + std::to_string(*number) +
                                       " is not a code of it: expected " + expected);
      return std::nullopt;
    }
    problems_.at(node->source(), label + ": expected " + expected + ", found " + found(*node));
    return std::nullopt;
  }

  // Text, such as a folder name.
  std::optional<std::string> text(std::string_view key, std::string_view meaning) {
    const toml::node* node = lookup(key, false, "a text", meaning);
    if (!node) return std::nullopt;
    // No conversion takes place: a number or a date is reported, not turned into text.
    if (const std::optional<std::string> value = node->value_exact<std::string>()) return value;
    problems_.at(node->source(), "[" + name_ + "] " + std::string(key) + ": expected a text (" +
                                     std::string(meaning) + "), found " + found(*node));
    return std::nullopt;
  }

  // An array of [elevation, void ratio] pairs, each elevation finite and each
  // void ratio > 0.
  std::optional<std::vector<std::pair<double, double>>> pairs(std::string_view key,
                                                              std::string_view meaning) {
    const std::string expected = "an array of [elevation, void ratio] pairs such as "
                                 "[[0.0, 3.5], [1.0, 4.2]]";
    const toml::node* node = lookup(key, false, expected, meaning);
    if (!node) return std::nullopt;
    const std::string label = "[" + name_ + "] " + std::string(key);
    const toml::array* array = node->as_array();
    if (!array) {
      problems_.at(node->source(), label + ": expected " + expected + " (" + std::string(meaning) +
                                       "), found " + found(*node));
      return std::nullopt;
    }
    std::vector<std::pair<double, double>> values;
    values.reserve(array->size());
    bool good = true;
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& item = *array->get(i);
      const std::string item_label = label + ", pair " + std::to_string(i + 1);
      const toml::array* pair = item.as_array();
      // The order of the tests matters: the size is checked after the null test and before the
      // entries are fetched, so get(0) and get(1) have something to return.
      if (!pair || pair->size() != 2 || !pair->get(0)->is_number() ||
          !pair->get(1)->is_number()) {
        problems_.at(item.source(), item_label + ": expected [elevation, void ratio], two "
                                                 "numbers, found " +
                                        (pair ? "an array of " + std::to_string(pair->size()) +
                                                    (pair->size() == 1 ? " entry" : " entries")
                                              : found(item)));
        good = false;
        continue;
      }
      const double z = pair->get(0)->value<double>().value_or(0.0);
      const double e = pair->get(1)->value<double>().value_or(0.0);
      // The two halves are checked independently, so a pair with a bad elevation and a bad void
      // ratio yields two messages, each at its own number.
      if (!std::isfinite(z)) {
        problems_.at(pair->get(0)->source(), item_label + ": elevation " + number_text(z) +
                                                 " is out of range: expected a finite number");
        good = false;
      }
      if (!in_range(e, Range::Positive)) {
        problems_.at(pair->get(1)->source(), item_label + ": void ratio " + number_text(e) +
                                                 " is out of range: expected a number > 0");
        good = false;
      }
      // A pair with a bad number is stored too, but the flag makes the function drop the list, so
      // it does not reach the caller.
      values.emplace_back(z, e);
    }
    if (!good) return std::nullopt;
    return values;
  }

  // The place of a key (or of the section when the key is absent), for
  // problems that involve more than one value.
  toml::source_region where(std::string_view key) const {
    if (table_) {
      if (const toml::node* node = table_->get(key)) return node->source();
      return table_->source();
    }
    // Without a table the region is empty, and at() then prints the message without line and
    // column.
    return {};
  }
  toml::source_region where_entry(std::string_view key, std::size_t index) const {
    if (table_) {
      if (const toml::array* array = table_->get_as<toml::array>(key)) {
        if (const toml::node* item = array->get(index)) return item->source();
      }
    }
    // Falls back step by step: the entry, then the key, then the section, so a message gets the
    // closest place that exists.
    return where(key);
  }

  const std::string& name() const { return name_; }

  // Reports a problem of a key that is present.
  void problem(std::string_view key, const std::string& text) {
    // The text is appended directly to the key, so the caller supplies the punctuation: ": reason"
    // or " = value". A key that is absent is placed at its section.
    problems_.at(where(key), "[" + name_ + "] " + std::string(key) + text);
  }

  // The list must name every key the section accepts, optional ones included; one left out is
  // reported as unknown even though a reader has used it.
  void report_unknown(std::initializer_list<std::string_view> keys) {
    if (!table_) return;
    for (auto&& [key, node] : *table_) {
      if (std::find(keys.begin(), keys.end(), key.str()) != keys.end()) continue;
      problems_.at(key.source(), "unknown key \"" + std::string(key.str()) + "\" in [" + name_ +
                                     "]: expected " + list_of(keys, ""));
    }
  }

 private:
  const toml::node* lookup(std::string_view key, bool required, const std::string& expected,
                           std::string_view meaning) {
    const toml::node* node = table_ ? table_->get(key) : nullptr;
    // A missing key is a problem only if it is required and its section exists; it is placed at
    // the section, since the key has no position. Otherwise the null result is the sole sign of
    // absence.
    if (!node && required && table_) {
      problems_.at(table_->source(), "[" + name_ + "] lacks the key " + std::string(key) +
                                         ": expected " + expected + " (" + std::string(meaning) +
                                         ")");
    }
    return node;
  }

  // Not owned: it points into the table parse_case holds, and is null when the section is absent.
  const toml::table* table_;
  std::string name_;
  Problems& problems_;
};

}  // namespace slurox::cli::case_keys
