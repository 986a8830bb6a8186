#pragma once
// The sweep file of `slurox sweep`: a base case and the keys it varies
// (docs/sweep.md).
//
//   case = "tailings_slurry.toml"       # the base case, relative to this file;
//                                       # or the case's own sections here
//   samples = 200                       # Monte Carlo keys: draws and seed
//   seed = 1
//   method = "lhs"                      # or "random", the default
//   bands = [5, 50, 95]                 # the percentiles of an ensemble's bands
//   profiles = true                     # the ensemble keeps each case's profiles
//   [vary]
//   "material.C" = [5e-6, 1e-5, 2e-5]   # a grid: every value with every other
//   "layer.H0" = [8.0, 10.0]
//   "material.A1" = { distribution = "normal", mean = 5.0, sd = 0.2 }
//   "material.B1" = { distribution = "normal", mean = -0.2, sd = 0.01, high = -0.1 }
//   [correlation]
//   "material.A1, material.B1" = -0.5   # a target rank correlation
//
// The cases are every combination of the grid keys' values, in the order the
// keys are written, the last key varying fastest; with Monte Carlo keys, each
// combination is run with every sample, the samples varying fastest of all.
// Sample i takes the i-th value of each Monte Carlo key (sampling.h).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "slurox/case.hpp"
#include "sweep/sampling.h"

namespace slurox::sweeping {

// More cases than a sweep file may make: far beyond a study of one machine.
inline constexpr std::size_t kMaxSweepCases = 1000000;

struct SweepKey {
  std::string key;  // a key of the case file, "material.C"
  bool sampled = false;
  // A grid key: its values in their order; a Monte Carlo key: its samples.
  std::vector<CaseValue> values;
};

struct SweepPlan {
  std::filesystem::path file;
  Case base;
  std::vector<SweepKey> keys;  // in the order of the file
  std::size_t samples = 0;     // draws of the Monte Carlo keys; 0 when there is none
  SamplingMethod method = SamplingMethod::Random;
  // Target rank correlations between Monte Carlo keys, by their places
  // among the Monte Carlo keys.
  std::vector<RankCorrelation> correlations;
  // The percentiles of an ensemble's bands.
  std::vector<double> bands{5.0, 50.0, 95.0};
  // Whether an ensemble keeps every case's profiles at its output times.
  bool profiles = false;

  std::size_t case_count() const;
  // The value of each key in the case `index` (from 0), in the order of keys.
  std::vector<CaseValue> values_of(std::size_t index) const;
  std::vector<CaseChange> changes_of(std::size_t index) const;
};

// Reads a sweep file and its base case. Throws CaseError with every problem,
// each placed at its line and column in the sweep file (or in the base case
// file, for a problem of the base case): a key or a value of the wrong form,
// a key of [vary] that the case file does not have, a base case that cannot
// be run.
SweepPlan read_sweep(const std::filesystem::path& file);

// The same from the text of a sweep file; `name` opens the text of every
// problem, and the base case's file is taken relative to folder.
SweepPlan parse_sweep(std::string_view text, std::string_view name,
                      const std::filesystem::path& folder);

// A value as the sweep's table shows it: a number in the shortest text that
// reads back as the same double, an integer, a word.
std::string value_text(const CaseValue& value);

}  // namespace slurox::sweeping
