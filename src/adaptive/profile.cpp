#include "adaptive/profile.h"

#include <cmath>

namespace slurox::adaptive {
namespace {

// The faces of the cells (solution.h, Faces). `height` is the thickness of
// the cells, `solids` their solids; the top face is at base_elevation + height.
void fill_faces(const ColumnModel& model, std::span<const double> void_ratio,
                std::span<const double> thickness, double base_elevation, double height,
                double solids, Faces& faces) {
  const SoilLaws& laws = model.laws();
  const ColumnBoundaries& boundaries = model.boundaries();
  const double GW = laws.unit_weight_of_water();
  const double GS = laws.specific_gravity();
  const std::size_t n = void_ratio.size();
  faces.elevation.resize(n + 1);
  faces.void_ratio.resize(n + 1);
  faces.effective_stress.resize(n + 1);
  faces.pore_pressure.resize(n + 1);
  faces.excess_pore_pressure.resize(n + 1);
  faces.area_share.assign(n + 1, 1.0);
  if (model.cracked_cells() > 0) {
    for (std::size_t f = 0; f <= n; ++f) {
      const double below = f > 0 ? model.area_share(f - 1, void_ratio[f - 1]) : 1.0;
      const double above = f < n ? model.area_share(f, void_ratio[f]) : 1.0;
      faces.area_share[f] = f == 0 ? above : f == n ? below : 0.5 * (below + above);
    }
  }

  double below = 0.0;
  faces.elevation[0] = base_elevation;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    below += model.cracked(i) ? model.cell_thickness(i, void_ratio[i])
                              : (1.0 + void_ratio[i]) * thickness[i];
    faces.elevation[i + 1] = base_elevation + below;
  }
  faces.elevation[n] = base_elevation + height;
  for (std::size_t f = 1; f < n; ++f) {
    // Linear in the solids between the two centres, dz_a/2 and dz_b/2 away;
    // at a cracked cell the stresses too, since the crust's law is each
    // cell's own.
    const double dz_a = thickness[f - 1];
    const double dz_b = thickness[f];
    if (model.layered()) {
      // The stress is continuous through a face, the void ratio jumps at an
      // interface: the face shows the stress between the centres and the
      // void ratio of the cell below at it.
      const auto below = static_cast<std::int32_t>(f - 1);
      faces.effective_stress[f] = (model.cell_stress(below, void_ratio[f - 1]) * dz_b +
                                   model.cell_stress(below + 1, void_ratio[f]) * dz_a) /
                                  (dz_a + dz_b);
      faces.void_ratio[f] = model.cell_void_ratio(below, faces.effective_stress[f]);
      continue;
    }
    faces.void_ratio[f] = (void_ratio[f - 1] * dz_b + void_ratio[f] * dz_a) / (dz_a + dz_b);
    faces.effective_stress[f] =
        model.cracked(f)
            ? (model.cell_stress(f - 1, void_ratio[f - 1]) * dz_b +
               model.cell_stress(f, void_ratio[f]) * dz_a) / (dz_a + dz_b)
            : laws.effective_stress(faces.void_ratio[f]);
  }

  // The boundaries: the stress a drained one prescribes, or the cell next to
  // it. An evaporating top is drained while the soil supplies the rate.
  const double top_load = model.top_load();
  const bool drained_top = n == 0 || model.top_drains(void_ratio[n - 1]);
  if (drained_top && model.layered() && n > 0) {
    // A surface free of stress on a law without a void ratio at zero stress
    // shows the void ratio of the top cell.
    const auto top = static_cast<std::int32_t>(n - 1);
    faces.effective_stress[n] = top_load;
    const double e = model.cell_void_ratio(top, top_load);
    faces.void_ratio[n] = std::isfinite(e) ? e : void_ratio[n - 1];
  } else if (drained_top) {
    faces.effective_stress[n] = top_load;
    faces.void_ratio[n] = laws.void_ratio(top_load);
  } else {
    faces.void_ratio[n] = void_ratio[n - 1];
    faces.effective_stress[n] = model.cell_stress(n - 1, faces.void_ratio[n]);
  }
  if (n > 0) {
    if (boundaries.base == BaseKind::Flux) {
      faces.void_ratio[0] = void_ratio[0];
      faces.effective_stress[0] = model.cell_stress(0, faces.void_ratio[0]);
    } else {
      faces.effective_stress[0] = model.base_stress(height, solids);
      faces.void_ratio[0] = model.cell_void_ratio(0, faces.effective_stress[0]);
    }
  }
  if (model.layered()) {
    // Each face of the soil above it, the top face of the top cell's.
    faces.specific_gravity.resize(n + 1);
    for (std::size_t f = 0; f <= n; ++f) {
      faces.specific_gravity[f] =
          model.cell_specific_gravity(static_cast<std::int32_t>(f == n && n > 0 ? n - 1 : f));
    }
  }

  double total = top_load;
  for (std::size_t f = n + 1; f-- > 0;) {
    faces.pore_pressure[f] = total - faces.effective_stress[f];
    faces.excess_pore_pressure[f] =
        faces.pore_pressure[f] - GW * ((base_elevation + height) - faces.elevation[f]);
    if (f > 0) {
      const double GS_below =
          model.layered() ? model.cell_specific_gravity(static_cast<std::int32_t>(f - 1)) : GS;
      total += GW * (GS_below + void_ratio[f - 1]) * thickness[f - 1];
    }
  }
}

}  // namespace

double base_excess_pore_pressure(const ColumnModel& model, std::span<const double> y) {
  const auto cells = static_cast<std::size_t>(model.active());
  if (cells == 0) return 0.0;
  const SoilLaws& laws = model.laws();
  const double GW = laws.unit_weight_of_water();
  const std::span<const double> dz = model.current_thickness();
  double solids = 0.0;
  for (std::size_t i = 0; i < cells; ++i) solids += dz[i];
  const double buoyant = model.top_load() + laws.buoyancy() * GW * solids;
  if (model.boundaries().base != BaseKind::Flux) {
    if (model.layered()) {
      // The buoyant weight less the base's stress: the pore pressure a head
      // holds there above the hydrostatic one.
      const ColumnBoundaries& b = model.boundaries();
      return b.base == BaseKind::PressureHead ? -GW * (model.height(y) - b.base_head) : 0.0;
    }
    return buoyant - model.base_stress(model.height(y), solids);
  }
  // The excess at the lowest centre, half a cell's buoyant weight short of
  // the base, carried down that half cell by the gradient the base's flux
  // gives it (Darcy: GW q / k per unit height, none at an impervious base).
  const double e = model.base_cell_void_ratio(y);
  const double half = 0.5 * dz[0];
  const double q = model.boundaries().base_flux;
  if (model.layered()) {
    const CellSoil& soil = model.cell_soil(0);
    const double layered_buoyant = model.base_stress(0.0, solids);
    const double centre = layered_buoyant - soil.buoyancy() * GW * half - model.cell_stress(0, e);
    return centre + GW * (q / soil.conductivity(e)) * ((1.0 + e) * half);
  }
  const double centre = buoyant - laws.buoyancy() * GW * half - laws.effective_stress(e);
  return centre + GW * (q / laws.side(e).conductivity) * ((1.0 + e) * half);
}

Profile make_profile(const ColumnModel& model, std::span<const double> void_ratio,
                     std::span<const double> thickness, double base_elevation, double time) {
  const SoilLaws& laws = model.laws();
  const double GW = laws.unit_weight_of_water();
  const double GS = laws.specific_gravity();
  const std::size_t n = void_ratio.size();
  Profile p;
  p.time = time;
  p.elevation.resize(n);
  p.void_ratio.assign(void_ratio.begin(), void_ratio.end());
  p.solid_content.resize(n);
  p.effective_stress.resize(n);
  p.pore_pressure.resize(n);
  p.excess_pore_pressure.resize(n);
  p.solids.assign(thickness.begin(), thickness.begin() + static_cast<std::ptrdiff_t>(n));
  double below = 0.0;
  double solids = 0.0;
  double water = 0.0;
  double cracks = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double soil = (1.0 + void_ratio[i]) * thickness[i];
    const double cell = model.cracked(i) ? model.cell_thickness(i, void_ratio[i]) : soil;
    cracks += cell - soil;
    if (model.cracked(i)) p.crack_depth += cell;
    p.elevation[i] = base_elevation + below + 0.5 * cell;
    below += cell;
    solids += thickness[i];
    water += void_ratio[i] * thickness[i];
  }
  // The height as the model and the history rows have it: solids, water and
  // the cracks of a crust.
  const double height = solids + water + cracks;
  p.crack_volume = cracks;
  p.height = base_elevation + height;
  double weight_above = model.top_load();
  for (std::size_t k = n; k-- > 0;) {
    const double e = void_ratio[k];
    const auto cell = static_cast<std::int32_t>(k);
    const double cell_GS = model.layered() ? model.cell_specific_gravity(cell) : GS;
    const double half_weight = 0.5 * (GW * (cell_GS + e) * thickness[k]);
    const double total = weight_above + half_weight;
    weight_above += 2.0 * half_weight;
    p.solid_content[k] = 1.0 / (1.0 + e);
    // A cracked cell's stress follows the crust, any other its own soil's.
    p.effective_stress[k] = model.cell_stress(k, e);
    if (model.layered()) {
      if (p.specific_gravity.empty()) p.specific_gravity.resize(n);
      p.specific_gravity[k] = cell_GS;
    }
    p.pore_pressure[k] = total - p.effective_stress[k];
    p.excess_pore_pressure[k] = p.pore_pressure[k] - GW * (p.height - p.elevation[k]);
  }
  fill_faces(model, void_ratio, thickness, base_elevation, height, solids, p.faces);
  return p;
}

}  // namespace slurox::adaptive
