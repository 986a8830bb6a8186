#include "pond/pond_filling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "adaptive/soil_laws.h"
#include "pond/basin.h"

namespace slurox::pond {
namespace {

double starting_top(const Case& c) {
  return c.continued() ? c.profile.back().elevation : c.layer.H0;
}

// Follows the unsettled surface through the schedule and gives each stage's
// rate pieces to `emit`.
template <typename Emit>
double follow(const Case& c, Emit emit) {
  const Basin basin(c.pond->area);
  const double E0 = adaptive::SoilLaws(c.material).E0();
  const double density = solids_density(c);
  std::vector<double> breaks = basin.breaks();
  double top = starting_top(c);
  for (const FillingStage& stage : c.filling) {
    if (stage.kind != FillingStage::Kind::DryMass) {
      if (stage.kind == FillingStage::Kind::Rate) top += stage.rate * (stage.end - stage.begin);
      if (stage.kind == FillingStage::Kind::Layer) top += stage.height;
      emit(stage);
      continue;
    }
    // The volume at E0 grows steadily; the pieces end where it fills the
    // basin to a point of the table, and at the end of the stage.
    const double flow = stage.dry_mass_rate * (1.0 + E0) / density;
    const double volume = basin.volume_below(top);
    const auto time_of = [&](double v) { return stage.begin + (v - volume) / flow; };
    std::vector<double> ends;
    for (double z : breaks) {
      if (z > top) ends.push_back(time_of(basin.volume_below(z)));
    }
    ends.push_back(stage.end);
    double t = stage.begin;
    for (double end : ends) {
      end = std::min(end, stage.end);
      if (!(end > t)) continue;
      const double mid = basin.elevation_of(volume + flow * (0.5 * (t + end) - stage.begin));
      const double span_top = basin.elevation_of(volume + flow * (end - stage.begin));
      const bool constant = basin.area_at(top) == basin.area_at(span_top) &&
                            basin.area_at(mid) == basin.area_at(top);
      // Where the area changes, the pieces end at every period's end as
      // well, so that the periods table finds the fill exact there.
      std::vector<double> cuts{t};
      if (!constant) {
        const double start = c.times.start, period = c.pond->period;
        for (double k = std::floor((t - start) / period) + 1.0;; k += 1.0) {
          const double cut = start + k * period;
          if (!(cut < end)) break;
          if (cut > t) cuts.push_back(cut);
        }
      }
      cuts.push_back(end);
      for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const double a = cuts[k];
        const double b = cuts[k + 1];
        const double rise = basin.elevation_of(volume + flow * (b - stage.begin)) - top;
        FillingStage piece;
        piece.kind = FillingStage::Kind::Rate;
        piece.begin = a;
        piece.end = b;
        piece.rate = rise / (b - a);
        emit(piece);
        top += rise;
      }
      t = end;
    }
  }
  return top;
}

}  // namespace

double solids_density(const Case& c) { return c.material.GS * c.pond->water_density; }

Case as_rate_stages(const Case& c) {
  if (!c.pond || c.pond->area.size() < 2) return c;
  Case r = c;
  r.filling.clear();
  follow(c, [&](const FillingStage& s) { r.filling.push_back(s); });
  return r;
}

double unsettled_top(const Case& c) {
  return follow(c, [](const FillingStage&) {});
}

double dry_mass_placed(const Case& c, double time) {
  double mass = 0.0;
  for (const FillingStage& s : c.filling) {
    if (s.kind != FillingStage::Kind::DryMass || !(time > s.begin)) continue;
    mass += s.dry_mass_rate * (std::min(time, s.end) - s.begin);
  }
  return mass;
}

}  // namespace slurox::pond
