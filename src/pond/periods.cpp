#include "pond/periods.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "adaptive/soil_laws.h"
#include "pond/basin.h"
#include "pond/pond_filling.h"

namespace slurox::pond {
namespace {

double base_of(const Case& c) { return c.continued() ? c.profile.front().elevation : 0.0; }
double top_of(const Case& c) { return c.continued() ? c.profile.back().elevation : c.layer.H0; }

// The surface of the fill placed at E0 and unsettled, by `time`.
double unsettled_top_at(const Case& pieces, double time) {
  double top = top_of(pieces);
  for (const FillingStage& s : pieces.filling) {
    if (s.kind == FillingStage::Kind::Rate && time > s.begin) {
      top += s.rate * (std::min(time, s.end) - s.begin);
    } else if (s.kind == FillingStage::Kind::Layer && time >= s.begin) {
      top += s.height;
    }
  }
  return top;
}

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

}  // namespace

double dry_mass_stored(const Case& c, double time) {
  const Basin basin(c.pond->area);
  const double E0 = adaptive::SoilLaws(c.material).E0();
  const double density = solids_density(c);
  double starting = 0.0;
  if (c.continued()) {
    const auto& p = c.profile;
    for (std::size_t k = 1; k < p.size(); ++k) {
      const double volume = basin.volume_below(p[k].elevation) - basin.volume_below(p[k - 1].elevation);
      starting += density * volume / (1.0 + 0.5 * (p[k].void_ratio + p[k - 1].void_ratio));
    }
  } else {
    starting = density * (basin.volume_below(c.layer.H0) - basin.volume_below(0.0)) / (1.0 + E0);
  }
  const Case pieces = as_rate_stages(c);
  const double placed = basin.volume_below(unsettled_top_at(pieces, time)) -
                        basin.volume_below(top_of(c));
  return starting + density * placed / (1.0 + E0);
}

std::vector<PeriodRow> periods_of(const Case& c, const Result& r) {
  std::vector<PeriodRow> rows;
  if (!c.pond || r.history.empty() || !(c.pond->period > 0.0)) return rows;
  const Basin basin(c.pond->area);
  const double base = base_of(c);
  const double base_area = basin.area_at(base);
  const double start_time = c.times.start;
  const State start{top_of(c), 0.0, 0.0};
  const double last = r.history.back().time;
  // A period end within a millionth of a period of the run's end is that end.
  const double slack = 1e-6 * c.pond->period;
  State before = start;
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
    rows.push_back(row);
    before = now;
    if (time == last) break;
  }
  return rows;
}

}  // namespace slurox::pond
