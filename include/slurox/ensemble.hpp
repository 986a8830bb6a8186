#pragma once
// Ensembles: the cases of a sweep as data. Each case's series at its output
// times, the percentile bands of each series over the cases, and the
// sensitivity of the final height and of the settlement at each output time
// to each varied input (rank correlation and standardised regression
// coefficient). `slurox sweep` writes them as bands.csv and sensitivity.csv;
// the Python package's Ensemble takes them from here.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slurox/api.hpp"
#include "slurox/result.hpp"

namespace slurox::inline v1 {

// One case at its listed times (the starting state, each output, the end):
// the top's elevation, the settlement since the start (the starting height
// less the height), the water expelled through the top and through the base
// since the start (positive leaving the column), and the pore pressure at
// the base in excess of the hydrostatic one (NaN where the run lists none).
struct CaseSeries {
  std::vector<double> time;
  std::vector<double> height;
  std::vector<double> settlement;
  std::vector<double> top_outflow;
  std::vector<double> bottom_outflow;
  std::vector<double> base_excess_pore_pressure;
  // Whether the run ended at rest (its steady state, or a column that stopped
  // changing): it holds its last values at every later time.
  bool at_rest = false;
  // On request (case_series with profiles), the profiles at the same times,
  // each on the kProfilePoints depths of profile_depths(), time after time
  // (the values of time j at [j * kProfilePoints, (j + 1) * kProfilePoints));
  // NaN where the run lists none (the desiccation path's and the steady
  // state's pore pressures). Empty otherwise.
  std::vector<double> void_ratio_profiles;
  std::vector<double> effective_stress_profiles;
  std::vector<double> excess_pore_pressure_profiles;
};

// The depths of a case's profiles: below the top as a fraction of the
// column's height at that time, 0 at the top to 1 at the base, evenly
// spaced. Columns of different heights share the one axis; a profile's
// values between its listed nodes are interpolated linearly in depth.
inline constexpr std::size_t kProfilePoints = 51;
SLUROX_CPP_API std::vector<double> profile_depths();

// The profiles' names, in the order of profiles_of.
inline constexpr std::array<std::string_view, 3> kProfileNames{
    "void_ratio", "effective_stress", "excess_pore_pressure"};
SLUROX_CPP_API const std::vector<double>& profiles_of(const CaseSeries& series,
                                                      std::size_t which);

// The series' names, in the order of series_of.
inline constexpr std::array<std::string_view, 5> kSeriesNames{
    "height", "settlement", "top_outflow", "bottom_outflow", "base_excess_pore_pressure"};

// The series of a run; empty when the run stopped before its column was built.
// With profiles, its profiles too.
SLUROX_CPP_API CaseSeries case_series(const Result& result, bool profiles = false);

// The series `which` (a place in kSeriesNames) of a case.
SLUROX_CPP_API const std::vector<double>& series_of(const CaseSeries& series, std::size_t which);

// The percentiles of one series at one time over the cases that have it.
struct Band {
  std::string series;
  double time = 0.0;
  std::size_t cases = 0;       // the cases with a finite value there
  std::vector<double> values;  // one per percentile; NaN when no case has one
};

// Bands of every series at the times listed by more than half of the cases
// with a series (the output times; each case's own end, which differs from
// case to case, is left out; a case has a time when it lists one within a
// billionth of it, or when it ended at rest before it), each percentile (0 to
// 100) by linear interpolation between the order statistics. Cases without a series (refused, stopped
// before their column) count for none.
SLUROX_CPP_API std::vector<Band> ensemble_bands(const std::vector<CaseSeries>& cases,
                                                const std::vector<double>& percentiles);

struct Sensitivity {
  std::string output;         // "final_height" or "settlement"
  std::optional<double> time;  // of the settlement; none for the final height
  std::string input;           // a varied key
  std::size_t cases = 0;       // the cases with the output and every input
  // Spearman's rank correlation of the output with the input (ties given
  // their mean rank), and the input's standardised regression coefficient
  // in a linear regression of the output on every input; NaN when the
  // cases do not define it (an input or an output that does not vary).
  double rank_correlation = 0.0;
  double regression = 0.0;
};

// inputs[k][i] is input k's value in case i (NaN for none), final_heights[i]
// case i's final height (NaN for none); the settlements are those of the
// series at the bands' times.
SLUROX_CPP_API std::vector<Sensitivity> ensemble_sensitivity(
    const std::vector<std::string>& input_names, const std::vector<std::vector<double>>& inputs,
    const std::vector<double>& final_heights, const std::vector<CaseSeries>& cases);

}  // namespace slurox::inline v1
