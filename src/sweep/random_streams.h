#pragma once
// The random streams of a Monte Carlo sweep, the same on every machine and with
// every standard library: the engine is std::mt19937_64, whose every output
// the C++ standard fixes, and the draws are made from its outputs here, with
// + - * / and sqrt only (all correctly rounded in IEEE arithmetic) and a
// logarithm and an exponential of this file's own, instead of the standard
// distributions and the maths library, which differ from one library to the
// next.
//
// Each varied key draws from a stream of its own, seeded from the sweep's
// seed and the key's name: a key's values do not change when another key is
// added, removed or moved.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace slurox::sweeping {

// FNV-1a, 64 bits, of the bytes of text.
std::uint64_t fnv1a_64(std::string_view text);

// The output of SplitMix64 for the state x: spreads the bits of a seed.
std::uint64_t splitmix_64(std::uint64_t x);

// The seed of the stream of key in a sweep of the given seed.
std::uint64_t stream_seed(std::uint64_t seed, std::string_view key);

// ln x and e^x within a few units of the last place, from + - * / alone
// (and the exact scalings frexp and ldexp). portable_log takes x > 0 (0 gives
// -infinity, a negative or NaN x NaN); portable_exp overflows to infinity and
// underflows to 0 as exp does.
double portable_log(double x);
double portable_exp(double x);

class SampleStream {
 public:
  SampleStream(std::uint64_t seed, std::string_view key);

  // A number in [0, 1): the top 53 bits of an output, times 2^-53.
  double uniform();
  // A number in (0, 1), never either end: the top 53 bits of an output and
  // a half, times 2^-53; what a quantile function takes.
  double open_uniform();
  // A standard normal number, by Marsaglia's polar method: two per accepted
  // pair of uniform numbers, the second kept for the next call.
  double normal();

 private:
  std::mt19937_64 engine_;
  std::optional<double> spare_;
};

struct Distribution {
  enum class Kind { Uniform, Normal, Lognormal };

  Distribution() = default;
  Distribution(Kind kind_of, double first_number, double second_number,
               std::optional<double> low_bound = std::nullopt,
               std::optional<double> high_bound = std::nullopt)
      : kind(kind_of), first(first_number), second(second_number), low(low_bound),
        high(high_bound) {}

  Kind kind = Kind::Uniform;
  // uniform: low, high; normal: mean, sd; lognormal: mu, sigma of the
  // logarithm of the value.
  double first = 0.0;
  double second = 0.0;
  // A normal or a lognormal distribution truncated to [low, high]: the values
  // outside are never drawn, the others as likely relative to each other as
  // before. None: unbounded on that side.
  std::optional<double> low;
  std::optional<double> high;

  bool truncated() const { return low.has_value() || high.has_value(); }
};

}  // namespace slurox::sweeping
