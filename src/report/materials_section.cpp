// The case's materials and deposit in the report: each material's laws in
// words and plotted over the stresses the run covers, the layers from the
// base up, and the loads in time. A case of one [material] has its own part
// (report_sections.cpp).

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "material/law_words.h"
#include "material/material_laws.h"
#include "report/html_text.h"
#include "report/report_sections.h"

namespace slurox::report {
namespace {

constexpr Quantity L = Quantity::Length;
constexpr Quantity N = Quantity::Dimensionless;
constexpr Quantity S = Quantity::Stress;
constexpr Quantity T = Quantity::Time;
constexpr Quantity V = Quantity::Velocity;

// The largest effective stress the run reached, three times over, so the
// laws are drawn beyond what the column carried (at least 10 stress units).
double most_stress_of(const Result& r) {
  // The floor of 10 also serves a run without outputs. A largest stress of 50 gives 150, while one
  // of 3 would give 9 and leaves 10; values that are not finite are passed over.
  double most = 10.0;
  for (const Profile& p : r.outputs) {
    for (double v : p.effective_stress) {
      if (std::isfinite(v)) most = std::max(most, 3.0 * v);
    }
  }
  return most;
}

std::string initial_words(const Page& page, const DepositLayer& layer) {
  if (layer.initial == DepositLayer::Initial::Equilibrium) {
    return "in equilibrium under the layers above";
  }
  return layer.void_ratio ? "placed at the void ratio " + page.with(*layer.void_ratio, N)
                          : "placed at its law's void ratio at zero stress";
}

void write_law_charts(Page& page, double most) {
  const Case& c = page.run_case();
  // The stresses span four decades, such as 0.015 to 150, and start above zero because the axis is
  // logarithmic.
  const double least = most * 1e-4;
  std::vector<ChartSeries> compression;
  std::vector<ChartSeries> conductivity;
  int colour = 0;
  for (const auto& [name, laws] : c.materials) {
    const material::Compressibility e_of(laws.compressibility);
    const material::Permeability k_of(laws.permeability);
    ChartSeries e_line{name, {}, {}, palette_colour(colour)};
    ChartSeries k_line{name, {}, {}, palette_colour(colour)};
    // Advanced once per material, even when a curve turns out empty, so that a material has the
    // same colour in both charts.
    ++colour;
    // The range starts inverted, so the first usable void ratio sets both ends. If there is none,
    // it stays inverted and the conductivity loop does not run.
    double e_low = std::numeric_limits<double>::infinity();
    double e_high = -e_low;
    for (int k = 0; k <= 60; ++k) {
      // On the virgin line: the stress is the largest the soil has carried.
      const double sigma = least * std::pow(most / least, k / 60.0);
      const double e = e_of.void_ratio(sigma, sigma);
      if (!std::isfinite(e) || e <= 0.0) continue;
      e_line.x.push_back(sigma);
      e_line.y.push_back(e);
      e_low = std::min(e_low, e);
      e_high = std::max(e_high, e);
    }
    // The conductivity is sampled over the void ratios the compression curve passed through, so
    // both charts describe the same states of the soil. This loop must therefore follow the one
    // above; a law whose void ratio does not vary gets no conductivity line.
    for (int k = 0; k <= 60 && e_low < e_high; ++k) {
      const double e = e_low + (e_high - e_low) * k / 60.0;
      const double kv = k_of.conductivity(e);
      // A logarithmic axis has no place for zero or negative conductivities, so those points are
      // left out and the line joins the ones that remain.
      if (!std::isfinite(kv) || kv <= 0.0) continue;
      k_line.x.push_back(e);
      k_line.y.push_back(kv);
    }
    if (!e_line.x.empty()) compression.push_back(std::move(e_line));
    if (!k_line.x.empty()) conductivity.push_back(std::move(k_line));
  }
  // A chart is drawn only when at least one material has a usable curve, and each of the two is
  // decided separately.
  if (!compression.empty()) {
    page.figure(Chart{"", "Compression laws (virgin lines)", page.label("effective stress σ′", S),
                      page.label("void ratio e", N), Scale::Log, Scale::Linear,
                      std::move(compression)},
                480, 320);
  }
  if (!conductivity.empty()) {
    page.figure(Chart{"", "Conductivity laws", page.label("void ratio e", N),
                      page.label("hydraulic conductivity k", V), Scale::Linear, Scale::Log,
                      std::move(conductivity)},
                480, 320);
  }
}

}  // namespace

// Writes the table of laws first, then the charts, then how the deposit is made up. The charts
// take their stress range from the run's results, so the page must already hold them.
void write_materials_part(Page& page) {
  const Case& c = page.run_case();
  page.paragraph("Materials, with the unit weight of water " +
                 page.with(c.water_unit_weight.value_or(std::nan("")), Quantity::UnitWeight) +
                 " for all of them; in the laws s is the effective stress σ′ (" +
                 unit_of(page.units(), S) + ") and k the hydraulic conductivity (" +
                 unit_of(page.units(), V) + ").");
  std::vector<std::vector<std::string>> rows;
  for (const auto& [name, laws] : c.materials) {
    const double E = material::Compressibility(laws.compressibility).zero_stress_void_ratio();
    // A law without a finite void ratio at zero stress gets words in place of a number. The stress
    // history is added to the same cell: a preconsolidation stress is preferred to an
    // overconsolidation ratio, and with neither the cell holds the void ratio alone.
    std::string zero = std::isfinite(E) ? page.with(E, N) : "none (unbounded as σ′ falls to 0)";
    if (laws.preconsolidation) {
      zero += "; preconsolidated to " + page.with(*laws.preconsolidation, S);
    } else if (laws.ocr) {
      zero += "; overconsolidation ratio " + page.with(*laws.ocr, N);
    }
    rows.push_back({name, page.with(laws.GS, N),
                    material::compressibility_words(laws.compressibility, figure_text),
                    material::permeability_words(laws.permeability, figure_text), zero});
  }
  page.table({"material", "GS", "compressibility", "permeability", "void ratio at zero stress"},
             rows);
  write_law_charts(page, most_stress_of(page.result()));

  // Cells carried over from an earlier run take precedence over layers, so a case holding both is
  // described by its cells; with neither, nothing is written about the deposit.
  if (!c.deposit_cells.empty()) {
    page.paragraph("The deposit continues the " + std::to_string(c.deposit_cells.size()) +
                   " cells of an earlier run" +
                   (c.continued_from.empty() ? std::string(".")
                                             : " (" + c.continued_from.string() + ")."));
  } else if (!c.deposit.empty()) {
    std::vector<std::vector<std::string>> layers;
    std::size_t n = 0;
    for (const DepositLayer& layer : c.deposit) {
      // Layers are numbered from 1 in the order the case lists them, so the first row is the one
      // at the base.
      layers.push_back({std::to_string(++n), layer.material, page.with(layer.height, L),
                        initial_words(page, layer)});
    }
    page.table({"deposit layer, from the base up", "material", "height", "initial state"},
               layers);
  }
}

void write_loads_part(Page& page) {
  const Case& c = page.run_case();
  if (c.loads.empty()) return;
  std::vector<std::vector<std::string>> rows;
  for (const Load& load : c.loads) {
    if (load.kind == Load::Kind::Step) {
      // A step acts in full from its start, so the time at which it is reached stays blank; a ramp
      // gives both times.
      rows.push_back({"a step", page.with(load.begin, T), "", page.with(load.surcharge, S)});
    } else {
      rows.push_back(
          {"a ramp", page.with(load.begin, T), page.with(load.end, T), page.with(load.surcharge, S)});
    }
  }
  page.table({"load on the top", "from", "reached at", "surcharge from then on"}, rows);
}

void write_climate_part(Page& page) {
  const Case& c = page.run_case();
  // The table below reads the first and last rows, so an empty series has to leave here.
  if (!c.climate || c.climate->rows.empty()) return;
  const Climate& k = *c.climate;
  const bool rates = k.as == Climate::Given::Rate;
  page.table({"climate", "value", "meaning"},
             {{"series", k.series.filename().string(),
               std::to_string(k.rows.size()) + " rows from " + page.with(k.rows.front().time, T) +
                   " to " + page.with(k.rows.back().time, T) +
                   (rates ? ", rates holding until the next row"
                          : ", totals over the interval since the row before")},
              {"evaporation factor", page.with(k.evaporation_factor, N),
               "actual over potential evaporation"},
              {"decant depth", k.decant_depth ? page.with(*k.decant_depth, L) : "none",
               "supernatant deeper than this is decanted"}});
  // The rates of the series as steps: each row's rate holds until the next
  // row (rates), or a row's total is spread over the interval before it.
  ChartSeries rain{"rainfall", {}, {}, palette_colour(0)};
  ChartSeries evaporation{"potential evaporation", {}, {}, palette_colour(1)};
  // Each pass draws one interval between neighbouring rows. A series of a single row still gets
  // its table, but both lines of the chart stay empty.
  for (std::size_t i = 0; i + 1 < k.rows.size(); ++i) {
    // An interval takes its rates from the row that opens it, or its totals from the row that
    // closes it, the same choice ClimateSeries makes for the water balance. A total of 30 between
    // times 0 and 10 is drawn as a rate of 3.
    const ClimateRow& row = rates ? k.rows[i] : k.rows[i + 1];
    const double span = k.rows[i + 1].time - k.rows[i].time;
    const double scale = rates ? 1.0 : 1.0 / span;
    // Two points at one height make the flat part of a step. The next interval begins at the same
    // time with its own height, which draws the vertical part.
    for (const double t : {k.rows[i].time, k.rows[i + 1].time}) {
      rain.x.push_back(t);
      rain.y.push_back(row.rainfall * scale);
      evaporation.x.push_back(t);
      // This is the potential evaporation as the series gives it; the evaporation factor appears
      // in the table but is not applied to the line.
      evaporation.y.push_back(row.evaporation * scale);
    }
  }
  page.figure(Chart{"", "Climate", page.label("time", T), page.label("rate", V), Scale::Linear,
                    Scale::Linear, {rain, evaporation}},
              640, 320);
}

}  // namespace slurox::report
