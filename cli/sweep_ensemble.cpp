#include "cli/sweep_ensemble.h"

#include <cmath>
#include <fstream>
#include <variant>

#include "cli/number_text.h"
#include "cli/sweep_csv.h"

namespace slurox::cli {

namespace {

std::string number_field(double x) { return std::isfinite(x) ? number_text(x) : ""; }

bool write_bands(const std::filesystem::path& path, const sweeping::SweepPlan& plan,
                 const std::vector<CaseSeries>& series) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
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
  // The numeric keys, each case's value; a key of words has no sensitivity.
  std::vector<std::string> names;
  std::vector<std::vector<double>> inputs;
  for (std::size_t k = 0; k < plan.keys.size(); ++k) {
    std::vector<double> column;
    bool numeric = true;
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
    names.push_back(plan.keys[k].key);
    inputs.push_back(std::move(column));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "output,time,input,cases,rank_correlation,regression\n";
  for (const Sensitivity& s : ensemble_sensitivity(names, inputs, final_heights, series)) {
    out << s.output << ',' << (s.time ? number_field(*s.time) : "") << ',' << csv_field(s.input)
        << ',' << s.cases << ',' << number_field(s.rank_correlation) << ','
        << number_field(s.regression) << '\n';
  }
  out.close();
  return out.good();
}

}  // namespace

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

}  // namespace slurox::cli
