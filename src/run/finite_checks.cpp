/*
 * Finds the first figure that is not finite and turns it into the stop of the run. The checks
 * return an empty optional when all is well and otherwise a NotFinite with the figure, node and
 * value. Handing that to stop_not_finite writes the console lines and throws, so control does not
 * come back from it.
 */
#include "run/finite_checks.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "output/record_writer.h"
#include "base/run_stop.h"

namespace slurox::run_control {

// Nodes are counted from 1 and stored from 0, so the span needs at least NNODE entries. The result
// keeps a view of the figure's name, whose text must outlive it.
std::optional<NotFinite> first_not_finite(std::string_view figure, std::span<const double> nodes,
                                          std::int32_t NNODE) {
  for (std::int32_t i = 1; i <= NNODE; ++i) {
    const double value = nodes[static_cast<std::size_t>(i - 1)];
    if (!std::isfinite(value)) return NotFinite{figure, i, value};
  }
  return std::nullopt;
}

std::optional<NotFinite> not_finite(std::string_view figure, std::int32_t node, double value) {
  if (std::isfinite(value)) return std::nullopt;
  return NotFinite{figure, node, value};
}

// Void ratios are searched through the whole column first, so a bad one at the top is reported
// before a bad elevation at the bottom.
std::optional<NotFinite> column_not_finite(std::span<const double> ERATIO,
                                           std::span<const double> ZNODE, std::int32_t NNODE) {
  if (auto fault = first_not_finite("VOID RATIO", ERATIO, NNODE)) return fault;
  return first_not_finite("ELEVATION", ZNODE, NNODE);
}

std::optional<NotFinite> listing_not_finite(const output::ListedColumn& listed) {
  // Takes the same steps as the listing: with NLIST 25 it looks at nodes 25, 15 and 5. SOLIDC is
  // formed only at these nodes, so the entries between may be left from an earlier call.
  for (std::int32_t i = listed.NLIST; i >= 1; i -= 10) {
    const auto k = static_cast<std::size_t>(i - 1);
    const NotFinite figures[] = {{"ELEVATION", i, listed.ZLIST[k]},
                                 {"VOID RATIO", i, listed.EVOID[k]},
                                 {"SOLID CONTENT", i, listed.SOLIDC[k]},
                                 {"PORE-WATER PRESSURE", i, listed.PWATER[k]},
                                 {"CRUST FACTOR", i, listed.ALPHAN[k]}};
    for (const NotFinite& figure : figures) {
      if (!std::isfinite(figure.value)) return figure;
    }
  }
  // Node 0 marks a figure of the whole column, which makes the message leave out the node.
  if (auto fault = not_finite("AVERAGE DRY DENSITY", 0, listed.DRYDEN)) return fault;
  return not_finite("HEIGHT", 0, listed.top);
}

void stop_not_finite(std::ostream& console, const NotFinite& fault, double time) {
  const char* kind = std::isnan(fault.value) ? "NOT A NUMBER" : "INFINITE";
  if (fault.node > 0) {
    output::write_free(console, {" THE ", fault.figure, " IS ", kind, " AT NODE ", fault.node,
                                 "AT TIME ", time});
  } else {
    output::write_free(console, {" THE ", fault.figure, " IS ", kind, " AT TIME ", time});
  }
  output::write_free(console, {" PROGRAM STOPS FOR A NUMERICAL FAILURE!"});

  std::string what = "the " + std::string(fault.figure) + " is " + kind;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF. A void ratio at node 12 and time 3.5 ends as "the void ratio is not a number at node
  // 12 at time 3.5".
  for (char& c : what) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  char where[96];
  if (fault.node > 0) {
    std::snprintf(where, sizeof where, " at node %d at time %.6g", static_cast<int>(fault.node),
                  time);
  } else {
    std::snprintf(where, sizeof where, " at time %.6g", time);
  }
  throw RunStop(StopKind::NumericalFailure, what + where);
}

}  // namespace slurox::run_control
