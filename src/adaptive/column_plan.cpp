#include "adaptive/column_plan.h"

#include <algorithm>
#include <cmath>

#include "adaptive/soil_laws.h"

namespace slurox::adaptive {
namespace {

// Shares `cells` among parts in proportion to their solids, at least one
// each, the remainders going to the largest fractions.
std::vector<std::int32_t> share_cells(const std::vector<double>& solids, std::int32_t cells) {
  double total = 0.0;
  for (double s : solids) total += s;
  std::vector<std::int32_t> share(solids.size(), 1);
  std::int32_t left = cells - static_cast<std::int32_t>(solids.size());
  if (left <= 0) return share;
  std::vector<std::pair<double, std::size_t>> fractions;
  std::int32_t given = 0;
  for (std::size_t k = 0; k < solids.size(); ++k) {
    const double exact = solids[k] / total * left;
    const auto whole = static_cast<std::int32_t>(std::floor(exact));
    share[k] += whole;
    given += whole;
    fractions.emplace_back(exact - whole, k);
  }
  std::stable_sort(fractions.begin(), fractions.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::int32_t k = 0; k < left - given; ++k) ++share[fractions[static_cast<std::size_t>(k)].second];
  return share;
}

// The cells of a continued profile: the profile's void ratio varies linearly
// with elevation between its points, so its solids below elevation x are
// z(x) = integral of dx/(1 + e), in closed form on each segment; the cells
// split the solids equally, and a cell's void ratio is its height over its
// solids less one, which keeps the profile's height and water exactly.
void profile_cells(const std::vector<ProfilePoint>& profile, std::int32_t cells,
                   std::vector<double>& thickness, std::vector<double>& void_ratio) {
  const std::size_t points = profile.size();
  std::vector<double> z(points, 0.0);
  for (std::size_t k = 1; k < points; ++k) {
    const double dx = profile[k].elevation - profile[k - 1].elevation;
    const double ea = profile[k - 1].void_ratio, eb = profile[k].void_ratio;
    const double slope = (eb - ea) / dx;  // de/dx
    const double solids = slope == 0.0 ? dx / (1.0 + ea)
                                       : std::log1p((eb - ea) / (1.0 + ea)) / slope;
    z[k] = z[k - 1] + solids;
  }
  const double total = z[points - 1];
  const double dz = total / cells;
  // Elevation where the solids below reach zeta, on segment k.
  auto elevation_at = [&](double zeta, std::size_t k) {
    const double ea = profile[k - 1].void_ratio;
    const double dx = profile[k].elevation - profile[k - 1].elevation;
    const double slope = (profile[k].void_ratio - ea) / dx;
    const double s = zeta - z[k - 1];
    const double rise = slope == 0.0 ? s * (1.0 + ea) : (1.0 + ea) * std::expm1(slope * s) / slope;
    return profile[k - 1].elevation + std::min(rise, dx);
  };
  thickness.assign(static_cast<std::size_t>(cells), dz);
  void_ratio.resize(static_cast<std::size_t>(cells));
  double below = profile[0].elevation;
  std::size_t segment = 1;
  for (std::int32_t j = 0; j < cells; ++j) {
    double above = profile[points - 1].elevation;
    if (j + 1 < cells) {
      const double zeta = dz * (j + 1);
      while (segment + 1 < points && z[segment] < zeta) ++segment;
      above = elevation_at(zeta, segment);
    }
    void_ratio[static_cast<std::size_t>(j)] = (above - below) / dz - 1.0;
    below = above;
  }
}

}  // namespace

std::optional<ColumnPlan> plan_column(const Case& c, std::int32_t elements, std::string& reason) {
  const SoilLaws laws(c.material);
  ColumnPlan plan;
  plan.E0 = laws.E0();
  const double E0 = plan.E0;

  // The parts: the starting column, then every stage that places soil.
  struct Part {
    double solids;
    const FillingStage* stage;  // none for the starting column
  };
  std::vector<Part> parts;
  double starting_solids = 0.0;
  if (c.continued()) {
    const auto& p = c.profile;
    for (std::size_t k = 1; k < p.size(); ++k) {
      starting_solids += (p[k].elevation - p[k - 1].elevation) / (1.0 + 0.5 * (p[k].void_ratio + p[k - 1].void_ratio));
    }
    plan.base_elevation = p.front().elevation;
    plan.starting_height = p.back().elevation - p.front().elevation;
  } else {
    starting_solids = c.layer.H0 / (1.0 + E0);
    plan.starting_height = c.layer.H0;
  }
  if (starting_solids > 0.0) parts.push_back({starting_solids, nullptr});
  for (const FillingStage& stage : c.filling) {
    if (stage.kind == FillingStage::Kind::Layer) {
      if (stage.height > 0.0) parts.push_back({stage.height / (1.0 + E0), &stage});
      continue;
    }
    if (stage.kind == FillingStage::Kind::Rate && stage.rate * (stage.end - stage.begin) > 0.0) {
      parts.push_back({stage.rate * (stage.end - stage.begin) / (1.0 + E0), &stage});
    }
  }
  if (parts.empty()) {
    reason = "the column has no soil: H0 is 0 and no stage places any";
    return std::nullopt;
  }
  std::vector<double> solids;
  for (const Part& part : parts) solids.push_back(part.solids);
  const std::vector<std::int32_t> share = share_cells(solids, elements);

  // The stages are in time order and do not overlap, so their cells go on
  // top in the order of the schedule.
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::int32_t n = share[k];
    const FillingStage* stage = parts[k].stage;
    if (stage == nullptr) {
      if (c.continued()) {
        profile_cells(c.profile, n, plan.thickness, plan.starting_void_ratio);
      } else {
        plan.thickness.assign(static_cast<std::size_t>(n), parts[k].solids / n);
        plan.starting_void_ratio.assign(static_cast<std::size_t>(n), E0);
      }
      continue;
    }
    plan.thickness.insert(plan.thickness.end(), static_cast<std::size_t>(n), parts[k].solids / n);
    const bool layer = stage->kind == FillingStage::Kind::Layer;
    plan.placements.push_back({stage->begin, layer ? stage->begin : stage->end, n, E0});
  }
  return plan;
}

}  // namespace slurox::adaptive
