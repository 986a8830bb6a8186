// The samples of Monte Carlo keys: each marginal against its distribution
// (a Kolmogorov-Smirnov test at a fixed seed, the distribution function taken
// from the maths library, not from the code under test), each stratum of a
// Latin hypercube taken once, rank correlations within 0.05 of their targets,
// and the normal distribution function and its inverse against the maths
// library.

#include "sweep/sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace slurox::sweeping {
namespace {

using Kind = Distribution::Kind;

double reference_normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// The distribution function, truncation included, from the maths library.
double reference_cdf(const Distribution& d, double x) {
  const auto plain = [&d](double v) {
    switch (d.kind) {
      case Kind::Uniform: return std::clamp((v - d.first) / (d.second - d.first), 0.0, 1.0);
      case Kind::Normal: return reference_normal_cdf((v - d.first) / d.second);
      case Kind::Lognormal:
        return v <= 0.0 ? 0.0 : reference_normal_cdf((std::log(v) - d.first) / d.second);
    }
    return 0.0;
  };
  const double below = d.low ? plain(*d.low) : 0.0;
  const double up_to = d.high ? plain(*d.high) : 1.0;
  return std::clamp((plain(x) - below) / (up_to - below), 0.0, 1.0);
}

// The largest distance between the samples' distribution and d's.
double ks_distance(std::vector<double> x, const Distribution& d) {
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  double largest = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double f = reference_cdf(d, x[i]);
    largest = std::max({largest, f - static_cast<double>(i) / n,
                        static_cast<double>(i + 1) / n - f});
  }
  return largest;
}

double spearman(const std::vector<double>& a, const std::vector<double>& b) {
  const auto rank = [](const std::vector<double>& v) {
    std::vector<std::size_t> order(v.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&v](std::size_t i, std::size_t j) { return v[i] < v[j]; });
    std::vector<double> r(v.size());
    for (std::size_t k = 0; k < order.size(); ++k) r[order[k]] = static_cast<double>(k);
    return r;
  };
  const std::vector<double> ra = rank(a);
  const std::vector<double> rb = rank(b);
  const double mean = (static_cast<double>(a.size()) - 1.0) / 2.0;
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (ra[i] - mean) * (rb[i] - mean);
    aa += (ra[i] - mean) * (ra[i] - mean);
    bb += (rb[i] - mean) * (rb[i] - mean);
  }
  return ab / std::sqrt(aa * bb);
}

struct Marginal {
  const char* name;
  Distribution d;
};

const std::vector<Marginal>& marginals() {
  static const std::vector<Marginal> all = {
      {"uniform on [2, 5]", {Kind::Uniform, 2.0, 5.0, {}, {}}},
      {"normal, mean 10, sd 2", {Kind::Normal, 10.0, 2.0, {}, {}}},
      {"lognormal, mu -11.5, sigma 0.3", {Kind::Lognormal, -11.5, 0.3, {}, {}}},
      {"normal truncated to [9, 14]", {Kind::Normal, 10.0, 2.0, 9.0, 14.0}},
      {"normal truncated above 8.5", {Kind::Normal, 10.0, 2.0, {}, 8.5}},
      {"lognormal truncated below 1.2e-5", {Kind::Lognormal, -11.5, 0.3, 1.2e-5, {}}},
  };
  return all;
}

constexpr std::size_t kSamples = 2000;

TEST(Sampling, EachMarginalPassesAKolmogorovSmirnovTest) {
  // The critical distance of the test at the 1 % level; a hypercube's
  // marginal is within a stratum, 1/n, of its distribution everywhere.
  const double critical = 1.628 / std::sqrt(static_cast<double>(kSamples));
  for (const SamplingMethod method : {SamplingMethod::Random, SamplingMethod::LatinHypercube}) {
    for (const Marginal& m : marginals()) {
      SCOPED_TRACE(std::string(m.name) +
                   (method == SamplingMethod::Random ? ", random" : ", Latin hypercube"));
      const std::vector<std::vector<double>> columns =
          draw_keys({{"material.C", m.d, 11}}, kSamples, method, {});
      ASSERT_EQ(columns.size(), 1u);
      ASSERT_EQ(columns[0].size(), kSamples);
      for (const double x : columns[0]) {
        ASSERT_TRUE(std::isfinite(x));
        if (m.d.low) {
          ASSERT_GE(x, *m.d.low);
        }
        if (m.d.high) {
          ASSERT_LE(x, *m.d.high);
        }
      }
      const double distance = ks_distance(columns[0], m.d);
      EXPECT_LT(distance, critical);
      if (method == SamplingMethod::LatinHypercube) {
        EXPECT_LE(distance, 1.0 / kSamples + 1e-9);
      }
    }
  }
}

// The stratum of each value of a hypercube of n samples: its probability in
// n equal parts.
std::vector<std::size_t> strata_of(const std::vector<double>& x, const Distribution& d) {
  std::vector<std::size_t> strata;
  for (const double v : x) {
    strata.push_back(static_cast<std::size_t>(reference_cdf(d, v) * static_cast<double>(x.size())));
  }
  std::sort(strata.begin(), strata.end());
  return strata;
}

struct Target {
  std::size_t first, second;
  double r;
};

TEST(Sampling, CorrelatedKeysMeetTheirTargetRankCorrelations) {
  const std::vector<SampledKey> keys = {{"material.C", marginals()[2].d, 3},
                                        {"material.B1", marginals()[3].d, 3},
                                        {"layer.H0", marginals()[0].d, 4},
                                        {"material.A1", marginals()[1].d, 3}};
  const std::vector<RankCorrelation> targets = {{0, 1, -0.5}, {0, 2, 0.3}, {1, 3, 0.7}};
  std::vector<std::size_t> all(kSamples);
  std::iota(all.begin(), all.end(), std::size_t{0});
  for (const SamplingMethod method : {SamplingMethod::Random, SamplingMethod::LatinHypercube}) {
    SCOPED_TRACE(method == SamplingMethod::Random ? "random" : "Latin hypercube");
    const std::vector<std::vector<double>> x = draw_keys(keys, kSamples, method, targets);
    for (const RankCorrelation& t : targets) {
      EXPECT_NEAR(spearman(x[t.first], x[t.second]), t.target, 0.05)
          << keys[t.first].key << ", " << keys[t.second].key;
    }
    // Pairs without a target are left independent (of the targets'
    // consequences: 0.3 and -0.5 through material.C leave B1 and H0 little).
    EXPECT_NEAR(spearman(x[2], x[3]), 0.0, 0.05);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      SCOPED_TRACE(keys[k].key);
      EXPECT_LT(ks_distance(x[k], keys[k].distribution), 1.628 / std::sqrt(double(kSamples)));
      // Reordered by the targets, the hypercube still takes each stratum once.
      if (method == SamplingMethod::LatinHypercube) {
        EXPECT_EQ(strata_of(x[k], keys[k].distribution), all);
      }
    }
  }
}

TEST(Sampling, TheHypercubeTakesEachStratumOnce) {
  for (const std::size_t n : {1u, 2u, 7u, 100u}) {
    for (const Marginal& m : marginals()) {
      SCOPED_TRACE(std::string(m.name) + ", " + std::to_string(n) + " samples");
      const std::vector<std::vector<double>> x =
          draw_keys({{"layer.H0", m.d, 1}}, n, SamplingMethod::LatinHypercube, {});
      std::vector<std::size_t> all(n);
      std::iota(all.begin(), all.end(), std::size_t{0});
      EXPECT_EQ(strata_of(x[0], m.d), all);
    }
  }
}

TEST(Sampling, ContradictoryTargetsAreRefused) {
  // a with b and a with c near 1, b with c near -1: no correlation matrix.
  const Distribution d{Kind::Normal, 0.0, 1.0, {}, {}};
  const std::vector<SampledKey> keys = {{"a", d, 1}, {"b", d, 1}, {"c", d, 1}};
  const std::vector<RankCorrelation> targets = {{0, 1, 0.9}, {0, 2, 0.9}, {1, 2, -0.9}};
  for (const SamplingMethod method : {SamplingMethod::Random, SamplingMethod::LatinHypercube}) {
    EXPECT_THROW(draw_keys(keys, 50, method, targets), std::invalid_argument);
  }
}

TEST(Sampling, KeysWithoutTargetsKeepTheirOwnDraws) {
  // A key's random draws are those of its stream alone, whatever the others
  // and their correlations.
  const Distribution d{Kind::Normal, 1.0, 0.5, {}, {}};
  const std::vector<double> alone = draw_samples(d, 42, "material.D", 30);
  const std::vector<SampledKey> keys = {{"material.C", d, 42}, {"material.D", d, 42},
                                        {"material.B1", d, 42}};
  EXPECT_EQ(draw_keys(keys, 30, SamplingMethod::Random, {{0, 2, 0.4}})[1], alone);
  EXPECT_EQ(draw_keys(keys, 30, SamplingMethod::Random, {})[1], alone);
}

TEST(Sampling, NormalDistributionFunctionAndItsInverse) {
  for (double z = -37.0; z <= 8.0; z += 0.125) {
    const double reference = reference_normal_cdf(z);
    EXPECT_NEAR(normal_cdf(z), reference, 1e-12 * reference) << "z = " << z;
  }
  for (const double p : {1e-300, 1e-50, 1e-12, 1e-6, 0.001, 0.025, 0.2, 0.5, 0.7, 0.975,
                         0.999999, 1.0 - 0x1.0p-53}) {
    const double z = normal_quantile(p);
    // Against the maths library's distribution function: the quantile's
    // probability is p, relative in the lower tail.
    const double back = p < 0.5 ? reference_normal_cdf(z) : 1.0 - reference_normal_cdf(z);
    const double target = p < 0.5 ? p : 1.0 - p;
    EXPECT_NEAR(back, target, 1e-10 * target) << "p = " << p;
  }
  EXPECT_EQ(normal_quantile(0.5), 0.0);
  EXPECT_EQ(normal_quantile(0.0), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(normal_quantile(1.0), std::numeric_limits<double>::infinity());
  for (double x = -1.0; x <= 1.0; x += 0.0625) EXPECT_NEAR(portable_sin(x), std::sin(x), 2.3e-16);  // two units of the last place
}

}  // namespace
}  // namespace slurox::sweeping
