/*
 * Writes the tables and figures that sum up an ensemble once its cases have run. The series and
 * final heights come in indexed by case, and numeric_inputs lays out the varied values by the same
 * index, so that inputs and outputs can be matched. Failures are returned as text rather than
 * thrown: one file that fails does not keep the next from being tried.
 */
#include "cli/sweep_ensemble.h"

#include <cmath>
#include <fstream>
#include <variant>

#include "cli/number_text.h"
#include "cli/plot.h"
#include "cli/sweep_csv.h"
#include "cli/sweep_units.h"

namespace slurox::cli {

namespace {

// Leaves the field empty for NaN and the infinities, so a number the cases do not define never
// appears as a word in the table.
std::string number_field(double x) { return std::isfinite(x) ? number_text(x) : ""; }

bool write_bands(const std::filesystem::path& path, const sweeping::SweepPlan& plan,
                 const std::vector<CaseSeries>& series) {
  // A failed open is not tested here: writes to a failed stream do nothing, and the state read
  // after close reports the failure along with any later one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bands_units_lines(plan.base.units, plan.bands.size());
  out << "series,time,cases";
  for (const double p : plan.bands) out << ",p" << number_text(p);
  out << '\n';
  for (const Band& band : ensemble_bands(series, plan.bands)) {
    out << band.series << ',' << number_field(band.time) << ',' << band.cases;
    for (const double v : band.values) out << ',' << number_field(v);
    out << '\n';
  }
  out.close();
  return out.good();
}

bool write_sensitivities(const std::filesystem::path& path, const sweeping::SweepPlan& plan,
                         const std::vector<CaseSeries>& series,
                         const std::vector<double>& final_heights) {
  const NumericInputs inputs = numeric_inputs(plan);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << sensitivity_units_line(plan.base.units);
  out << "output,time,input,cases,rank_correlation,regression\n";
  for (const Sensitivity& s :
       ensemble_sensitivity(inputs.names, inputs.values, final_heights, series)) {
    // A sensitivity without a time leaves that field empty. The input is a key from the sweep
    // file, so it is quoted if it holds a comma or a quote.
    out << s.output << ',' << (s.time ? number_field(*s.time) : "") << ',' << csv_field(s.input)
        << ',' << s.cases << ',' << number_field(s.rank_correlation) << ','
        << number_field(s.regression) << '\n';
  }
  out.close();
  return out.good();
}

}  // namespace

NumericInputs numeric_inputs(const sweeping::SweepPlan& plan) {
  NumericInputs inputs;
  for (std::size_t k = 0; k < plan.keys.size(); ++k) {
    std::vector<double> column;
    bool numeric = true;
    // The loop ends at the first value that is a word, and the key is then dropped with the column
    // begun for it. Integers become doubles, so a grid of [1, 2.5] gives 1.0 and 2.5.
    for (std::size_t i = 0; i < plan.case_count() && numeric; ++i) {
      const CaseValue value = plan.values_of(i)[k];
      if (const auto* x = std::get_if<double>(&value)) {
        column.push_back(*x);
      } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
        column.push_back(static_cast<double>(*n));
      } else {
        numeric = false;
      }
    }
    if (!numeric) continue;
    inputs.names.push_back(plan.keys[k].key);
    inputs.values.push_back(std::move(column));
  }
  return inputs;
}

std::string write_ensemble_tables(const std::filesystem::path& directory,
                                  const sweeping::SweepPlan& plan,
                                  const std::vector<CaseSeries>& series,
                                  const std::vector<double>& final_heights) {
  std::string unwritten;
  if (!write_bands(directory / "bands.csv", plan, series)) unwritten = "bands.csv";
  if (!write_sensitivities(directory / "sensitivity.csv", plan, series, final_heights)) {
    unwritten += (unwritten.empty() ? "" : ", ") + std::string("sensitivity.csv");
  }
  return unwritten;
}

std::string draw_ensemble_figures(const std::filesystem::path& directory,
                                  const sweeping::SweepPlan& plan,
                                  const std::vector<CaseSeries>& series,
                                  const std::vector<double>& final_heights,
                                  std::vector<std::filesystem::path>& drawn) {
  std::string problems;
  // Records a file as drawn only after its figure returned without throwing. A PlotError is turned
  // into text so the other figure is still tried; other exceptions pass through to the caller.
  const auto draw = [&](const std::filesystem::path& file, const auto& figure) {
    try {
      figure(file);
      drawn.push_back(file);
    } catch (const PlotError& error) {
      problems += (problems.empty() ? "" : "; ") + std::string(error.what());
    }
  };
  const std::vector<Band> bands = ensemble_bands(series, plan.bands);
  // A figure with nothing to show is skipped without a problem, so an empty result does not mean
  // that both files exist; `drawn` tells which do.
  if (has_fan_chart(bands, kSeriesNames[0])) {
    draw(directory / "bands.svg", [&](const std::filesystem::path& file) {
      draw_fan_chart(bands, kSeriesNames[0], file, ImageFormat::Svg);
    });
  }
  const NumericInputs inputs = numeric_inputs(plan);
  const std::vector<Sensitivity> sensitivities =
      ensemble_sensitivity(inputs.names, inputs.values, final_heights, series);
  if (has_tornado(sensitivities)) {
    draw(directory / "tornado.svg", [&](const std::filesystem::path& file) {
      draw_tornado(sensitivities, file, ImageFormat::Svg);
    });
  }
  return problems;
}

}  // namespace slurox::cli
