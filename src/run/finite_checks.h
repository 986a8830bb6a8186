#pragma once
// The figures a run's results are made of must be finite numbers. The
// numerical routines let infinities and not-a-number values pass, and once
// one is in the column every comparison of the loop with it is false: the
// step would be accepted, the run would end as if normally and the files
// would list the value as a result. The run therefore looks at its column,
// its boundary values, velocities and outflows and its steady state as they
// are formed, and the first figure that is not finite stops it as a
// numerical failure, with a console line saying which figure it is, at which
// node and at which time.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "output/listing.h"
#include "solver/routine_stop.h"

namespace slurox::run_control {

// A figure that is not finite: what it is ("VOID RATIO", "VELOCITY AT THE
// TOP"), its node (1 at the bottom; 0 for a figure of the whole column) and
// its value.
struct NotFinite {
  std::string_view figure;
  std::int32_t node = 0;
  double value = 0.0;
};

// The first of nodes 1 to NNODE whose entry is not finite, as a NotFinite of
// that figure.
std::optional<NotFinite> first_not_finite(std::string_view figure, std::span<const double> nodes,
                                          std::int32_t NNODE);

// The same test for one value at a node.
std::optional<NotFinite> not_finite(std::string_view figure, std::int32_t node, double value);

// The void ratios e/E0 and elevations of nodes 1 to NNODE, in that order.
std::optional<NotFinite> column_not_finite(std::span<const double> ERATIO,
                                           std::span<const double> ZNODE, std::int32_t NNODE);

// The figures a listing shows, as prepare_listing formed them: for every
// listed node the elevation, void ratio, solid content, pore-water pressure
// and crust factor, then the average dry density and the height.
std::optional<NotFinite> listing_not_finite(const output::ListedColumn& listed);

// The stop of a figure that is not finite, a numerical failure for the run to
// throw: its two console lines (which figure, where, at which real time; then
// that the program stops) and a description that says the same.
solver::RoutineStop not_finite_stop(const NotFinite& fault, double time);

}  // namespace slurox::run_control
