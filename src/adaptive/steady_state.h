#pragma once
// The steady state of the cells: the void ratios at which every face carries
// the same flux, found by integrating the steady equations of the same
// discretisation (the same face fluxes as the transient) from the drained
// top down, one cell at a time. The transient tends to exactly this state.
//
// An impervious or pervious base gives a column at rest (q = 0); a velocity
// base the flux it prescribes; a pressure-head base the flux that makes the
// base face consistent with the base's effective stress, which itself depends
// on the height of the steady column (found by a bracketed root search on q).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adaptive/column_model.h"

namespace slurox::adaptive {

struct SteadyState {
  std::vector<double> void_ratio;  // of every cell, bottom up
  double height = 0.0;             // sum (1 + e_i) dz_i
  double flux = 0.0;               // the flux through every face, upward positive
};

// No steady state under a flux top, or when the flow would lift a cell off
// (its effective stress would need to fall to -Z1): reason says which.
std::optional<SteadyState> steady_state(const SoilLaws& laws, const ColumnBoundaries& boundaries,
                                        std::span<const double> thickness, std::string& reason);

}  // namespace slurox::adaptive
