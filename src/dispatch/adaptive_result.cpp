#include "dispatch/adaptive_result.h"

#include <algorithm>
#include <cstddef>

#include "material/real_power.h"
#include "run/water_balance.h"
#include "slurox/capacities.h"

namespace slurox::case_file {
namespace {

// The rows of the legacy listing less one: the most faces listed above the base.
constexpr std::int32_t kMostListedFaces = kResultRows - 1;

RunEnding ending_of(adaptive::Ending ending) {
  switch (ending) {
    case adaptive::Ending::NoOutputTime: return RunEnding::NoOutputTime;
    case adaptive::Ending::LastOutputTime: return RunEnding::LastOutputTime;
    case adaptive::Ending::SteadyState: return RunEnding::SteadyState;
    case adaptive::Ending::MinimumVoidRatio: return RunEnding::MinimumVoidRatio;
    case adaptive::Ending::Cancelled: return RunEnding::Cancelled;
    case adaptive::Ending::Stopped:
    case adaptive::Ending::Refused: break;
  }
  return RunEnding::Stopped;
}

double E0_of(const Material& m) { return m.A1 * material::real_power(m.Z1, m.B1); }

// The water balance at the top elevation `top`, `placed` at E0 by then: the
// column starts as the case gives it (a new layer of H0 on a base at
// elevation 0, or the continued profile). `top` is that of the soil: the
// cracks of a drying crust, which hold no water, are left out of it.
double balance_error(const Case& c, double placed, double top, double top_outflow,
                     double bottom_outflow) {
  const double base = c.continued() ? c.profile.front().elevation : 0.0;
  double start_top = c.continued() ? c.profile.back().elevation : c.layer.H0;
  if (!c.deposit_cells.empty()) {
    // A continued deposit starts as its cells.
    start_top = base;
    for (const DepositCell& cell : c.deposit_cells) start_top += (1.0 + cell.void_ratio) * cell.solids;
  } else if (c.has_materials()) {
    // A deposit starts as the heights of its layers.
    start_top = 0.0;
    for (const DepositLayer& layer : c.deposit) start_top += layer.height;
  }
  return run_control::water_balance_error(start_top + placed - top, top_outflow + bottom_outflow,
                                          start_top - base + placed);
}

}  // namespace

std::int32_t listed_rows(std::int32_t cells) { return std::min(cells, kMostListedFaces) + 1; }

std::int32_t listed_face(std::int32_t row, std::int32_t rows, std::int32_t cells) {
  const std::int32_t above_base = rows - 1;
  if (above_base == 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(row) * cells / above_base);
}

namespace {

// A profile of the time and error estimate of p, room made for `rows` rows.
Profile empty_profile(const adaptive::Profile& p, std::size_t rows, bool pressures) {
  Profile out;
  out.time = p.time;
  if (p.error_estimated) out.height_error = p.height_error;
  for (auto* column : {&out.elevation, &out.void_ratio, &out.solid_content,
                       &out.effective_stress}) {
    column->reserve(rows);
  }
  out.node.reserve(rows);
  if (pressures) {
    out.pore_pressure.reserve(rows);
    out.excess_pore_pressure.reserve(rows);
  }
  return out;
}

// The row of face `face`, labelled `label`.
void add_face(Profile& out, const adaptive::Faces& f, std::size_t face, std::int32_t label,
              const Material& material, bool pressures) {
  const double e = f.void_ratio[face];
  out.node.push_back(label);
  out.elevation.push_back(f.elevation[face]);
  out.void_ratio.push_back(e);
  // A column of several soils gives each face the specific gravity of its soil.
  const double GS = f.specific_gravity.empty() ? material.GS : f.specific_gravity[face];
  out.solid_content.push_back(GS / (GS + e));
  out.effective_stress.push_back(f.effective_stress[face]);
  if (pressures) {
    out.pore_pressure.push_back(f.pore_pressure[face]);
    out.excess_pore_pressure.push_back(f.excess_pore_pressure[face]);
  }
}

}  // namespace

Profile listed_profile(const adaptive::Profile& p, const Material& material, bool pressures) {
  const auto cells = static_cast<std::int32_t>(p.void_ratio.size());
  const std::int32_t rows = listed_rows(cells);
  Profile listed = empty_profile(p, static_cast<std::size_t>(rows), pressures);
  for (std::int32_t row = rows - 1; row >= 0; --row) {
    const auto face = static_cast<std::size_t>(listed_face(row, rows, cells));
    add_face(listed, p.faces, face, row + 1, material, pressures);
  }
  return listed;
}

Profile face_profile(const adaptive::Profile& p, const Material& material, bool pressures) {
  const std::size_t faces = p.faces.elevation.size();
  Profile out = empty_profile(p, faces, pressures);
  for (std::size_t face = faces; face-- > 0;) {
    add_face(out, p.faces, face, static_cast<std::int32_t>(face + 1), material, pressures);
  }
  return out;
}

HistoryRow history_row(const Case& c, const adaptive::HistoryRow& row, std::int32_t step) {
  HistoryRow out;
  out.time = row.time;
  out.height = row.height;
  out.top_outflow = row.top_outflow;
  out.bottom_outflow = row.bottom_outflow;
  out.step = step;
  out.iterations = row.iterations;
  out.time_step = row.step;
  out.water_balance_error = balance_error(c, row.placed_height, row.height - row.crack_volume,
                                          row.top_outflow, row.bottom_outflow);
  out.base_excess_pore_pressure = row.base_excess_pore_pressure;
  out.evaporated = row.evaporated;
  return out;
}

Result result_of(const Case& c, const adaptive::Solution& s) {
  Result r;
  Summary& summary = r.summary;
  summary.ending = ending_of(s.summary.ending);
  summary.status = s.summary.status;
  summary.final_time = s.summary.final_time;
  summary.final_height = s.summary.final_height;
  summary.steady_state_height = s.summary.steady_state_height;
  summary.solids_height = s.summary.solids_height;
  summary.top_outflow = s.summary.top_outflow;
  summary.bottom_outflow = s.summary.bottom_outflow;
  if (!s.outputs.empty()) {
    summary.water_balance_error =
        balance_error(c, s.summary.placed_height, s.summary.final_height - s.summary.crack_volume,
                      s.summary.top_outflow, s.summary.bottom_outflow);
  }
  summary.steps = s.summary.steps;
  summary.solves = s.summary.solves;
  r.message = s.message;

  r.outputs.reserve(s.outputs.size());
  for (const adaptive::Profile& p : s.outputs) {
    r.outputs.push_back(face_profile(p, c.material, true));
  }
  if (s.steady_state) r.steady_state = face_profile(*s.steady_state, c.material, false);
  r.history.reserve(s.history.size());
  for (std::size_t k = 0; k < s.history.size(); ++k) {
    r.history.push_back(history_row(c, s.history[k], static_cast<std::int32_t>(k + 1)));
  }
  if (!s.outputs.empty()) {
    // The column of the last output, at every face.
    const adaptive::Faces& faces = s.outputs.back().faces;
    r.final_column.elevation = faces.elevation;
    r.final_column.void_ratio = faces.void_ratio;
  }

  // A continued run reports its height at E0, as the legacy run does.
  r.rewritten.H0 = c.layer.H0;
  if (c.continued() && !s.outputs.empty()) {
    double solids = 0.0;
    for (double dz : s.outputs.front().solids) solids += dz;
    r.rewritten.H0 = solids * (1.0 + E0_of(c.material));
  }
  if (!s.outputs.empty()) {
    for (double t : output_times(c.times)) {
      if (t <= summary.final_time) r.rewritten.output_times_reached.push_back(t);
    }
  }
  return r;
}

}  // namespace slurox::case_file
