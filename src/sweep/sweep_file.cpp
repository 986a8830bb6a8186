/*
 * Turns the TOML text of a sweep into a SweepPlan: the base case, the varied keys with their
 * values, and the settings of the Monte Carlo draws. Reading goes from the bounded file to the
 * parsed table, then the top-level settings, the varied keys, the draws and at last the base case,
 * which is a file of its own or the rest of the same table. Each step adds its problems to one
 * shared list and goes on with a usable default, so that a user sees them together; only a plan
 * without problems is returned. The plan then maps a case index to the values of its keys by
 * arithmetic, without a stored list of cases. The order matters: settings are held as pointers
 * into the table, and they must be used before the table is stripped down to the case.
 */
#include "sweep/sweep_file.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <toml++/toml.h>

#include "case_file/bounded_file.h"
#include "case_file/case_keys.h"
#include "model/case_problems.h"
#include "case_file/case_table.h"
#include "model/number_text.h"
#include "sweep/random_streams.h"
#include "sweep/sampling.h"
#include "sweep/sweep_vary.h"

namespace slurox::sweeping {

namespace {

using case_file::number_text;

using case_file::found;
using case_file::Problems;

// This list serves twice: it is what may stand beside case = "...", and it is what is erased
// before the rest of the table is read as a case. A new top-level setting has to be added here, or
// it is refused in the first kind of file and taken for a part of the case in the second.
constexpr std::string_view kSettings[] = {"case",   "samples",     "seed",  "vary",
                                          "method", "correlation", "bands", "profiles"};

// The top-level settings other than [vary]: the base case by path, and the
// Monte Carlo draws and seed for keys that do not give their own.
struct Settings {
  // The node pointers in this struct are borrowed from the parsed root table; null means that the
  // setting was not given. They hold only while that table lives and the node is not erased from
  // it.
  const toml::node* case_path = nullptr;
  std::optional<std::int64_t> samples;
  // The place is kept beside the number because a problem with it is found only later, when the
  // varied keys are known.
  toml::source_region samples_where;
  std::optional<std::int64_t> seed;
  toml::source_region seed_where;
  const toml::node* method = nullptr;
  const toml::node* correlation = nullptr;
  const toml::node* bands = nullptr;
};

// method = "random" or "lhs".
SamplingMethod method_of(const toml::node& node, Problems& problems) {
  // An empty optional means that the node is no string, which separates the two wordings of the
  // problem below: an unknown word is quoted, another type is described.
  const std::optional<std::string_view> word =
      node.is_string() ? node.value<std::string_view>() : std::nullopt;
  if (word == "random") return SamplingMethod::Random;
  if (word == "lhs") return SamplingMethod::LatinHypercube;
  problems.at(node.source(), "method", word ? std::string(*word) : "",
              word ? "method = \"" + std::string(*word) + "\"" : "method",
              std::string(word ? " is not known" : ": found " + found(node)) +
                  ": expected \"random\" (draws at random, the default) or \"lhs\" (a Latin "
                  "hypercube)");
  // The default is returned after a problem too, so that the rest of the file is still checked;
  // parse_sweep throws in the end because the problem is on the list.
  return SamplingMethod::Random;
}

// bands = [5, 50, 95]: percentiles, ascending, each from 0 to 100.
std::vector<double> bands_of(const toml::node& node, Problems& problems) {
  const toml::array* array = node.as_array();
  const char* const expected =
      ": expected a list of percentiles from 0 to 100 in ascending order, such as [5, 50, 95]";
  // A value that is no array and an array with nothing in it are both refused here, so bands that
  // are given hold at least one percentile.
  if (!array || array->empty()) {
    problems.at(node.source(), "bands", "", "bands",
                std::string(expected) + ", found " + (array ? "an empty list" : found(node)));
    return {};
  }
  std::vector<double> bands;
  for (std::size_t i = 0; i < array->size(); ++i) {
    const toml::node& item = *array->get(i);
    // An entry that is no number becomes NaN, which fails the range test below and never enters
    // the list.
    const double x = item.value<double>().value_or(NAN);
    // The order is strict, so a repeated percentile is refused as well: in [5, 50, 50] the third
    // entry fails since 50 > 50 is false.
    const bool fits =
        item.is_number() && x >= 0.0 && x <= 100.0 && (bands.empty() || x > bands.back());
    if (!fits) {
      problems.at(item.source(), "bands", "", "bands, entry " + std::to_string(i + 1),
                  std::string(expected) + ", found " +
                      (item.is_number() ? number_text(x) : found(item)));
      // The first bad entry ends the reading with an empty list, since later entries could only be
      // judged against a wrong predecessor.
      return {};
    }
    bands.push_back(x);
  }
  return bands;
}

Settings read_settings(const toml::table& root, Problems& problems) {
  Settings s;
  s.case_path = root.get("case");
  // A case of the wrong type is reported but the pointer stays set. parse_sweep therefore still
  // treats the file as one that names its base case, and does not go on to read the table as a
  // case.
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
  // These three are only looked up here. Whether they have a use at all depends on the varied
  // keys, so sweep_keys and parse_sweep judge them later.
  s.method = root.get("method");
  s.correlation = root.get("correlation");
  s.bands = root.get("bands");
  if (s.case_path) {
    // The case is in its own file: nothing else belongs here.
    for (auto&& [key, node] : root) {
      if (std::find(std::begin(kSettings), std::end(kSettings), key.str()) != std::end(kSettings)) {
        continue;
      }
      problems.at(key.source(), std::string(key.str()), "", "",
                  "unknown " + std::string(node.is_table() ? "section [" : "key \"") +
                      std::string(key.str()) + (node.is_table() ? "]" : "\"") +
                      " in a sweep file with case = \"...\": expected case, samples, seed, "
                      "method, bands, profiles, [vary] and [correlation] (the case's own "
                      "sections go in its file, or in the sweep file without case)");
    }
  }
  return s;
}

// The trimmed parts of "material.C, material.B1".
std::vector<std::string> pair_of(std::string_view text) {
  // Empty parts are kept, so that the caller can tell a malformed name from a good one: "a," gives
  // "a" and "", and "a,b,c" gives three parts. In "material.C, material.B1" the comma is at 10,
  // the next part starts at 11, and its leading space is trimmed.
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    std::string_view part = text.substr(start, comma == std::string_view::npos ? text.npos
                                                                              : comma - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    parts.emplace_back(part);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// [correlation]: "KEY, KEY" = r, a target rank correlation between two Monte
// Carlo keys (their places among the sampled keys).
std::vector<RankCorrelation> correlations_of(const toml::node& node,
                                             const std::vector<std::string>& sampled,
                                             Problems& problems) {
  std::vector<RankCorrelation> found_pairs;
  const toml::table* table = node.as_table();
  if (!table) {
    problems.at(node.source(), "correlation", "", "",
                "correlation: expected the table [correlation], found " + found(node));
    return found_pairs;
  }
  // In the order of the file (TOML's tables keep none), so that the second
  // of two entries of a pair is the one named.
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  // Only pointers to the keys and values are gathered for sorting; the table itself owns them and
  // is not changed.
  for (auto&& [key, value] : *table) entries.emplace_back(&key, &value);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const toml::source_position& p = a.first->source().begin;
    const toml::source_position& q = b.first->source().begin;
    return p.line != q.line ? p.line < q.line : p.column < q.column;
  });
  for (const auto& [key_of, value_of] : entries) {
    const toml::key& key = *key_of;
    const toml::node& value = *value_of;
    const std::string name(key.str());
    const std::string label = "[correlation] \"" + name + "\"";
    const std::vector<std::string> parts = pair_of(name);
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
      problems.at(key.source(), "correlation." + name, "", label,
                  ": expected two varied keys and a comma between them, such as "
                  "\"material.C, material.B1\" = -0.5");
      continue;
    }
    std::size_t places[2] = {0, 0};
    bool known = true;
    for (int i = 0; i < 2; ++i) {
      // The part must match the text of a key exactly. Its index is the place that draw_keys
      // expects, that is, among the sampled keys only and not among all varied keys.
      const auto at = std::find(sampled.begin(), sampled.end(), parts[i]);
      if (at == sampled.end()) {
        problems.at(key.source(), "correlation." + name, parts[i], label,
                    ": " + parts[i] + " is not a key of [vary] with a distribution: only Monte "
                    "Carlo keys are correlated");
        // The loop goes on after a miss, so a pair with two unknown names gets a problem for each.
        // The place stored for a miss is one past the end, and the test after the loop keeps it
        // from being used.
        known = false;
      }
      places[i] = static_cast<std::size_t>(at - sampled.begin());
    }
    if (!known) continue;
    if (places[0] == places[1]) {
      problems.at(key.source(), "correlation." + name, "", label,
                  ": names one key twice: a key's correlation with itself is 1");
      continue;
    }
    const double r = value.value<double>().value_or(NAN);
    // Written as a negated range so that NaN is refused too: each comparison with NaN is false.
    // The ends are excluded because a correlation of exactly 1 or -1 ties two keys together fully.
    if (!value.is_number() || !(r > -1.0 && r < 1.0)) {
      problems.at(value.source(), "correlation." + name, "", label,
                  ": expected a rank correlation greater than -1 and less than 1, found " +
                      (value.is_number() ? number_text(r) : found(value)));
      continue;
    }
    // The pair counts as the same in either order, since correlation is symmetric: "a, b" followed
    // by "b, a" is refused, even with an equal target.
    const bool twice = std::any_of(found_pairs.begin(), found_pairs.end(),
                                   [&places](const RankCorrelation& c) {
                                     return (c.first == places[0] && c.second == places[1]) ||
                                            (c.first == places[1] && c.second == places[0]);
                                   });
    if (twice) {
      problems.at(key.source(), "correlation." + name, "", label,
                  ": correlates a pair of keys given already");
      continue;
    }
    found_pairs.push_back({places[0], places[1], r});
  }
  return found_pairs;
}

// The cases: the grid keys' values and the Monte Carlo keys' samples.
std::vector<SweepKey> sweep_keys(std::vector<Varied>& varied, const Settings& settings,
                                 SweepPlan& plan, Problems& problems) {
  // Whether any key is sampled decides if the Monte Carlo settings mean anything. The test looks
  // at the keys themselves, not at the number of draws, which may be absent because of a problem.
  const bool any_sampled = std::any_of(varied.begin(), varied.end(),
                                       [](const Varied& v) { return v.monte_carlo; });
  plan.samples = 0;
  // Settings without effect are problems rather than ignored, so that a forgotten distribution
  // does not pass as a plain grid sweep.
  if (!any_sampled) {
    const char* const only = ": is read only with a distribution in [vary] (Monte Carlo)";
    if (settings.samples) problems.at(settings.samples_where, "samples", "", "samples", only);
    if (settings.seed) problems.at(settings.seed_where, "seed", "", "seed", only);
    if (settings.method) problems.at(settings.method->source(), "method", "", "method", only);
    if (settings.bands) problems.at(settings.bands->source(), "bands", "", "bands", only);
    if (settings.correlation) {
      problems.at(settings.correlation->source(), "correlation", "", "[correlation]", only);
    }
  }
  if (settings.method) plan.method = method_of(*settings.method, problems);
  // The number of draws that all sampled keys must share; the first sampled key that has one sets
  // it, and the others are compared with it.
  std::optional<std::int64_t> count;
  std::vector<SweepKey> keys;
  std::vector<SampledKey> sampled;
  // Links the columns of the draws back to the keys. With a grid key, a sampled, a grid and a
  // sampled one, this holds 1 and 3, so column 0 goes to keys[1] and column 1 to keys[3].
  std::vector<std::size_t> sampled_places;  // in keys
  bool drawable = true;
  for (Varied& v : varied) {
    if (!v.monte_carlo) {
      // The grid values are moved out of varied here; what later steps read from it is the key's
      // name and place.
      keys.push_back({v.key, false, std::move(v.grid)});
      continue;
    }
    // A key's own number or seed wins over the one at the top of the file.
    const std::optional<std::int64_t> n = v.samples ? v.samples : settings.samples;
    const std::optional<std::int64_t> seed = v.seed ? v.seed : settings.seed;
    if (!n) {
      problems.at(v.where, v.key, "", vary_label(v.key),
                  ": needs the number of draws: samples = N in its table or at the top of the "
                  "sweep file");
    } else if (!count) {
      count = n;
    } else if (*n != *count) {
      // The problem is placed where the differing number was written: in the key's own table, or
      // at the top-level setting that the key fell back on.
      problems.at(v.samples ? v.samples_where : settings.samples_where, v.key, "",
                  vary_label(v.key) + " samples = " + std::to_string(*n),
                  ": every Monte Carlo key takes the same number of draws, one per sample, "
                  "and the first takes " + std::to_string(*count));
    }
    if (!seed) {
      problems.at(v.where, v.key, "", vary_label(v.key),
                  ": needs a seed: seed = S in its table or at the top of the sweep file");
    }
    if (v.distribution && n && seed) {
      sampled.push_back({v.key, *v.distribution, static_cast<std::uint64_t>(*seed)});
    } else {
      drawable = false;
      // A key that cannot be drawn still takes a slot, so that its name is found in [correlation]
      // and the places of later keys stay right. The flag makes sure that nothing is drawn from
      // this empty entry.
      sampled.push_back({v.key, {}, 0});
    }
    sampled_places.push_back(keys.size());
    keys.push_back({v.key, true, {}});
  }
  if (count) plan.samples = static_cast<std::size_t>(*count);
  std::vector<std::string> names;
  for (const SampledKey& k : sampled) names.push_back(k.key);
  // The correlations are read even when no draw is possible, so that their problems are reported
  // along with those of the keys.
  if (settings.correlation && any_sampled) {
    plan.correlations = correlations_of(*settings.correlation, names, problems);
  }
  // A draw needs a distribution, a number and a seed for every sampled key. Differing numbers do
  // not prevent it: the first number is used, and the recorded problem keeps the plan from being
  // returned.
  if (drawable && count) {
    try {
      const std::vector<std::vector<double>> columns =
          draw_keys(sampled, plan.samples, plan.method, plan.correlations);
      for (std::size_t k = 0; k < sampled.size(); ++k) {
        std::vector<CaseValue>& values = keys[sampled_places[k]].values;
        for (const double x : columns[k]) values.emplace_back(x);
      }
    } catch (const std::invalid_argument& error) {
      // Targets that are each in range can still contradict one another. Three keys with -0.9
      // between each pair make no positive definite matrix, because two keys that both run against
      // the third cannot also run against each other so strongly.
      problems.at(settings.correlation->source(), "correlation", "", "[correlation]",
                  std::string(": ") + error.what());
    }
  }
  return keys;
}

// The unknown keys and the keys that name no place of a case are the same in
// every case: found on the first values of the keys that have values, they
// are problems of the sweep file.
void check_keys_on_first_case(const SweepPlan& plan, const std::vector<Varied>& varied,
                              Problems& problems) {
  // A key with a problem of its own is left out: its problem says enough.
  const auto has_problem = [&problems](const std::string& key) {
    return std::any_of(problems.found().begin(), problems.found().end(),
                       [&key](const CaseProblem& p) { return p.key == key || holds(key, p.key); });
  };
  std::vector<CaseChange> changes;
  for (const SweepKey& key : plan.keys) {
    // Keys without values, such as sampled ones that could not be drawn, have nothing to try out
    // and are skipped.
    if (!key.values.empty() && !has_problem(key.key)) {
      changes.push_back({key.key, key.values.front()});
    }
  }
  try {
    (void)with_changes(plan.base, changes);
  } catch (const CaseError& error) {
    for (const CaseProblem& p : error.problems()) {
      // Only problems about the key itself are taken over. One about a value may hold for the
      // first case and not for others, so it is left out here and shows up when that case is run.
      const bool of_the_key = p.message.rfind("unknown ", 0) == 0 ||
                              p.text.rfind("change of ", 0) == 0;
      if (!of_the_key || p.key.empty()) continue;
      for (const Varied& v : varied) {
        if (v.key == p.key || holds(p.key, v.key)) {
          problems.at(v.where, v.key, "", vary_label(v.key), ": " + p.message);
          // One varied key is named for each problem, the first that matches.
          break;
        }
      }
    }
  }
}

std::vector<CaseProblem> placed_problems(const CaseError& error) { return error.problems(); }

}  // namespace

// The product of the grid sizes times the number of samples: 100 samples with grids of 3 and 2
// values make 600 cases. No keys at all give 0, and so does a grid key without values.
std::size_t SweepPlan::case_count() const {
  std::size_t count = samples > 0 ? samples : 1;
  for (const SweepKey& k : keys) {
    if (!k.sampled) count *= k.values.size();
  }
  return keys.empty() ? 0 : count;
}

// Reads the index as digits, the sample first and then the grid with its last key changing
// fastest. With 100 samples and grids A of 3 and B of 2, index 250 is sample 50 of point 2; B
// takes 2 % 2 = 0, the point becomes 1, and A takes its value 1. Each grid point thus sees the
// same samples. The index must be below case_count(), which also means that no grid is empty here.
std::vector<CaseValue> SweepPlan::values_of(std::size_t index) const {
  const std::size_t sample = samples > 0 ? index % samples : 0;
  std::size_t point = samples > 0 ? index / samples : index;
  std::vector<CaseValue> values(keys.size());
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

// A value that is neither a number nor a boolean is taken to be a string; booleans are written as
// the words TOML uses.
std::string value_text(const CaseValue& value) {
  if (const auto* x = std::get_if<double>(&value)) return number_text(*x);
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return std::get<std::string>(value);
}

// Problems are gathered and thrown together at the end. Text that is not valid TOML is the
// exception: without a table nothing else can be checked, so that one is thrown at once.
SweepPlan parse_sweep(std::string_view text, std::string_view name,
                      const std::filesystem::path& folder) {
  Problems problems(name);
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& error) {
    problems.at(error.source(), "", "", "",
                "not a valid TOML file: " + std::string(error.description()));
    throw CaseError(problems.take());
  }

  SweepPlan plan;
  plan.file = std::string(name);
  const Settings settings = read_settings(root, problems);
  std::vector<Varied> varied = read_vary(root, problems);
  // This must come before the checks of profiles and of the number of cases, which read the keys
  // and samples it sets.
  plan.keys = sweep_keys(varied, settings, plan, problems);
  if (const toml::node* node = root.get("bands")) plan.bands = bands_of(*node, problems);
  if (const toml::node* node = root.get("profiles")) {
    // The keys are tested besides the samples, because a sampled key whose number of draws is
    // absent also leaves samples at 0. Its own problem is enough, and profiles is not then called
    // useless.
    if (node->is_boolean() && plan.samples == 0 && !plan.keys.empty() &&
        std::none_of(plan.keys.begin(), plan.keys.end(),
                     [](const SweepKey& k) { return k.sampled; })) {
      problems.at(node->source(), "profiles", "", "profiles",
                  ": is read only with a distribution in [vary] (Monte Carlo)");
    } else if (node->is_boolean()) {
      plan.profiles = *node->value<bool>();
    } else {
      problems.at(node->source(), "profiles", "", "profiles",
                  ": expected true (keep every case's profiles in the ensemble) or false, "
                  "found " + found(*node));
    }
  }

  // The number of cases, without overflow.
  std::size_t count = plan.samples > 0 ? plan.samples : 1;
  bool too_many = false;
  for (const SweepKey& k : plan.keys) {
    if (k.sampled || k.values.empty()) continue;
    // Dividing the limit avoids a product that could overflow. Were the limit 1000 and the count
    // 400, a key of 3 values would give 1000 / 3 = 333, less than 400, hence too many; from then
    // on the count is multiplied by 1 only.
    if (count > kMaxSweepCases / k.values.size()) too_many = true;
    count *= too_many ? 1 : k.values.size();
  }
  // The count is compared once more since samples alone can pass the limit when no grid key is
  // there to trigger the test in the loop.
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
    // A case that is no string gives no path here; read_settings has reported it already.
    if (const auto path = settings.case_path->value<std::string>()) {
      try {
        // The path is relative to the folder handed in, while an absolute path replaces that
        // folder.
        plan.base = read_case(folder / *path);
        have_base = true;
      } catch (const CaseError& error) {
        base_problems = placed_problems(error);
      }
    }
  } else {
    // What is left after this is read as the case. The nodes behind the settings are destroyed, so
    // from here on settings may only be asked whether case_path is null, as is done below.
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

  // The varied keys can only be tried on a base case that was read, and it has to happen before
  // the problems are taken from the list.
  if (have_base) check_keys_on_first_case(plan, varied, problems);
  std::vector<CaseProblem> all = problems.take();
  all.insert(all.end(), base_problems.begin(), base_problems.end());
  // Sorting by place makes sense within one file only. With a separate case file, the sweep file's
  // problems stay first and those of the case follow.
  if (!settings.case_path) case_file::sort_by_place(all);  // one file
  if (!all.empty()) throw CaseError(std::move(all));
  return plan;
}

// Reads at most kMaxCaseFileBytes and parses them, with the folder of the sweep file as the start
// of relative paths. Each way that reading can fail becomes a CaseError with a single problem, so
// callers have one kind of error to handle.
SweepPlan read_sweep(const std::filesystem::path& file) {
  const std::string name = file.string();
  case_file::BoundedText read = case_file::read_bounded_file(file, kMaxCaseFileBytes);
  std::string reason;
  switch (read.status) {
    case case_file::FileRead::Read: return parse_sweep(read.text, name, file.parent_path());
    case case_file::FileRead::CannotOpen: reason = "cannot open the sweep file"; break;
    case case_file::FileRead::Folder: reason = "is a folder, not a sweep file"; break;
    case case_file::FileRead::NotRegular:
      reason = "is not a regular file (a pipe, a device or a socket), not a sweep file";
      break;
    case case_file::FileRead::TooLarge:
      reason = "is larger than " + case_file::size_text(kMaxCaseFileBytes) +
               ", more than a sweep file holds";
      break;
    case case_file::FileRead::Failed: reason = "cannot read the sweep file"; break;
  }
  CaseProblem problem = case_file::unplaced_problem("", "", "", reason);
  // The problem concerns the file as a whole, so it carries the file's name with zeros in place of
  // a line and column.
  case_file::place_problem(problem, name, 0, 0);
  throw CaseError({std::move(problem)});
}

}  // namespace slurox::sweeping
