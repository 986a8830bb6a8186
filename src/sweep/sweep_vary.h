#pragma once
// The table [vary] of a sweep file: its keys, each a grid of values or a
// Monte Carlo distribution with its draws and seed, in the order they are
// written (TOML's tables keep no order: the keys' places give it). The form
// of each is judged here, with every problem placed at its line and column;
// sweep_file.h makes the cases of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "case_file/case_keys.h"
#include "sweep/random_streams.h"
#include "slurox/case.hpp"

namespace slurox::sweeping {

// A key of [vary] as read, before the cases are made.
struct Varied {
  std::string key;
  toml::source_region where;
  std::vector<CaseValue> grid;
  bool monte_carlo = false;  // given by a distribution, even one with problems
  std::optional<Distribution> distribution;
  std::optional<std::int64_t> samples;  // its own, when given in its table
  toml::source_region samples_where;
  std::optional<std::int64_t> seed;
};

// "[vary] KEY", as a problem names the key.
std::string vary_label(const std::string& key);

// One key inside another: "time.output" holds "time.output[2]".
bool holds(const std::string& outer, const std::string& inner);

// The keys of [vary] in the order of the file; its problems go to problems.
std::vector<Varied> read_vary(const toml::table& root, case_file::Problems& problems);

// samples and seed at the top of the file (prefix "") or in the table of the
// key prefix: integers from 1 to kMaxSweepCases and from 0 to 2^63 - 1.
std::optional<std::int64_t> samples_of(const toml::node& node, const std::string& prefix,
                                       case_file::Problems& problems);
std::optional<std::int64_t> seed_of(const toml::node& node, const std::string& prefix,
                                    case_file::Problems& problems);

}  // namespace slurox::sweeping
