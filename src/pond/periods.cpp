#include "pond/periods.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "adaptive/soil_laws.h"
#include "base/number_text.h"
#include "material/deposit_start.h"
#include "pond/basin.h"
#include "pond/pond_climate.h"
#include "pond/pond_filling.h"
#include "slurox/units.hpp"

namespace slurox::pond {
namespace {

double base_of(const Case& c) { return c.continued() ? c.profile.front().elevation : 0.0; }
// The run as it stood at a time: linear between the accepted steps around it.
struct State {
  double surface = 0.0;
  double top_outflow = 0.0;
  double bottom_outflow = 0.0;
};

State state_at(const std::vector<HistoryRow>& history, const State& start, double start_time,
               double time) {
  const auto after = std::lower_bound(history.begin(), history.end(), time,
                                      [](const HistoryRow& h, double t) { return h.time < t; });
  const auto of = [](const HistoryRow& h) {
    return State{h.height, h.top_outflow, h.bottom_outflow};
  };
  if (after == history.end()) return of(history.back());
  if (after->time == time) return of(*after);
  const State b = of(*after);
  const State a = after == history.begin() ? start : of(*(after - 1));
  const double ta = after == history.begin() ? start_time : (after - 1)->time;
  const double w = (time - ta) / (after->time - ta);
  return {a.surface + w * (b.surface - a.surface),
          a.top_outflow + w * (b.top_outflow - a.top_outflow),
          a.bottom_outflow + w * (b.bottom_outflow - a.bottom_outflow)};
}

// The depth of `volume` of water standing on a surface at `surface` in the
// basin.
double depth_over(const Basin& basin, double surface, double volume) {
  if (!(volume > 0.0)) return 0.0;
  return basin.elevation_of(basin.volume_below(surface) + volume) - surface;
}

}  // namespace

double dry_mass_stored(const Case& c, double time) {
  const Basin basin(c.pond->area);
  const double water = c.pond->water_density;
  double stored = 0.0;
  const auto in_basin = [&](double below, double above, double GS, double void_ratio) {
    return GS * water * (basin.volume_below(above) - basin.volume_below(below)) /
           (1.0 + void_ratio);
  };
  if (c.continued()) {
    const auto& p = c.profile;
    for (std::size_t k = 1; k < p.size(); ++k) {
      stored += in_basin(p[k - 1].elevation, p[k].elevation, c.material.GS,
                         0.5 * (p[k].void_ratio + p[k - 1].void_ratio));
    }
  } else if (c.has_materials()) {
    // Each layer at the mean of its void ratios at the bottom and the top.
    const std::vector<material::LayerStart> starts = material::deposit_start(c);
    double bottom = 0.0;
    for (std::size_t k = 0; k < c.deposit.size(); ++k) {
      const DepositLayer& layer = c.deposit[k];
      const double e = 0.5 * (starts[k].top_void_ratio + starts[k].bottom_void_ratio);
      stored += in_basin(bottom, bottom + layer.height, c.materials.at(layer.material).GS, e);
      bottom += layer.height;
    }
  } else {
    stored = in_basin(0.0, c.layer.H0, c.material.GS, adaptive::SoilLaws(c.material).E0());
  }
  // The pieces in the basin at the void ratio the column receives them at.
  const Case pieces = as_rate_stages(c);
  double top = starting_top(c);
  for (const FillingStage& s : pieces.filling) {
    double rise = 0.0;
    if (s.kind == FillingStage::Kind::Rate && time > s.begin) {
      rise = s.rate * (std::min(time, s.end) - s.begin);
    } else if (s.kind == FillingStage::Kind::Layer && time >= s.begin) {
      rise = s.height;
    }
    if (!(rise > 0.0)) continue;
    const Placement p = placement_of(pieces, s);
    stored += p.solids_density * (basin.volume_below(top + rise) - basin.volume_below(top)) /
              (1.0 + p.column_void_ratio);
    top += rise;
  }
  return stored;
}

std::vector<PeriodRow> periods_of(const Case& c, const Result& r, DryPond* dry) {
  std::vector<PeriodRow> rows;
  if (!c.pond || r.history.empty() || !(c.pond->period > 0.0)) return rows;
  const Basin basin(c.pond->area);
  const double base = base_of(c);
  const double base_area = basin.area_at(base);
  const double start_time = c.times.start;
  const State start{starting_top(c), 0.0, 0.0};
  const double last = r.history.back().time;
  // A period end within a millionth of a period of the run's end is that end.
  const double slack = 1e-6 * c.pond->period;
  State before = start;
  double before_time = start_time;
  double supernatant = 0.0;
  std::optional<ClimateSeries> climate;
  if (c.climate) climate.emplace(*c.climate);
  for (std::int64_t k = 1;; ++k) {
    double time = start_time + static_cast<double>(k) * c.pond->period;
    if (time > last - slack) time = last;
    const State now = state_at(r.history, start, start_time, time);
    PeriodRow row;
    row.time = time;
    row.surface = now.surface;
    row.dry_mass = dry_mass_stored(c, time);
    const double volume = basin.volume_below(now.surface) - basin.volume_below(base);
    row.dry_density = volume > 0.0 ? row.dry_mass / volume : 0.0;
    if (c.pond->crest) {
      row.storage_left = basin.volume_below(*c.pond->crest) - basin.volume_below(now.surface);
    }
    const double top_area = 0.5 * (basin.area_at(before.surface) + basin.area_at(now.surface));
    row.expelled_top = (now.top_outflow - before.top_outflow) * top_area;
    row.expelled_base = (now.bottom_outflow - before.bottom_outflow) * base_area;
    row.bleed = bleed_water(c, time) - bleed_water(c, before_time);
    // The water expelled through the surface, the bleed water and the rain
    // stand on the deposit as the supernatant pond; rain and evaporation
    // cross the plan area the expelled water does.
    if (climate) {
      const ClimateDepths depths = climate->depths(before_time, time);
      row.rain = depths.rain * top_area;
      const double asked = depths.evaporation * top_area;
      const double there = std::max(0.0, supernatant + row.bleed + row.expelled_top + row.rain);
      row.evaporation = std::min(asked, there);
      if (dry && asked > row.evaporation) {
        ++dry->periods;
        dry->time += time - before_time;
        dry->unmet += asked - row.evaporation;
      }
    }
    supernatant += row.bleed + row.expelled_top + row.rain - row.evaporation;
    // A deposit that draws in more water through its drained surface than
    // stands on it (a soil placed denser than its E0 swells) takes the rest
    // from the decant system: the period's decant is negative by it.
    if (supernatant < 0.0) {
      row.decant += supernatant;
      supernatant = 0.0;
    }
    // What stands deeper than the decant depth leaves at once.
    if (c.climate && c.climate->decant_depth) {
      const double kept = basin.volume_below(now.surface + *c.climate->decant_depth) -
                          basin.volume_below(now.surface);
      if (supernatant > kept) {
        row.decant += supernatant - kept;
        supernatant = kept;
      }
    }
    row.supernatant_volume = supernatant;
    row.supernatant_depth = depth_over(basin, now.surface, supernatant);
    rows.push_back(row);
    before_time = time;
    before = now;
    if (time == last) break;
  }
  return rows;
}

std::string dry_pond_warning(const DryPond& dry, const Units& units) {
  if (dry.periods == 0) return {};
  char unmet[32];
  std::snprintf(unmet, sizeof unmet, "%.6g", dry.unmet);
  return "the pond ran dry in " + std::to_string(dry.periods) + " periods (" +
         number_text(dry.time) + " " + unit_of(units, Quantity::Time) + " in all), short of " +
         unmet + " " + unit_of(units, Quantity::Volume) +
         " of the evaporation asked of it: the surface stays drained, its drying while the pond "
         "is filled is not modelled";
}

std::optional<double> pond_balance_error(const std::vector<PeriodRow>& periods) {
  if (periods.empty()) return std::nullopt;
  double largest = 0.0;
  double before = 0.0;
  for (const PeriodRow& p : periods) {
    const double change = p.supernatant_volume - before;
    const double misfit =
        p.rain + p.bleed + p.expelled_top - p.evaporation - p.decant - change;
    const double handled = std::abs(p.rain) + std::abs(p.bleed) + std::abs(p.expelled_top) +
                           std::abs(p.evaporation) + std::abs(p.decant) + std::abs(change);
    if (handled > 0.0) largest = std::max(largest, std::abs(misfit) / handled);
    before = p.supernatant_volume;
  }
  return largest;
}

}  // namespace slurox::pond
