#pragma once
// The tables of an ensemble, beside sweep.csv for a sweep with Monte Carlo
// keys (slurox/ensemble.hpp):
//
//   bands.csv        series,time,cases,p5,p50,p95
//   sensitivity.csv  output,time,input,cases,rank_correlation,regression
//
// bands.csv holds each series (height, settlement, top_outflow,
// bottom_outflow, base_excess_pore_pressure) at each listed time, its
// percentiles (the sweep file's bands) over the cases that have it;
// sensitivity.csv the final height's (its time empty) and the settlement's
// at each listed time, for each numeric varied key. Numbers are written in
// the shortest text that reads back as the same double; a number the cases
// do not define is an empty field.

#include <filesystem>
#include <string>
#include <vector>

#include "slurox/ensemble.hpp"
#include "sweep/sweep_file.h"

namespace slurox::cli {

// The varied keys whose values are numbers, and each case's value of each
// (inputs[k][i]); a key of words has no sensitivity.
struct NumericInputs {
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
};
NumericInputs numeric_inputs(const sweeping::SweepPlan& plan);

// Writes both tables into directory; returns the names of those that could
// not be written, empty when both were.
std::string write_ensemble_tables(const std::filesystem::path& directory,
                                  const sweeping::SweepPlan& plan,
                                  const std::vector<CaseSeries>& series,
                                  const std::vector<double>& final_heights);

// Draws the ensemble's two figures into directory, as SVG: bands.svg (the fan
// chart of the height) and tornado.svg (the sensitivities of the final
// height), each when the cases give it something to draw (two times with
// every percentile; a final height that varies with an input). `drawn`
// receives the files drawn; returns the problems of those that could not
// be drawn, empty when none.
std::string draw_ensemble_figures(const std::filesystem::path& directory,
                                  const sweeping::SweepPlan& plan,
                                  const std::vector<CaseSeries>& series,
                                  const std::vector<double>& final_heights,
                                  std::vector<std::filesystem::path>& drawn);

}  // namespace slurox::cli
