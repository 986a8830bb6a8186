#include "slurox/ensemble.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>

namespace slurox::inline v1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A listed time matches a time of the grid within a billionth of it.
bool same_time(double a, double b) {
  return std::abs(a - b) <= 1e-9 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

// The value of the series at the time, NaN when the case lists none there.
double value_at(const CaseSeries& c, std::size_t which, double time) {
  const std::vector<double>& values = series_of(c, which);
  for (std::size_t j = 0; j < c.time.size(); ++j) {
    if (same_time(c.time[j], time)) return values[j];
  }
  // A column at rest stays as it ended.
  if (c.at_rest && !c.time.empty() && time > c.time.back()) return values.back();
  return kNaN;
}

// The times listed by more than half of the cases with a series: the
// output times, without each case's own end (which differs from case to case).
std::vector<double> grid_of(const std::vector<CaseSeries>& cases) {
  std::vector<double> all;
  std::size_t with_series = 0;
  for (const CaseSeries& c : cases) {
    if (!c.time.empty()) ++with_series;
    all.insert(all.end(), c.time.begin(), c.time.end());
  }
  std::sort(all.begin(), all.end());
  std::vector<double> grid;
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j < all.size() && same_time(all[j], all[i])) ++j;
    if (2 * (j - i) > with_series) grid.push_back(all[i]);
    i = j;
  }
  return grid;
}

// The percentile of sorted values, between the order statistics.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return kNaN;
  const double place = p / 100.0 * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(place));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double part = place - static_cast<double>(below);
  return sorted[below] + part * (sorted[above] - sorted[below]);
}

// Ranks from 1, ties given their mean rank.
std::vector<double> mean_ranks(const std::vector<double>& x) {
  std::vector<std::size_t> order(x.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
  std::vector<double> rank(x.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && x[order[j + 1]] == x[order[i]]) ++j;
    const double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2.0 + 1.0;
    for (std::size_t k = i; k <= j; ++k) rank[order[k]] = mean;
    i = j + 1;
  }
  return rank;
}

// The z-scores of x; empty when x does not vary.
std::vector<double> standardised(const std::vector<double>& x) {
  const double n = static_cast<double>(x.size());
  const double mean = std::accumulate(x.begin(), x.end(), 0.0) / n;
  double squares = 0.0;
  for (const double v : x) squares += (v - mean) * (v - mean);
  const double sd = std::sqrt(squares / n);
  if (!(sd > 1e-300) || !(sd > 1e-12 * std::abs(mean))) return {};
  std::vector<double> z;
  for (const double v : x) z.push_back((v - mean) / sd);
  return z;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::vector<double> za = standardised(a);
  const std::vector<double> zb = standardised(b);
  if (za.empty() || zb.empty()) return kNaN;
  double sum = 0.0;
  for (std::size_t i = 0; i < za.size(); ++i) sum += za[i] * zb[i];
  // Rounding can carry a perfect correlation a unit past 1.
  return std::clamp(sum / static_cast<double>(za.size()), -1.0, 1.0);
}

// The coefficients of y on the columns x (each standardised), by the normal
// equations and a Cholesky factor; NaN for every one when the inputs are
// dependent, or fewer cases than inputs and one.
std::vector<double> regression(const std::vector<std::vector<double>>& x,
                               const std::vector<double>& y) {
  const std::size_t k = x.size();
  std::vector<double> b(k, kNaN);
  const std::vector<double> zy = standardised(y);
  if (zy.empty() || y.size() < k + 2) return b;
  std::vector<std::vector<double>> zx;
  for (const std::vector<double>& column : x) {
    zx.push_back(standardised(column));
    if (zx.back().empty()) return b;
  }
  std::vector<std::vector<double>> a(k, std::vector<double>(k, 0.0));
  std::vector<double> r(k, 0.0);
  for (std::size_t p = 0; p < k; ++p) {
    for (std::size_t q = 0; q < k; ++q) {
      for (std::size_t i = 0; i < y.size(); ++i) a[p][q] += zx[p][i] * zx[q][i];
    }
    for (std::size_t i = 0; i < y.size(); ++i) r[p] += zx[p][i] * zy[i];
  }
  // a = L L^T, then L L^T b = r.
  std::vector<std::vector<double>> l(k, std::vector<double>(k, 0.0));
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double s = a[i][j];
      for (std::size_t m = 0; m < j; ++m) s -= l[i][m] * l[j][m];
      if (i == j) {
        if (!(s > 1e-9 * static_cast<double>(y.size()))) return b;  // dependent inputs
        l[i][i] = std::sqrt(s);
      } else {
        l[i][j] = s / l[j][j];
      }
    }
  }
  std::vector<double> w(k);
  for (std::size_t i = 0; i < k; ++i) {
    double s = r[i];
    for (std::size_t m = 0; m < i; ++m) s -= l[i][m] * w[m];
    w[i] = s / l[i][i];
  }
  for (std::size_t i = k; i-- > 0;) {
    double s = w[i];
    for (std::size_t m = i + 1; m < k; ++m) s -= l[m][i] * b[m];
    b[i] = s / l[i][i];
  }
  return b;
}

// The sensitivities of one output to every input, over the cases where the
// output and every input are finite.
void add_sensitivities(const std::string& output, std::optional<double> time,
                       const std::vector<std::string>& names,
                       const std::vector<std::vector<double>>& inputs,
                       const std::vector<double>& values, std::vector<Sensitivity>& out) {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < values.size(); ++i) {
    bool finite = std::isfinite(values[i]);
    for (const std::vector<double>& input : inputs) finite = finite && std::isfinite(input[i]);
    if (finite) kept.push_back(i);
  }
  std::vector<double> y;
  for (const std::size_t i : kept) y.push_back(values[i]);
  std::vector<std::vector<double>> x(inputs.size());
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    for (const std::size_t i : kept) x[k].push_back(inputs[k][i]);
  }
  const std::vector<double> coefficients = regression(x, y);
  const std::vector<double> y_ranks = mean_ranks(y);
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    Sensitivity s;
    s.output = output;
    s.time = time;
    s.input = names[k];
    s.cases = kept.size();
    s.rank_correlation = kept.size() < 3 ? kNaN : correlation(mean_ranks(x[k]), y_ranks);
    s.regression = coefficients[k];
    out.push_back(std::move(s));
  }
}

}  // namespace

std::vector<double> profile_depths() {
  std::vector<double> depths(kProfilePoints);
  for (std::size_t k = 0; k < kProfilePoints; ++k) {
    depths[k] = static_cast<double>(k) / static_cast<double>(kProfilePoints - 1);
  }
  return depths;
}

namespace {

// The values listed at the nodes of a profile (top first) at each depth of
// profile_depths(), interpolated linearly in depth; NaN when none is listed.
void append_profile(const Profile& p, const std::vector<double>& values,
                    std::vector<double>& out) {
  const std::size_t nodes = std::min(values.size(), p.elevation.size());
  const double top = p.elevation.front();
  const double height = top - p.elevation.back();
  for (const double depth : profile_depths()) {
    if (nodes == 0 || values.size() != p.elevation.size()) {
      out.push_back(kNaN);
      continue;
    }
    // A column of no height has one value through it.
    if (!(height > 0.0) || nodes == 1) {
      out.push_back(values.front());
      continue;
    }
    std::size_t below = 1;  // the first node at or below the depth
    while (below + 1 < nodes && (top - p.elevation[below]) / height < depth) ++below;
    const double d0 = (top - p.elevation[below - 1]) / height;
    const double d1 = (top - p.elevation[below]) / height;
    const double part = d1 > d0 ? std::clamp((depth - d0) / (d1 - d0), 0.0, 1.0) : 1.0;
    out.push_back(values[below - 1] + part * (values[below] - values[below - 1]));
  }
}

}  // namespace

const std::vector<double>& profiles_of(const CaseSeries& s, std::size_t which) {
  switch (which) {
    case 0: return s.void_ratio_profiles;
    case 1: return s.effective_stress_profiles;
    default: return s.excess_pore_pressure_profiles;
  }
}

CaseSeries case_series(const Result& result, bool profiles) {
  CaseSeries s;
  if (result.final_column.elevation.empty()) return s;
  for (const Profile& p : result.outputs) {
    if (p.elevation.empty()) continue;
    s.time.push_back(p.time);
    s.height.push_back(p.elevation.front());  // the top node is listed first
    s.base_excess_pore_pressure.push_back(
        p.excess_pore_pressure.empty() ? kNaN : p.excess_pore_pressure.back());
    // The outflows of the last step that ends by this time; none at the start
    // (whose first step may end within rounding of it) nor before the first.
    double top = 0.0;
    double bottom = 0.0;
    const bool start = s.time.size() == 1;
    for (const HistoryRow& h : start ? std::span<const HistoryRow>() : std::span(result.history)) {
      if (h.time > p.time && !same_time(h.time, p.time)) break;
      top = h.top_outflow;
      bottom = h.bottom_outflow;
    }
    s.top_outflow.push_back(top);
    s.bottom_outflow.push_back(bottom);
    if (profiles) {
      append_profile(p, p.void_ratio, s.void_ratio_profiles);
      append_profile(p, p.effective_stress, s.effective_stress_profiles);
      append_profile(p, p.excess_pore_pressure, s.excess_pore_pressure_profiles);
    }
  }
  for (const double h : s.height) s.settlement.push_back(s.height.front() - h);
  s.at_rest = result.summary.status == 0 && (result.summary.ending == RunEnding::SteadyState ||
                                             result.summary.ending == RunEnding::QuietSteps);
  return s;
}

const std::vector<double>& series_of(const CaseSeries& s, std::size_t which) {
  switch (which) {
    case 0: return s.height;
    case 1: return s.settlement;
    case 2: return s.top_outflow;
    case 3: return s.bottom_outflow;
    default: return s.base_excess_pore_pressure;
  }
}

std::vector<Band> ensemble_bands(const std::vector<CaseSeries>& cases,
                                 const std::vector<double>& percentiles) {
  std::vector<Band> bands;
  const std::vector<double> grid = grid_of(cases);
  for (std::size_t which = 0; which < kSeriesNames.size(); ++which) {
    for (const double time : grid) {
      std::vector<double> values;
      for (const CaseSeries& c : cases) {
        const double v = value_at(c, which, time);
        if (std::isfinite(v)) values.push_back(v);
      }
      std::sort(values.begin(), values.end());
      Band band{std::string(kSeriesNames[which]), time, values.size(), {}};
      for (const double p : percentiles) band.values.push_back(percentile(values, p));
      bands.push_back(std::move(band));
    }
  }
  return bands;
}

std::vector<Sensitivity> ensemble_sensitivity(const std::vector<std::string>& input_names,
                                              const std::vector<std::vector<double>>& inputs,
                                              const std::vector<double>& final_heights,
                                              const std::vector<CaseSeries>& cases) {
  std::vector<Sensitivity> out;
  if (input_names.empty()) return out;
  add_sensitivities("final_height", std::nullopt, input_names, inputs, final_heights, out);
  for (const double time : grid_of(cases)) {
    std::vector<double> settlement;
    for (const CaseSeries& c : cases) settlement.push_back(value_at(c, 1, time));
    add_sensitivities("settlement", time, input_names, inputs, settlement, out);
  }
  return out;
}

}  // namespace slurox::inline v1
