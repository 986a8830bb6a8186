/*
 * Turns a deposit case into the cell arrays of a column plan, bottom up. Solids are totalled
 * first, over the starting soil and the stages, because each layer's and stage's cell count is its
 * share of that total. The starting cells then come either from an earlier run or from dividing
 * the layers, and the stages' cells are appended above them. Thickness, soil, largest stress and
 * minimum void ratio get an entry for each cell, while starting void ratios stop at the starting
 * column.
 */
#include "adaptive/deposit_plan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "material/deposit_start.h"
#include "material/layer_at_rest.h"

namespace slurox::adaptive {

namespace {

// The starting cells of a continued deposit: the earlier run's, each with
// the solids, void ratio and largest stress it ended with, so that the
// column goes on from the state it stopped in.
void continued_cells(const Case& c, const std::map<std::string, std::int32_t>& index,
                     ColumnPlan& plan) {
  // The arrays are filled in step, so that one index means the same cell in all of them. A cell's
  // height is its solids times 1 + e: solids 0.5 at void ratio 1 add 1.0.
  for (const DepositCell& cell : c.deposit_cells) {
    plan.thickness.push_back(cell.solids);
    plan.starting_void_ratio.push_back(cell.void_ratio);
    plan.soil_of.push_back(index.at(cell.material));
    plan.largest.push_back(cell.largest_stress);
    plan.minimum.push_back(c.materials.at(cell.material).ME.value_or(0.0));
    plan.starting_height += (1.0 + cell.void_ratio) * cell.solids;
  }
  plan.base_elevation = c.profile.front().elevation;
}

}  // namespace

std::optional<ColumnPlan> plan_deposit(const Case& c, std::int32_t elements, std::string& reason) {
  // Earlier cells take precedence: with them, no layer starts are computed and the layer loop
  // below is skipped.
  const bool continued = !c.deposit_cells.empty();
  const std::vector<material::LayerStart> starts =
      continued ? std::vector<material::LayerStart>{} : material::deposit_start(c);
  double total = 0.0;
  for (const DepositCell& cell : c.deposit_cells) total += cell.solids;
  for (const material::LayerStart& s : starts) {
    // Written as a negated comparison so that NaN is refused along with zero and negative solids.
    if (!(s.solids > 0.0) || !std::isfinite(s.solids)) {
      reason = "a layer of the deposit has no finite solids at the start";
      return std::nullopt;
    }
    total += s.solids;
  }
  // The soil the stages place, at their void ratios.
  std::vector<double> stage_solids;
  // Pauses get an entry of zero too, which keeps stage_solids aligned with c.filling for the
  // second pass.
  for (const FillingStage& stage : c.filling) {
    double solids = 0.0;
    if (stage.kind != FillingStage::Kind::Pause) {
      const double height = stage.kind == FillingStage::Kind::Rate
                                ? stage.rate * (stage.end - stage.begin)
                                : stage.height;
      const MaterialLaws& m = c.materials.at(stage.material);
      solids = height / (1.0 + material::placed_void_ratio(m, stage.void_ratio));
    }
    stage_solids.push_back(solids);
    total += solids;
  }
  ColumnPlan plan;
  std::map<std::string, std::int32_t> index;
  for (const auto& [name, m] : c.materials) {
    // The size before the append is the position the new soil will take.
    index[name] = static_cast<std::int32_t>(plan.soils.size());
    plan.soils.emplace_back(m);
  }
  const double GW = *c.water_unit_weight;
  double height = 0.0;
  if (continued) {
    continued_cells(c, index, plan);
    height = plan.starting_height;
  }
  for (std::size_t k = 0; k < c.deposit.size() && !continued; ++k) {
    const DepositLayer& layer = c.deposit[k];
    const MaterialLaws& m = c.materials.at(layer.material);
    const material::LayerStart& start = starts[k];
    // Rounding and the minimum can make the cell count differ from elements. With 100 elements, a
    // quarter of the solids gets 25 cells, but a share of 0.04 gives 4, raised to 10.
    const auto cells = std::max<std::int32_t>(
        kLeastCellsOfALayer,
        static_cast<std::int32_t>(std::lround(elements * (start.solids / total))));
    const double dz = start.solids / cells;
    const material::AtRest at_rest(m);
    const material::Compressibility law(m.compressibility);
    const double w = material::buoyant_weight(m, GW);
    for (std::int32_t j = 0; j < cells; ++j) {
      double e = start.top_void_ratio;  // a placed layer, or one of weightless solids
      double largest = 0.0;
      if (layer.initial == DepositLayer::Initial::Equilibrium && w > 0.0) {
        // Cell j from the bottom of the layer holds the solids between the
        // stresses below.
        const double bottom = start.bottom_stress - w * dz * j;
        const double top = start.bottom_stress - w * dz * (j + 1);
        // The max keeps rounding in the last cell from taking its upper stress below the layer's
        // own top stress.
        e = material::height_at_rest(at_rest, std::max(top, start.top_stress), bottom, w, 8) / dz -
            1.0;
        if (m.ocr) largest = *m.ocr * 0.5 * (top + bottom);
      } else if (layer.initial == DepositLayer::Initial::Equilibrium && m.ocr) {
        // Without buoyant weight the stress does not vary through the layer, so its top stress
        // serves for every cell.
        largest = *m.ocr * start.top_stress;
      }
      // On the virgin line unless the soil carried more before.
      largest = std::max({largest, m.preconsolidation.value_or(0.0)});
      if (!m.ocr) largest = std::max(largest, law.stress(e, largest));
      if (!(e > 0.0) || !std::isfinite(e)) {
        reason = "layer " + std::to_string(k + 1) + " of the deposit has no finite void ratio at "
                 "the start";
        return std::nullopt;
      }
      plan.thickness.push_back(dz);
      plan.starting_void_ratio.push_back(e);
      plan.soil_of.push_back(index.at(layer.material));
      plan.largest.push_back(largest);
      plan.minimum.push_back(m.ME.value_or(0.0));
      height += (1.0 + e) * dz;
    }
  }
  // The stages' cells go on top in the order of the schedule, each stage's
  // of equal solids, at least ten a stage.
  for (std::size_t k = 0; k < c.filling.size(); ++k) {
    const FillingStage& stage = c.filling[k];
    if (!(stage_solids[k] > 0.0)) continue;
    const MaterialLaws& m = c.materials.at(stage.material);
    const double e = material::placed_void_ratio(m, stage.void_ratio);
    const auto cells = std::max<std::int32_t>(
        kLeastCellsOfALayer,
        static_cast<std::int32_t>(std::lround(elements * (stage_solids[k] / total))));
    const double largest = std::max(m.preconsolidation.value_or(0.0),
                                    material::Compressibility(m.compressibility).stress(e, 0.0));
    for (std::int32_t j = 0; j < cells; ++j) {
      // No starting void ratio is added here; the placement carries it for these cells.
      plan.thickness.push_back(stage_solids[k] / cells);
      plan.soil_of.push_back(index.at(stage.material));
      plan.largest.push_back(largest);
      plan.minimum.push_back(m.ME.value_or(0.0));
    }
    const bool layer = stage.kind == FillingStage::Kind::Layer;
    plan.placements.push_back({stage.begin, layer ? stage.begin : stage.end, cells, e});
  }
  plan.starting_height = height;
  // The layers may start at different void ratios, so E0 is the largest among the starting cells,
  // not a value shared by all.
  plan.E0 = *std::max_element(plan.starting_void_ratio.begin(), plan.starting_void_ratio.end());
  return plan;
}

}  // namespace slurox::adaptive
