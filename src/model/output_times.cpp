// The output times of a case: those listed and the evenly spaced ones of
// `every`, merged in one ascending list.

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "slurox/case.hpp"

namespace slurox::inline v1 {

std::vector<double> output_times(const Times& t) {
  if (!t.every) return t.output;
  const double every = *t.every;
  const std::optional<double> end =
      t.until ? t.until : (t.output.empty() ? std::nullopt : std::optional(t.output.back()));
  if (!end || !(every > 0.0) || !std::isfinite(every) || !std::isfinite(t.start)) return t.output;
  const double intervals = (*end - t.start) / every;
  // Bounded before anything is allocated: a tiny step cannot ask for a
  // list beyond the bound.
  if (!(intervals >= 0.0) || !(intervals <= static_cast<double>(kMaxOutputTimes))) {
    return t.output;
  }
  // Rounding of a product may put a time a hair beside the one meant.
  const double hair = 1e-9 * every;
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(intervals) + 1 + t.output.size());
  std::size_t listed = 0;
  const auto take_listed_before = [&](double x) {
    while (listed < t.output.size() && t.output[listed] < x - hair) {
      times.push_back(t.output[listed++]);
    }
  };
  const auto last = static_cast<std::size_t>(intervals) + 1;
  for (std::size_t k = 1; k <= last; ++k) {
    double x = t.start + static_cast<double>(k) * every;
    if (std::fabs(x - *end) <= hair) x = *end;
    if (x > *end) break;
    take_listed_before(x);
    if (listed < t.output.size() && std::fabs(t.output[listed] - x) <= hair) {
      x = t.output[listed++];  // the time as it was listed
    }
    times.push_back(x);
  }
  times.insert(times.end(), t.output.begin() + static_cast<std::ptrdiff_t>(listed),
               t.output.end());
  return times;
}

}  // namespace slurox::inline v1
