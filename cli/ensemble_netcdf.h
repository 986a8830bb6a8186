#pragma once
// ensemble.nc, beside bands.csv for a sweep with Monte Carlo keys: the cases'
// series as a netCDF-4 file (written with libnetcdf), the file the Python
// package's Ensemble.to_netcdf writes for the same sweep:
//
//   dimensions  case (the cases, from 0), time (the bands' times: the output
//               times most cases list)
//   variables   case(case), time(time); height, settlement, top_outflow,
//               bottom_outflow, base_excess_pore_pressure on (case, time),
//               NaN where a case lists no value at that time (a case at rest
//               holds its last values at later times); final_height and each
//               numeric varied key ("material.C") on (case)
//
// With `profiles = true` in the sweep file, also the dimension depth (the
// kProfilePoints depths of slurox/ensemble.hpp: 0 at the top to 1 at the
// base, a fraction of the column's height at each time) and void_ratio,
// effective_stress and excess_pore_pressure on (case, time, depth).
//
// A key of words is left out of the file (its values are in sweep.csv).

#include <filesystem>
#include <optional>
#include <vector>

#include "slurox/ensemble.hpp"
#include "sweep/sweep_file.h"

namespace slurox::cli {

// The values of series `which` of each case at each time, case by case
// (cases.size() rows of times.size()).
std::vector<double> series_on_times(const std::vector<CaseSeries>& cases,
                                    const std::vector<double>& times, std::size_t which);

// Where a case lists `time` among its own (within a billionth of it, or its
// last time for a case at rest before it); none when it does not.
std::optional<std::size_t> listed_place(const CaseSeries& one, double time);

// The profiles `which` (a place in kProfileNames) of one case at each time,
// time by time (times.size() rows of kProfilePoints).
std::vector<double> profiles_on_times(const CaseSeries& one, const std::vector<double>& times,
                                      std::size_t which);

// The times of the ensemble's bands: the output times most cases list.
std::vector<double> ensemble_times(const std::vector<CaseSeries>& cases);

// Writes the file; false when it could not be (none is left half-written).
bool write_ensemble_netcdf(const std::filesystem::path& path, const sweeping::SweepPlan& plan,
                           const std::vector<CaseSeries>& cases,
                           const std::vector<double>& final_heights);

}  // namespace slurox::cli
