#pragma once
// The values of the Monte Carlo keys of a sweep: random draws or a Latin
// hypercube, each key's marginal its distribution, and target rank
// correlations between keys. Everything is computed from the streams of
// random_streams.h with + - * /, sqrt and the portable logarithm and
// exponential, so the values are the same on every machine.
//
// Random draws of keys not correlated are those of the key's stream alone
// (a normal by the polar method; a truncated one, and every uniform and
// lognormal, from the quantile function or the formula of the distribution).
// Correlated random draws go through a Gaussian copula: each key's standard
// normal draws mixed by the Cholesky factor of the correlation of normals
// that gives the target rank correlation, 2 sin(pi r / 6), then taken to
// the key's marginal through the normal distribution function.
//
// A Latin hypercube cuts each key's probability into as many equal strata
// as samples and takes one value in each, at a random place of it, in a
// random order. Correlated keys of a hypercube are put in the order of
// Iman and Conover's method (ranks of van der Waerden scores mixed to the
// target): only the order changes, so each stratum is still taken once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sweep/random_streams.h"

namespace slurox::sweeping {

// The standard normal distribution function and its inverse, to about 1e-15
// (relative in the lower tail). normal_quantile takes p in (0, 1); 0 and 1
// give -infinity and infinity.
double normal_cdf(double x);
double normal_quantile(double p);

// sin x for |x| <= 1, to the last place or so, from + - * / alone.
double portable_sin(double x);

// The distribution function of d (truncation included) and its quantile
// function, u in (0, 1).
double distribution_cdf(const Distribution& d, double x);
double distribution_quantile(const Distribution& d, double u);

// The share of the untruncated distribution that lies in [low, high]: a
// truncation that leaves none (within rounding) cannot be drawn from.
double truncated_share(const Distribution& d);

enum class SamplingMethod { Random, LatinHypercube };

struct SampledKey {
  std::string key;  // its name seeds its stream
  Distribution distribution;
  std::uint64_t seed = 0;
};

// A target rank correlation between keys first and second (their places in
// the keys), in (-1, 1).
struct RankCorrelation {
  std::size_t first = 0;
  std::size_t second = 0;
  double target = 0.0;
};

// The first `count` values of one key drawn at random: what an uncorrelated
// key of a random sweep takes.
std::vector<double> draw_samples(const Distribution& d, std::uint64_t seed, std::string_view key,
                                 std::size_t count);

// The samples of every key, columns[k][i] the value of key k in sample i.
// Throws std::invalid_argument when the targets make no correlation matrix
// (not positive definite).
std::vector<std::vector<double>> draw_keys(const std::vector<SampledKey>& keys, std::size_t count,
                                           SamplingMethod method,
                                           const std::vector<RankCorrelation>& correlations);

// The lower Cholesky factor of a symmetric matrix (rows), or empty when it is
// not positive definite.
std::vector<std::vector<double>> cholesky(const std::vector<std::vector<double>>& a);

// Ranks from 0, ties in the order of their places.
std::vector<std::size_t> ranks_of(const std::vector<double>& values);

}  // namespace slurox::sweeping
