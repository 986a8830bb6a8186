#include "cli/case_file.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

#include <toml++/toml.h>

#include "cli/number_text.h"
#include "slurox/slurox.h"

namespace slurox::cli {

CaseError::CaseError(std::vector<std::string> problems)
    : std::runtime_error(problems.empty() ? std::string("invalid case file") : problems.front()),
      problems_(std::move(problems)) {}

RunInputs Case::run_inputs() const {
  RunInputs inputs_with_profile = inputs;
  inputs_with_profile.given_ZNODE = elevation;
  inputs_with_profile.given_ERATIO = void_ratio;
  return inputs_with_profile;
}

namespace {

constexpr std::size_t kMaxOutputTimes = 50;  // OPT has 50 entries

std::string found(const toml::node& node) {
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

enum class Range { Positive, Negative, NonNegative, Finite };

std::string expected_number(Range range) {
  switch (range) {
    case Range::Positive: return "a number > 0";
    case Range::Negative: return "a number < 0";
    case Range::NonNegative: return "a number >= 0";
    case Range::Finite: break;
  }
  return "a finite number";
}

bool in_range(double x, Range range) {
  if (!std::isfinite(x)) return false;
  switch (range) {
    case Range::Positive: return x > 0.0;
    case Range::Negative: return x < 0.0;
    case Range::NonNegative: return x >= 0.0;
    case Range::Finite: break;
  }
  return true;
}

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
  std::vector<std::string> take() {
    std::stable_sort(found_.begin(), found_.end(), [](const Found& x, const Found& y) {
      return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    std::vector<std::string> lines;
    for (Found& problem : found_) lines.push_back(std::move(problem.text));
    found_.clear();
    return lines;
  }

 private:
  struct Found {
    toml::source_index line;
    toml::source_index column;
    std::string text;
  };
  std::string_view source_;
  std::vector<Found> found_;
};

std::string list_of(std::initializer_list<std::string_view> names, std::string_view quote) {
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
  Section(const toml::table* table, std::string name, Problems& problems)
      : table_(table), name_(std::move(name)), problems_(problems) {}

  bool present() const { return table_ != nullptr; }
  bool has(std::string_view key) const { return table_ && table_->contains(key); }

  std::optional<double> number(const NumberKey& key, bool required) {
    const toml::node* node = lookup(key.name, required, expected_number(key.range), key.meaning);
    if (!node) return std::nullopt;
    const std::string label = "[" + name_ + "] " + std::string(key.name);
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

  // The place of a key (or of the section when the key is absent), for
  // problems that involve more than one value.
  toml::source_region where(std::string_view key) const {
    if (table_) {
      if (const toml::node* node = table_->get(key)) return node->source();
      return table_->source();
    }
    return {};
  }
  toml::source_region where_entry(std::string_view key, std::size_t index) const {
    if (table_) {
      if (const toml::array* array = table_->get_as<toml::array>(key)) {
        if (const toml::node* item = array->get(index)) return item->source();
      }
    }
    return where(key);
  }

  const std::string& name() const { return name_; }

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
    if (!node && required && table_) {
      problems_.at(table_->source(), "[" + name_ + "] lacks the key " + std::string(key) +
                                         ": expected " + expected + " (" + std::string(meaning) +
                                         ")");
    }
    return node;
  }

  const toml::table* table_;
  std::string name_;
  Problems& problems_;
};

constexpr std::string_view kSections[] = {"soil", "column", "profile", "boundaries", "time"};

// Finds a section of the file; a missing required one is reported.
Section section(const toml::table& root, std::string_view name, bool required, Problems& problems) {
  const toml::node* node = root.get(name);
  if (!node) {
    if (required) problems.at_file("the section [" + std::string(name) + "] is missing");
    return Section(nullptr, std::string(name), problems);
  }
  if (!node->is_table()) {
    problems.at(node->source(), std::string(name) + ": expected the section [" + std::string(name) +
                                    "], found " + found(*node));
    return Section(nullptr, std::string(name), problems);
  }
  return Section(node->as_table(), std::string(name), problems);
}

void report_unknown_sections(const toml::table& root, Problems& problems) {
  for (auto&& [key, node] : root) {
    if (std::find(std::begin(kSections), std::end(kSections), key.str()) != std::end(kSections)) {
      continue;
    }
    problems.at(key.source(), "unknown " + std::string(node.is_table() ? "section [" : "key \"") +
                                  std::string(key.str()) + (node.is_table() ? "]" : "\"") +
                                  ": expected the sections [soil], [column], [profile], "
                                  "[boundaries] and [time]");
  }
}

void read_soil(Section soil, RunInputs& in) {
  const std::pair<NumberKey, double RunInputs::*> keys[] = {
      {{"A1", "constant of the compression law e = A1 (sigma' + Z1)^B1", Range::Positive},
       &RunInputs::A1},
      {{"B1", "exponent of the compression law", Range::Negative}, &RunInputs::B1},
      {{"Z1", "stress offset of the compression law", Range::Positive}, &RunInputs::Z1},
      {{"C", "constant of the conductivity law k = C e^D, a velocity", Range::Positive},
       &RunInputs::C},
      {{"D", "exponent of the conductivity law", Range::Finite}, &RunInputs::D},
      {{"GS", "specific gravity of the solids", Range::Positive}, &RunInputs::GS},
      {{"GW", "unit weight of water", Range::Positive}, &RunInputs::GW},
  };
  for (const auto& [key, member] : keys) {
    if (const auto x = soil.number(key, true)) in.*member = *x;
  }
  soil.report_unknown({"A1", "B1", "Z1", "C", "D", "GS", "GW"});
}

void read_boundaries(Section boundaries, RunInputs& in) {
  // The codes of the run: top 1 evaporation, 2 surcharge; bottom 1 to 4.
  if (const auto top =
          boundaries.word("top", "boundary condition at the top", {"evaporation", "surcharge"})) {
    in.top_code = static_cast<std::int32_t>(*top) + 1;
  }
  if (const auto bottom =
          boundaries.word("bottom", "boundary condition at the bottom",
                          {"impervious", "pressure_head", "pervious", "velocity"})) {
    in.bottom_code = static_cast<std::int32_t>(*bottom) + 1;
  }
  boundaries.report_unknown({"top", "bottom"});
}

void read_time(Section time, RunInputs& in, Problems& problems) {
  in.starting_time = 0.0;
  if (time.has("start")) {
    if (const auto x =
            time.number({"start", "real time of the initial state", Range::Finite}, false)) {
      in.starting_time = *x;
    }
  }
  if (const auto x = time.number({"max_step", "largest time step", Range::Positive}, true)) {
    in.MAXDT = *x;
  }
  const auto output =
      time.numbers({"output", "output times, ascending, after the start", Range::Finite});
  time.report_unknown({"start", "max_step", "output"});
  if (!output) return;

  if (output->size() > kMaxOutputTimes) {
    problems.at(time.where("output"), "[time] output holds " + std::to_string(output->size()) +
                                          " times: at most " + std::to_string(kMaxOutputTimes) +
                                          " are allowed");
    return;
  }
  bool good = true;
  for (std::size_t i = 0; i < output->size(); ++i) {
    const double t = (*output)[i];
    const std::string label =
        "[time] output, entry " + std::to_string(i + 1) + " = " + number_text(t);
    if (i == 0 && !(t > in.starting_time)) {
      problems.at(
          time.where_entry("output", i),
          label + ": output times must come after the start " + number_text(in.starting_time));
      good = false;
    } else if (i > 0 && !(t > (*output)[i - 1])) {
      problems.at(time.where_entry("output", i),
                  label + ": output times must ascend, and this one is not after entry " +
                      std::to_string(i) + " = " + number_text((*output)[i - 1]));
      good = false;
    }
  }
  if (!good) return;
  in.NO = static_cast<std::int32_t>(output->size());
  std::copy(output->begin(), output->end(), in.OPT.begin());
}

void read_profile(Section profile, Case& run_case, Problems& problems) {
  auto elevation = profile.numbers(
      {"elevation", "node elevations from the bottom up, increasing", Range::Finite});
  auto void_ratio =
      profile.numbers({"void_ratio", "void ratio e at each elevation", Range::Positive});
  profile.report_unknown({"elevation", "void_ratio"});
  if (!elevation || !void_ratio) return;

  if (elevation->size() != void_ratio->size()) {
    problems.at(profile.where("void_ratio"),
                "[profile] void_ratio holds " + std::to_string(void_ratio->size()) +
                    " values and elevation " + std::to_string(elevation->size()) +
                    ": give one void ratio per elevation");
    return;
  }
  if (elevation->size() < 2 || elevation->size() > SLUROX_NODE_CAPACITY) {
    problems.at(profile.where("elevation"),
                "[profile] elevation holds " + std::to_string(elevation->size()) +
                    " values: a profile needs 2 to " + std::to_string(SLUROX_NODE_CAPACITY));
    return;
  }
  for (std::size_t i = 1; i < elevation->size(); ++i) {
    if (!((*elevation)[i] > (*elevation)[i - 1])) {
      problems.at(profile.where_entry("elevation", i),
                  "[profile] elevation, entry " + std::to_string(i + 1) + " = " +
                      number_text((*elevation)[i]) +
                      ": elevations must increase from the bottom up, and this one is not above "
                      "entry " +
                      std::to_string(i) + " = " + number_text((*elevation)[i - 1]));
      return;
    }
  }
  run_case.elevation = std::move(*elevation);
  run_case.void_ratio = std::move(*void_ratio);
}

void read_column(Section column, bool continued, double profile_height, RunInputs& in) {
  const NumberKey h0{"H0", "initial height of the slurry", Range::Positive};
  if (continued) {
    // The height the layer was placed at: a pervious or pressure-head base
    // takes its water level from it. Without one, the given profile's height.
    in.H0 = profile_height;
    if (column.has("H0")) {
      if (const auto x = column.number(h0, false)) in.H0 = *x;
    }
  } else if (const auto x = column.number(h0, true)) {
    in.H0 = *x;
  }
  if (const auto x = column.number(
          {"ME", "minimum void ratio: a node reaching it stops the run", Range::NonNegative},
          true)) {
    in.ME = *x;
  }
  column.report_unknown({"H0", "ME"});
}

}  // namespace

Case parse_case(std::string_view toml_text, std::string_view source_name) {
  Problems problems(source_name);
  toml::table root;
  try {
    root = toml::parse(toml_text, source_name);
  } catch (const toml::parse_error& error) {
    problems.at(error.source(), "not a valid TOML file: " + std::string(error.description()));
    throw CaseError(problems.take());
  }

  Case run_case;
  RunInputs& in = run_case.inputs;
  in.desiccation_code = 2;
  in.staged_filling_code = 2;

  report_unknown_sections(root, problems);
  read_soil(section(root, "soil", true, problems), in);

  Section profile = section(root, "profile", false, problems);
  if (profile.present()) read_profile(profile, run_case, problems);
  // A [profile] section makes a continued run even when its arrays were bad,
  // so that H0 is not asked for in that case as well.
  const bool continued = profile.present();
  const double profile_height =
      run_case.continued() ? run_case.elevation.back() - run_case.elevation.front() : 0.0;
  read_column(section(root, "column", true, problems), continued, profile_height, in);

  read_boundaries(section(root, "boundaries", true, problems), in);
  read_time(section(root, "time", true, problems), in, problems);

  if (problems.any()) throw CaseError(problems.take());

  if (run_case.continued()) {
    in.continue_code = 1;
    in.ND = static_cast<std::int32_t>(run_case.elevation.size());
  } else {
    in.continue_code = 2;
    in.ND = 0;
  }
  return run_case;
}

Case read_case_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw CaseError({path.string() + ": cannot open the case file"});
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw CaseError({path.string() + ": cannot read the case file"});
  return parse_case(text.str(), path.string());
}

}  // namespace slurox::cli
