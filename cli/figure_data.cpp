/*
 * Gathers what the figures draw into one FigureData, from a Result in memory or from the tables of
 * a run folder read back. A source with nothing to give leaves its vector empty, which the drawing
 * takes as no such line or figure. Neither overload sets units, log_time or periods_start: they
 * keep their defaults until a caller fills them.
 */
#include "cli/figure_data.h"

#include <utility>

namespace slurox::cli {

FigureData figure_data(const Result& result, std::vector<PlacedHeight> schedule) {
  FigureData data;
  for (const Profile& p : result.outputs) {
    data.outputs.push_back({p.time, p.elevation, p.void_ratio, p.excess_pore_pressure});
    // The top node is listed first.
    if (!p.elevation.empty()) data.output_heights.push_back({p.time, p.elevation.front()});
  }
  if (result.steady_state) {
    const Profile& steady = *result.steady_state;
    // Stops at the shorter column: 5 elevations with 4 void ratios give 4 points.
    for (std::size_t r = 0; r < steady.elevation.size() && r < steady.void_ratio.size(); ++r) {
      data.steady_state.push_back({steady.elevation[r], steady.void_ratio[r]});
    }
  }
  if (!data.output_heights.empty()) data.settlement.push_back(data.output_heights.front());
  for (const HistoryRow& row : result.history) data.settlement.push_back({row.time, row.height});
  data.schedule = std::move(schedule);
  data.periods = result.periods;
  return data;
}

FigureData figure_data(const RunRecords& run) {
  FigureData data;
  const std::vector<Listing>& listings = run.profiles.listings;
  for (std::size_t k = 0; k < listings.size(); ++k) {
    FigureProfile p;
    p.time = listings[k].time;
    for (const ListingRow& row : listings[k].rows) {
      p.elevation.push_back(row.elevation);
      p.void_ratio.push_back(row.void_ratio);
    }
    // The program's table gives the same listing with every digit.
    if (k < run.excess.size() && run.excess[k].elevation.size() == p.elevation.size()) {
      // Index and node count must both match, so that the replaced elevations still pair row by
      // row with the void ratios kept from the listing. Otherwise the pressures stay empty.
      p.elevation = run.excess[k].elevation;
      p.excess_pore_pressure = run.excess[k].excess_pore_pressure;
    }
    data.outputs.push_back(std::move(p));
  }
  data.steady_state = run.profiles.steady_state();
  for (const TimeSeriesRow& row : run.series.rows) {
    data.output_heights.push_back({row.time, row.height});
  }
  // The first series row supplies the starting height ahead of the settlement points. Without
  // either table the curve stays empty, and the height figure joins output_heights instead.
  if (!run.settlement.empty() && !run.series.rows.empty()) {
    data.settlement.push_back({run.series.rows.front().time, run.series.rows.front().height});
    for (const SettlementPoint& point : run.settlement) {
      data.settlement.push_back({point.time, point.height});
    }
  }
  data.schedule = run.schedule;
  data.desiccation = !run.cracks.empty();
  if (data.desiccation) {
    for (const TimeSeriesRow& row : run.series.rows) {
      data.crust_thickness.push_back({row.time, row.crust_thickness});
    }
    for (const CrackRow& row : run.cracks) data.crack_depth.push_back({row.time, row.crack_depth});
  }
  return data;
}

}  // namespace slurox::cli
