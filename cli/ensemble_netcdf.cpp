/*
 * Lays the series of an ensemble's cases, which may list different output times, onto one shared
 * time axis and writes them as a netCDF-4 file. The shared times come from the ensemble's bands;
 * each is looked up among a case's own times, and an entry without a match stays NaN. The writer
 * defines all dimensions and variables first and puts the data after that, and a failed call ends
 * the attempt and has the file removed. The arrays are flat, row by row, so their layout must
 * agree with the order of the dimensions a variable is defined on.
 */
#include "cli/ensemble_netcdf.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <string>
#include <system_error>

#include "cli/sweep_ensemble.h"

namespace slurox::cli {

namespace {

constexpr std::string_view kDepthMeaning =
    "depth below the top as a fraction of the column's height at that time";

// A case lists a time when one of its own is within a billionth of it, as
// the bands count it.
bool same_time(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); }

// Closes the file on every path out of the writer.
class NetcdfFile {
 public:
  explicit NetcdfFile(const std::filesystem::path& path) {
    // An existing file is replaced. The netCDF-4 format is needed for the 64-bit integer variable
    // defined later. When creation fails ok_ stays false, and the destructor then leaves the id
    // alone.
    ok_ = nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id_) == NC_NOERR;
  }
  // A copy would close the same id a second time.
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;
  ~NetcdfFile() {
    if (ok_) nc_close(id_);
  }
  bool close() {
    // Cleared before the call, so that the destructor does not close the id again even when
    // closing fails.
    ok_ = false;
    return nc_close(id_) == NC_NOERR;
  }
  bool ok() const { return ok_; }
  int id() const { return id_; }

 private:
  int id_ = -1;
  bool ok_ = false;
};

// A double variable on the given dimensions, NaN as its fill value as
// xarray writes a float.
bool define_double(int file, const std::string& name, const std::vector<int>& dimensions,
                   int* variable) {
  if (nc_def_var(file, name.c_str(), NC_DOUBLE, static_cast<int>(dimensions.size()),
                 dimensions.data(), variable) != NC_NOERR) {
    return false;
  }
  // netCDF wants the fill value in the variable's own type, and it has to be set before any data
  // is written.
  const double fill = std::nan("");
  return nc_put_att_double(file, *variable, "_FillValue", NC_DOUBLE, 1, &fill) == NC_NOERR;
}

}  // namespace

std::vector<double> ensemble_times(const std::vector<CaseSeries>& cases) {
  std::vector<double> times;
  // Only the times of the bands are used here, not their values at 50. Keeping the bands of one
  // series stops a time from being taken again for each of the others.
  for (const Band& band : ensemble_bands(cases, {50.0})) {
    if (band.series == kSeriesNames[0]) times.push_back(band.time);
  }
  return times;
}

std::optional<std::size_t> listed_place(const CaseSeries& one, double time) {
  for (std::size_t k = 0; k < one.time.size(); ++k) {
    // The tolerance grows with the sought time above 1 and is fixed below it: 1e-6 at time 1000,
    // 1e-9 at 0.5. The first match wins.
    if (same_time(one.time[k], time)) return k;
  }
  // A column at rest stays as it ended.
  if (one.at_rest && !one.time.empty() && time > one.time.back()) return one.time.size() - 1;
  // For a case at rest with times 1, 2 and 5, time 10 gives place 2, but time 3 ends here: a gap
  // between listed times is not filled. A case not at rest has no place for 10 either.
  return std::nullopt;
}

std::vector<double> series_on_times(const std::vector<CaseSeries>& cases,
                                    const std::vector<double>& times, std::size_t which) {
  // Starting from NaN means that only the matches need writing.
  std::vector<double> values(cases.size() * times.size(), std::nan(""));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<double>& series = series_of(cases[i], which);
    for (std::size_t j = 0; j < times.size(); ++j) {
      if (const auto k = listed_place(cases[i], times[j])) {
        // The place found among the case's times also indexes its series, as the two run in step.
        // With 3 shared times, case 2 at time 1 lands in entry 2 * 3 + 1 = 7.
        values[i * times.size() + j] = series[*k];
      }
    }
  }
  return values;
}

std::vector<double> profiles_on_times(const CaseSeries& one, const std::vector<double>& times,
                                      std::size_t which) {
  std::vector<double> values(times.size() * kProfilePoints, std::nan(""));
  const std::vector<double>& profiles = profiles_of(one, which);
  // Profiles that do not hold a full row for each of the case's times, such as ones that were not
  // kept, leave the whole block NaN, and the copy below stays within bounds.
  if (profiles.size() != one.time.size() * kProfilePoints) return values;
  for (std::size_t j = 0; j < times.size(); ++j) {
    if (const auto k = listed_place(one, times[j])) {
      // Copies one whole row of depths: the case's row k becomes row j of the shared times.
      std::copy_n(profiles.begin() + static_cast<std::ptrdiff_t>(*k * kProfilePoints),
                  kProfilePoints, values.begin() + static_cast<std::ptrdiff_t>(j * kProfilePoints));
    }
  }
  return values;
}

bool write_ensemble_netcdf(const std::filesystem::path& path, const sweeping::SweepPlan& plan,
                           const std::vector<CaseSeries>& cases,
                           const std::vector<double>& final_heights) {
  const std::vector<double> times = ensemble_times(cases);
  // A key of words stays in sweep.csv.
  const NumericInputs numeric = numeric_inputs(plan);
  const std::vector<std::string>& names = numeric.names;
  const std::vector<std::vector<double>>& inputs = numeric.values;

  // The file object lives inside this lambda, so on every early return it is closed before the
  // removal below.
  const bool written = [&] {
    NetcdfFile file(path);
    if (!file.ok()) return false;
    const int id = file.id();
    int case_dimension = 0, time_dimension = 0, case_variable = 0, time_variable = 0;
    // The variables named like their dimensions are their coordinates, by netCDF convention. The
    // library takes a length of 0 as unlimited, so without shared times that dimension is one with
    // no records yet.
    if (nc_def_dim(id, "case", cases.size(), &case_dimension) != NC_NOERR ||
        nc_def_dim(id, "time", times.size(), &time_dimension) != NC_NOERR ||
        nc_def_var(id, "case", NC_INT64, 1, &case_dimension, &case_variable) != NC_NOERR ||
        !define_double(id, "time", {time_dimension}, &time_variable)) {
      return false;
    }
    std::vector<int> series_variables(kSeriesNames.size());
    for (std::size_t s = 0; s < kSeriesNames.size(); ++s) {
      if (!define_double(id, std::string(kSeriesNames[s]), {case_dimension, time_dimension},
                         &series_variables[s])) {
        return false;
      }
    }
    int height_variable = 0;
    if (!define_double(id, "final_height", {case_dimension}, &height_variable)) return false;
    // Names, values and variable ids of the varied keys share the index k.
    std::vector<int> input_variables(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (!define_double(id, names[k], {case_dimension}, &input_variables[k])) return false;
    }
    // The profiles, when the sweep keeps them, on (case, time, depth).
    int depth_dimension = 0, depth_variable = 0;
    // Left empty when no profiles are kept, so its size is also the number of profile variables to
    // define and fill.
    std::vector<int> profile_variables(plan.profiles ? kProfileNames.size() : 0);
    if (plan.profiles) {
      if (nc_def_dim(id, "depth", kProfilePoints, &depth_dimension) != NC_NOERR ||
          !define_double(id, "depth", {depth_dimension}, &depth_variable) ||
          nc_put_att_text(id, depth_variable, "long_name", kDepthMeaning.size(),
                          kDepthMeaning.data()) != NC_NOERR) {
        return false;
      }
      for (std::size_t p = 0; p < profile_variables.size(); ++p) {
        if (!define_double(id, std::string(kProfileNames[p]),
                           {case_dimension, time_dimension, depth_dimension},
                           &profile_variables[p])) {
          return false;
        }
      }
    }
    // Ends the define stage; definitions belong above this line and data below it.
    if (nc_enddef(id) != NC_NOERR) return false;

    std::vector<long long> numbers(cases.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<long long>(i);
    // These calls write whole variables and take their lengths from the dimensions, so
    // final_heights must hold a value for each case, as must each list of inputs further down.
    if (nc_put_var_longlong(id, case_variable, numbers.data()) != NC_NOERR ||
        nc_put_var_double(id, time_variable, times.data()) != NC_NOERR ||
        nc_put_var_double(id, height_variable, final_heights.data()) != NC_NOERR) {
      return false;
    }
    for (std::size_t s = 0; s < kSeriesNames.size(); ++s) {
      const std::vector<double> values = series_on_times(cases, times, s);
      if (nc_put_var_double(id, series_variables[s], values.data()) != NC_NOERR) return false;
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (nc_put_var_double(id, input_variables[k], inputs[k].data()) != NC_NOERR) return false;
    }
    if (plan.profiles) {
      const std::vector<double> depths = profile_depths();
      if (nc_put_var_double(id, depth_variable, depths.data()) != NC_NOERR) return false;
      // A case at a time: the profiles of a large ensemble are never held twice.
      for (std::size_t i = 0; i < cases.size(); ++i) {
        // The block of one case: for case 2 it starts at {2, 0, 0} and spans one case, all times
        // and all depths, which is the layout profiles_on_times returns.
        const std::size_t start[3] = {i, 0, 0};
        const std::size_t count[3] = {1, times.size(), kProfilePoints};
        for (std::size_t p = 0; p < profile_variables.size(); ++p) {
          const std::vector<double> values = profiles_on_times(cases[i], times, p);
          if (!times.empty() && nc_put_vara_double(id, profile_variables[p], start, count,
                                                   values.data()) != NC_NOERR) {
            return false;
          }
        }
      }
    }
    // Closed explicitly because data still buffered is written out now, and the destructor would
    // drop a failure.
    return file.close();
  }();
  if (!written) {
    // With an error code the removal does not throw, so the caller still gets false when there was
    // no file to remove.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return written;
}

}  // namespace slurox::cli
