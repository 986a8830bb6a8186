/*
 * Walks the filling schedule in order, carrying the unsettled surface from stage to stage, and
 * turns the stages given by dry mass into pieces of constant rise. One walk serves two callers:
 * as_rate_stages collects the pieces, while unsettled_top discards them and keeps the final
 * height. The densities and void ratios come from placement_of for both the walk and the bleed
 * water, so the volume placed and the water given off rest on the same split of the slurry.
 */
#include "pond/pond_filling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "adaptive/soil_laws.h"
#include "material/deposit_start.h"
#include "pond/basin.h"

namespace slurox::pond {
namespace {

// Follows the unsettled surface through the schedule and gives each stage's
// rate pieces to `emit`.
template <typename Emit>
double follow(const Case& c, Emit emit) {
  // The case must have a pond here: as_rate_stages tests for one first, and unsettled_top relies
  // on its caller.
  const Basin basin(c.pond->area);
  std::vector<double> breaks = basin.breaks();
  double top = starting_top(c);
  for (const FillingStage& stage : c.filling) {
    if (stage.kind != FillingStage::Kind::DryMass) {
      // Stages already in height pass through unchanged, but they still move the surface, because
      // the area met by a later dry-mass stage depends on where it starts.
      if (stage.kind == FillingStage::Kind::Rate) top += stage.rate * (stage.end - stage.begin);
      if (stage.kind == FillingStage::Kind::Layer) top += stage.height;
      emit(stage);
      continue;
    }
    // The volume received grows steadily; the pieces end where it fills the
    // basin to a point of the table, and at the end of the stage.
    const Placement placed = placement_of(c, stage);
    // Solids volume per time, times 1 + e for the pores: a rate of 5200 at a solids density of
    // 2600 and a void ratio of 3 fills 8 volume units per time unit.
    const double flow =
        stage.dry_mass_rate * (1.0 + placed.column_void_ratio) / placed.solids_density;
    const double volume = basin.volume_below(top);
    const auto time_of = [&](double v) { return stage.begin + (v - volume) / flow; };
    std::vector<double> ends;
    for (double z : breaks) {
      if (z > top) ends.push_back(time_of(basin.volume_below(z)));
    }
    ends.push_back(stage.end);
    double t = stage.begin;
    for (double end : ends) {
      // Points of the table above the stage's final surface give times past its end. They are
      // clipped to it, and the zero-length pieces this makes are skipped below.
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
        // The first period end after t: with start 0, period 30, t = 45 and end = 100, k begins at
        // 2 and the pieces run 45-60, 60-90 and 90-100. The test against t drops a cut that
        // rounding has put at or before it.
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
        // Taken from the whole volume received since the stage began, not from the piece's own
        // share, so rounding does not build up from piece to piece.
        const double rise = basin.elevation_of(volume + flow * (b - stage.begin)) - top;
        FillingStage piece;
        piece.kind = FillingStage::Kind::Rate;
        piece.begin = a;
        piece.end = b;
        piece.rate = rise / (b - a);
        if (c.has_materials()) {
          piece.material = stage.material;
          piece.void_ratio = placed.column_void_ratio;
        }
        emit(piece);
        top += rise;
      }
      t = end;
    }
  }
  return top;
}

}  // namespace

Placement placement_of(const Case& c, const FillingStage& stage) {
  const double water = c.pond ? c.pond->water_density : 1.0;
  Placement p;
  double E0 = NAN;
  double GS = NAN;
  if (c.has_materials()) {
    if (const auto m = c.materials.find(stage.material); m != c.materials.end()) {
      GS = m->second.GS;
      E0 = material::placed_void_ratio(m->second, std::nullopt);
    }
  } else {
    GS = c.material.GS;
    E0 = adaptive::SoilLaws(c.material).E0();
  }
  // Without a pond the water density is 1, and this is GS itself.
  p.solids_density = GS * water;
  if (stage.kind != FillingStage::Kind::DryMass) {
    const double e = c.has_materials() && stage.void_ratio ? *stage.void_ratio : E0;
    p.slurry_void_ratio = p.column_void_ratio = e;
    return p;
  }
  // Saturated: the water's volume over the solids' is (1 - s) / s times the
  // ratio of their densities, GS.
  const double s = stage.solids_content;
  // For GS = 2.7 and s = 0.3 this gives 2.7 * 0.7 / 0.3 = 6.3. With E0 = 4 the column receives 4,
  // and 2.3 volumes of water per volume of solids go to the bleed.
  p.slurry_void_ratio = stage.void_ratio ? *stage.void_ratio : GS * (1.0 - s) / s;
  p.column_void_ratio = c.has_materials() ? std::min(p.slurry_void_ratio, E0) : E0;
  return p;
}

double starting_top(const Case& c) {
  // A continued run starts from the last point of its profile, which must not be empty; this case
  // is tested before the layer heights are looked at.
  if (c.continued()) return c.profile.back().elevation;
  if (!c.has_materials()) return c.layer.H0;
  double top = 0.0;
  for (const DepositLayer& layer : c.deposit) top += layer.height;
  return top;
}

Case as_rate_stages(const Case& c) {
  if (!c.pond || c.pond->area.size() < 2) return c;
  Case r = c;
  r.filling.clear();
  // The walk reads the stages of c while r's list is being filled, so the two must stay separate
  // cases.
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
    // A stage under way counts up to `time` only: a rate of 5 from 10 to 30 has placed 50 by time
    // 20.
    mass += s.dry_mass_rate * (std::min(time, s.end) - s.begin);
  }
  return mass;
}

double bleed_water(const Case& c, double time) {
  double water = 0.0;
  for (const FillingStage& s : c.filling) {
    if (s.kind != FillingStage::Kind::DryMass || !(time > s.begin)) continue;
    const Placement p = placement_of(c, s);
    const double solids = s.dry_mass_rate * (std::min(time, s.end) - s.begin) / p.solids_density;
    // In the one-material form a slurry denser than E0 is still placed at E0, which would make the
    // difference negative; the floor keeps it from taking water back.
    water += solids * std::max(p.slurry_void_ratio - p.column_void_ratio, 0.0);
  }
  return water;
}

}  // namespace slurox::pond
