#pragma once
// The profile of a column state: elevations of the cell centres, stresses and
// pore pressures, from the void ratios and the solids of the cells.

#include <span>

#include "adaptive/column_model.h"
#include "adaptive/solution.h"

namespace slurox::adaptive {

// The excess pore pressure at the base of a state: the pore pressure less
// the hydrostatic one (the water table at the top), the total stress being
// the load on the surface and the weight of the cells, which leaves the load
// and the buoyant weight GW (GS - 1) of the solids less the effective stress
// at the base. A drained base prescribes that stress; under a given flux it
// comes from the lowest cell's centre, carried down its lower half by the
// equilibrium of the soil and the gradient the flux gives the pore pressure,
// so that a column in equilibrium shows none (Faces holds the stress of the
// cell itself at such a base). 0 for a column of no cells.
double base_excess_pore_pressure(const ColumnModel& model, std::span<const double> y);

// void_ratio and thickness: the active cells, bottom up. The total stress at a
// centre is the load on the surface and the weight GW (GS + e) dz of the
// soil above; the pore pressure is the total less the effective stress, the
// excess pore pressure the pore pressure less GW (height - elevation). The
// same at the faces of the cells (Faces), the drained boundaries at the
// states they prescribe.
Profile make_profile(const ColumnModel& model, std::span<const double> void_ratio,
                     std::span<const double> thickness, double base_elevation, double time);

}  // namespace slurox::adaptive
