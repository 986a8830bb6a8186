// The draws of a Monte Carlo sweep: the seed of a key's stream from published
// test vectors of its two hashes, the logarithm and exponential against the
// maths library, the same values for the same seed and key, and samples that
// follow their distributions (mean and spread of 2000 draws, worked out here).

#include "sweep/random_streams.h"
#include "sweep/sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace slurox::sweeping {
namespace {

TEST(SweepSeeds, HashesMatchTheirPublishedVectors) {
  EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ULL);
  // SplitMix64 from the state 0: its outputs are those of the states
  // 0, g, 2g, ... with g its increment.
  constexpr std::uint64_t g = 0x9e3779b97f4a7c15ULL;
  EXPECT_EQ(splitmix_64(0), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(splitmix_64(g), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(splitmix_64(2 * g), 0x06c45d188009454fULL);
}

// Within a few units of the last place of the library's result.
::testing::AssertionResult within_ulps(double x, double reference, double ulps) {
  const double ulp = std::nextafter(std::abs(reference), std::numeric_limits<double>::infinity()) -
                     std::abs(reference);
  if (std::abs(x - reference) <= ulps * ulp) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << x << " is " << std::abs(x - reference) / ulp
                                       << " units of the last place from " << reference;
}

TEST(SweepSeeds, LogarithmAndExponentialAgreeWithTheMathsLibrary) {
  for (const double x : {1e-300, 4.9e-324, 1e-20, 0.001, 0.1, 0.5, 0.7071, 0.9999999, 1.0000001,
                         1.5, 2.0, 2.718281828459045, 10.0, 12345.678, 1e100, 1.7e308}) {
    EXPECT_TRUE(within_ulps(portable_log(x), std::log(x), 2.0)) << "ln " << x;
  }
  EXPECT_EQ(portable_log(1.0), 0.0);
  EXPECT_EQ(portable_log(0.0), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(portable_log(-1.0)));
  for (const double x : {-700.0, -50.5, -1.0, -1e-10, 1e-12, 0.3465, 0.5, 1.0, 2.5, 33.3, 700.0,
                         709.7}) {
    EXPECT_TRUE(within_ulps(portable_exp(x), std::exp(x), 2.0)) << "exp " << x;
  }
  EXPECT_EQ(portable_exp(0.0), 1.0);
  EXPECT_EQ(portable_exp(800.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(portable_exp(-800.0), 0.0);
}

struct Moments {
  double mean = 0.0;
  double sd = 0.0;
};

Moments moments(const std::vector<double>& x) {
  double sum = 0.0;
  for (const double v : x) sum += v;
  const double mean = sum / static_cast<double>(x.size());
  double squares = 0.0;
  for (const double v : x) squares += (v - mean) * (v - mean);
  return {mean, std::sqrt(squares / static_cast<double>(x.size() - 1))};
}

constexpr std::size_t kDraws = 2000;

TEST(SweepSamples, SameSeedAndKeyGiveTheSameValues) {
  const Distribution normal{Distribution::Kind::Normal, 1.0, 0.5};
  const std::vector<double> a = draw_samples(normal, 42, "material.C", 50);
  EXPECT_EQ(a, draw_samples(normal, 42, "material.C", 50));
  // The first values do not depend on how many are drawn.
  const std::vector<double> first = draw_samples(normal, 42, "material.C", 7);
  EXPECT_EQ(first, std::vector<double>(a.begin(), a.begin() + 7));
  // Another seed or another key is another stream.
  EXPECT_NE(a, draw_samples(normal, 43, "material.C", 50));
  EXPECT_NE(a, draw_samples(normal, 42, "material.D", 50));
}

TEST(SweepSamples, ValuesFollowTheirDistribution) {
  // The mean of n draws is within 4 standard errors of the distribution's
  // mean; the standard deviation within 10 %.
  const auto check = [](const std::vector<double>& x, double mean, double sd) {
    const Moments m = moments(x);
    EXPECT_NEAR(m.mean, mean, 4.0 * sd / std::sqrt(static_cast<double>(x.size())));
    EXPECT_NEAR(m.sd, sd, 0.1 * sd);
  };
  {
    SCOPED_TRACE("uniform on [2, 5)");
    const auto x = draw_samples({Distribution::Kind::Uniform, 2.0, 5.0}, 7, "layer.H0", kDraws);
    check(x, 3.5, 3.0 / std::sqrt(12.0));
    for (const double v : x) {
      EXPECT_GE(v, 2.0);
      EXPECT_LT(v, 5.0);
    }
    // A quarter of the draws in each quarter of the range, within 4 sd of a binomial count.
    const double limit = 4.0 * std::sqrt(kDraws * 0.25 * 0.75);
    for (int q = 0; q < 4; ++q) {
      std::size_t inside = 0;
      for (const double v : x) inside += v >= 2.0 + 0.75 * q && v < 2.75 + 0.75 * q;
      EXPECT_NEAR(static_cast<double>(inside), kDraws / 4.0, limit) << "quarter " << q;
    }
  }
  {
    SCOPED_TRACE("normal, mean 10, sd 2");
    const auto x = draw_samples({Distribution::Kind::Normal, 10.0, 2.0}, 7, "layer.H0", kDraws);
    check(x, 10.0, 2.0);
    // About 68.27 % within one sd of the mean.
    std::size_t inside = 0;
    for (const double v : x) inside += std::abs(v - 10.0) < 2.0;
    EXPECT_NEAR(static_cast<double>(inside) / kDraws, 0.6827,
                4.0 * std::sqrt(0.6827 * 0.3173 / kDraws));
  }
  {
    SCOPED_TRACE("lognormal, mu -11.5, sigma 0.3");
    const auto x =
        draw_samples({Distribution::Kind::Lognormal, -11.5, 0.3}, 7, "material.C", kDraws);
    std::vector<double> logs;
    for (const double v : x) {
      ASSERT_GT(v, 0.0);
      logs.push_back(std::log(v));
    }
    check(logs, -11.5, 0.3);
    // The mean of the values themselves: e^(mu + sigma^2 / 2).
    const double mean = std::exp(-11.5 + 0.045);
    const double sd = mean * std::sqrt(std::exp(0.09) - 1.0);
    EXPECT_NEAR(moments(x).mean, mean, 4.0 * sd / std::sqrt(static_cast<double>(kDraws)));
  }
}

}  // namespace
}  // namespace slurox::sweeping
