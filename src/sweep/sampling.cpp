#include "sweep/sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace slurox::sweeping {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInverseSqrtTwoPi = 0.39894228040143267794;
constexpr double kSqrtTwoPi = 2.50662827463100050242;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Beyond this the distribution function is taken from its tail's continued
// fraction, which has no cancellation there; within it from its series.
constexpr double kTailFrom = 3.0;
// Terms of the continued fraction: at x = 3 it has converged to the last
// place long before.
constexpr int kTailTerms = 100;
// Terms of the series within |x| < 3: it has converged by 60.
constexpr int kSeriesTerms = 200;
// Halley steps of the quantile from a start within 4.5e-4: each triples the
// digits.
constexpr int kQuantileSteps = 3;

double density(double x) { return kInverseSqrtTwoPi * portable_exp(-0.5 * x * x); }

// 1 - Phi(x) for x >= kTailFrom: phi(x) / (x + 1/(x + 2/(x + 3/(x + ...)))).
double upper_tail(double x) {
  double t = x;
  for (int k = kTailTerms; k >= 1; --k) t = x + static_cast<double>(k) / t;
  return density(x) / t;
}

double standard_cdf_near(double x) {
  // Phi(x) = 1/2 + phi(x) (x + x^3/3 + x^5/(3 5) + ...), every term of x's sign.
  double term = x;
  double sum = x;
  for (int n = 1; n < kSeriesTerms; ++n) {
    term = term * x * x / static_cast<double>(2 * n + 1);
    sum += term;
    if (std::abs(term) < 1e-17 * std::abs(sum)) break;
  }
  return 0.5 + density(x) * sum;
}

// The untruncated distribution's function and quantile function.
double plain_cdf(const Distribution& d, double x) {
  switch (d.kind) {
    case Distribution::Kind::Uniform:
      if (x <= d.first) return 0.0;
      if (x >= d.second) return 1.0;
      return (x - d.first) / (d.second - d.first);
    case Distribution::Kind::Normal:
      if (d.second == 0.0) return x >= d.first ? 1.0 : 0.0;
      return normal_cdf((x - d.first) / d.second);
    case Distribution::Kind::Lognormal:
      if (x <= 0.0) return 0.0;
      if (d.second == 0.0) return portable_log(x) >= d.first ? 1.0 : 0.0;
      return normal_cdf((portable_log(x) - d.first) / d.second);
  }
  return 0.0;
}

double plain_quantile(const Distribution& d, double u) {
  switch (d.kind) {
    case Distribution::Kind::Uniform: return d.first + (d.second - d.first) * u;
    case Distribution::Kind::Normal: return d.first + d.second * normal_quantile(u);
    case Distribution::Kind::Lognormal:
      return portable_exp(d.first + d.second * normal_quantile(u));
  }
  return 0.0;
}

// The share of the distribution below low and the share up to high.
std::pair<double, double> truncation_bounds(const Distribution& d) {
  return {d.low ? plain_cdf(d, *d.low) : 0.0, d.high ? plain_cdf(d, *d.high) : 1.0};
}

// A uniform number kept inside (0, 1): the distribution function of a draw
// far in a tail rounds to 0 or 1, whose quantile is infinite.
double inside_unit(double u) {
  constexpr double kSmallest = 0x1.0p-60;
  constexpr double kLargest = 1.0 - 0x1.0p-53;
  return std::clamp(u, kSmallest, kLargest);
}

std::vector<std::vector<double>> identity(std::size_t n) {
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) a[i][i] = 1.0;
  return a;
}

// The correlation of normals whose rank correlation is r.
double normal_correlation(double r) { return 2.0 * portable_sin(kPi * r / 6.0); }

// The target correlation of normals between the keys of group (their places
// among all keys), each pair not given 0.
std::vector<std::vector<double>> target_matrix(const std::vector<std::size_t>& group,
                                               const std::vector<RankCorrelation>& correlations) {
  std::vector<std::vector<double>> c = identity(group.size());
  const auto place = [&group](std::size_t key) {
    return static_cast<std::size_t>(std::find(group.begin(), group.end(), key) - group.begin());
  };
  for (const RankCorrelation& r : correlations) {
    const std::size_t i = place(r.first);
    const std::size_t j = place(r.second);
    c[i][j] = c[j][i] = normal_correlation(r.target);
  }
  return c;
}

std::vector<std::vector<double>> factor_of_targets(
    const std::vector<std::size_t>& group, const std::vector<RankCorrelation>& correlations) {
  std::vector<std::vector<double>> p = cholesky(target_matrix(group, correlations));
  if (p.empty()) {
    throw std::invalid_argument(
        "the target rank correlations make no correlation matrix (it is not positive "
        "definite): some of them contradict the others");
  }
  return p;
}

// Solves L y = b for a lower triangular L.
std::vector<double> forward_solve(const std::vector<std::vector<double>>& l,
                                  const std::vector<double>& b) {
  std::vector<double> y(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    double s = b[i];
    for (std::size_t j = 0; j < i; ++j) s -= l[i][j] * y[j];
    y[i] = s / l[i][i];
  }
  return y;
}

std::vector<double> times(const std::vector<std::vector<double>>& l, const std::vector<double>& x) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    for (std::size_t j = 0; j <= i; ++j) y[i] += l[i][j] * x[j];
  }
  return y;
}

// Fisher and Yates's shuffle of 0, 1, ..., n - 1 from the stream.
std::vector<std::size_t> shuffled(std::size_t n, SampleStream& stream) {
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  for (std::size_t i = n; i-- > 1;) {
    const auto j =
        std::min(i, static_cast<std::size_t>(stream.uniform() * static_cast<double>(i + 1)));
    std::swap(order[i], order[j]);
  }
  return order;
}

std::vector<double> hypercube_column(const SampledKey& key, std::size_t count) {
  SampleStream stream(key.seed, key.key);
  const std::vector<std::size_t> strata = shuffled(count, stream);
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double u = (static_cast<double>(strata[i]) + stream.open_uniform()) /
                     static_cast<double>(count);
    values[i] = distribution_quantile(key.distribution, inside_unit(u));
  }
  return values;
}

// The keys with a target, in the order of the keys.
std::vector<std::size_t> correlated_keys(std::size_t keys,
                                         const std::vector<RankCorrelation>& correlations) {
  std::vector<std::size_t> group;
  for (std::size_t k = 0; k < keys; ++k) {
    if (std::any_of(correlations.begin(), correlations.end(),
                    [k](const RankCorrelation& r) { return r.first == k || r.second == k; })) {
      group.push_back(k);
    }
  }
  return group;
}

// Iman and Conover: the values of each key put in the order of the ranks of
// scores whose correlation is the target.
void reorder_to_targets(const std::vector<SampledKey>& keys, const std::vector<std::size_t>& group,
                        const std::vector<RankCorrelation>& correlations,
                        std::vector<std::vector<double>>& columns, std::size_t count) {
  const std::vector<std::vector<double>> p = factor_of_targets(group, correlations);
  if (count < group.size() + 2) return;  // too few samples to order
  std::vector<double> scores(count);
  for (std::size_t j = 0; j < count; ++j) {
    scores[j] = normal_quantile(static_cast<double>(j + 1) / static_cast<double>(count + 1));
  }
  const std::size_t m = group.size();
  std::vector<std::vector<double>> s(m, std::vector<double>(count));
  for (std::size_t g = 0; g < m; ++g) {
    const SampledKey& key = keys[group[g]];
    SampleStream stream(key.seed, key.key + " scores");
    const std::vector<std::size_t> order = shuffled(count, stream);
    for (std::size_t i = 0; i < count; ++i) s[g][i] = scores[order[i]];
  }
  // The correlation the shuffled scores happen to have, to be taken out.
  std::vector<std::vector<double>> e = identity(m);
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      double ab = 0.0, aa = 0.0, bb = 0.0;
      for (std::size_t i = 0; i < count; ++i) {
        ab += s[a][i] * s[b][i];
        aa += s[a][i] * s[a][i];
        bb += s[b][i] * s[b][i];
      }
      e[a][b] = e[b][a] = ab / std::sqrt(aa * bb);  // the scores' mean is 0
    }
  }
  const std::vector<std::vector<double>> q = cholesky(e);
  if (q.empty()) return;  // scores that happen to be dependent: left as drawn
  std::vector<std::vector<double>> t(m, std::vector<double>(count));
  std::vector<double> row(m);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t g = 0; g < m; ++g) row[g] = s[g][i];
    const std::vector<double> mixed = times(p, forward_solve(q, row));
    for (std::size_t g = 0; g < m; ++g) t[g][i] = mixed[g];
  }
  for (std::size_t g = 0; g < m; ++g) {
    std::vector<double>& column = columns[group[g]];
    std::vector<double> sorted = column;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<std::size_t> rank = ranks_of(t[g]);
    for (std::size_t i = 0; i < count; ++i) column[i] = sorted[rank[i]];
  }
}

// The Gaussian copula: each key's normal draws mixed by the factor of the
// target, taken to its marginal.
void copula_columns(const std::vector<SampledKey>& keys, const std::vector<std::size_t>& group,
                    const std::vector<RankCorrelation>& correlations,
                    std::vector<std::vector<double>>& columns, std::size_t count) {
  const std::vector<std::vector<double>> p = factor_of_targets(group, correlations);
  const std::size_t m = group.size();
  std::vector<std::vector<double>> z(m, std::vector<double>(count));
  for (std::size_t g = 0; g < m; ++g) {
    SampleStream stream(keys[group[g]].seed, keys[group[g]].key);
    for (double& x : z[g]) x = stream.normal();
  }
  std::vector<double> row(m);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t g = 0; g < m; ++g) row[g] = z[g][i];
    const std::vector<double> mixed = times(p, row);
    for (std::size_t g = 0; g < m; ++g) {
      columns[group[g]][i] = distribution_quantile(keys[group[g]].distribution,
                                                   inside_unit(normal_cdf(mixed[g])));
    }
  }
}

}  // namespace

double normal_cdf(double x) {
  if (std::isnan(x)) return x;
  if (x <= -kTailFrom) return x == -kInfinity ? 0.0 : upper_tail(-x);
  if (x >= kTailFrom) return x == kInfinity ? 1.0 : 1.0 - upper_tail(x);
  return standard_cdf_near(x);
}

double normal_quantile(double p) {
  if (std::isnan(p) || p < 0.0 || p > 1.0) return std::numeric_limits<double>::quiet_NaN();
  if (p == 0.0) return -kInfinity;
  if (p == 1.0) return kInfinity;
  if (p == 0.5) return 0.0;
  if (p > 0.5) return -normal_quantile(1.0 - p);  // 1 - p exact for p >= 1/2
  // Abramowitz and Stegun's 26.2.23 (within 4.5e-4), then Halley's steps on
  // the distribution function.
  const double t = std::sqrt(-2.0 * portable_log(p));
  double x = -(t - (2.515517 + t * (0.802853 + t * 0.010328)) /
                       (1.0 + t * (1.432788 + t * (0.189269 + t * 0.001308))));
  for (int step = 0; step < kQuantileSteps; ++step) {
    const double u = (normal_cdf(x) - p) * kSqrtTwoPi * portable_exp(0.5 * x * x);
    x = x - u / (1.0 + 0.5 * x * u);
  }
  return x;
}

double portable_sin(double x) {
  // x - x^3/3! + x^5/5! - ...: for |x| <= 1 the term x^23/23! is below 1e-22.
  double term = x;
  double sum = x;
  for (int n = 1; n <= 11; ++n) {
    term = -term * x * x / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

double distribution_cdf(const Distribution& d, double x) {
  if (!d.truncated()) return plain_cdf(d, x);
  if (d.low && x < *d.low) return 0.0;
  if (d.high && x >= *d.high) return 1.0;
  const auto [below, up_to] = truncation_bounds(d);
  return std::clamp((plain_cdf(d, x) - below) / (up_to - below), 0.0, 1.0);
}

double distribution_quantile(const Distribution& d, double u) {
  if (!d.truncated()) return plain_quantile(d, u);
  const auto [below, up_to] = truncation_bounds(d);
  double x = plain_quantile(d, inside_unit(below + u * (up_to - below)));
  if (d.low) x = std::max(x, *d.low);
  if (d.high) x = std::min(x, *d.high);
  return x;
}

double truncated_share(const Distribution& d) {
  const auto [below, up_to] = truncation_bounds(d);
  return up_to - below;
}

std::vector<double> draw_samples(const Distribution& d, std::uint64_t seed, std::string_view key,
                                 std::size_t count) {
  SampleStream stream(seed, key);
  std::vector<double> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (d.truncated()) {
      values.push_back(distribution_quantile(d, stream.open_uniform()));
      continue;
    }
    switch (d.kind) {
      case Distribution::Kind::Uniform:
        values.push_back(d.first + (d.second - d.first) * stream.uniform());
        break;
      case Distribution::Kind::Normal:
        values.push_back(d.first + d.second * stream.normal());
        break;
      case Distribution::Kind::Lognormal:
        values.push_back(portable_exp(d.first + d.second * stream.normal()));
        break;
    }
  }
  return values;
}

std::vector<std::vector<double>> draw_keys(const std::vector<SampledKey>& keys, std::size_t count,
                                           SamplingMethod method,
                                           const std::vector<RankCorrelation>& correlations) {
  std::vector<std::vector<double>> columns(keys.size());
  const std::vector<std::size_t> group = correlated_keys(keys.size(), correlations);
  if (method == SamplingMethod::LatinHypercube) {
    for (std::size_t k = 0; k < keys.size(); ++k) columns[k] = hypercube_column(keys[k], count);
    if (!group.empty()) reorder_to_targets(keys, group, correlations, columns, count);
    return columns;
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (std::find(group.begin(), group.end(), k) == group.end()) {
      columns[k] = draw_samples(keys[k].distribution, keys[k].seed, keys[k].key, count);
    } else {
      columns[k].resize(count);
    }
  }
  if (!group.empty()) copula_columns(keys, group, correlations, columns, count);
  return columns;
}

std::vector<std::vector<double>> cholesky(const std::vector<std::vector<double>>& a) {
  const std::size_t n = a.size();
  std::vector<std::vector<double>> l(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double s = a[i][j];
      for (std::size_t k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
      if (i == j) {
        if (!(s > 1e-12)) return {};
        l[i][i] = std::sqrt(s);
      } else {
        l[i][j] = s / l[j][j];
      }
    }
  }
  return l;
}

std::vector<std::size_t> ranks_of(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&values](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<std::size_t> rank(values.size());
  for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
  return rank;
}

}  // namespace slurox::sweeping
