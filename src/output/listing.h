#pragma once
// The records of one output time, formatted as they are given: the void-ratio
// profile to "vd.out", one row to "ts.out", the time on the console, and the
// listed profile, the time and the column height into the host's result arrays.
// What the listing shows (the listed column, its pore pressures, the void
// ratios held at the minimum) is formed by the run (run/postpro.h); nothing
// here computes a figure.
//
// The listed nodes are NLIST, NLIST - 10, ... down to 1, labelled
// (node - 1) / 10 + 1: 51 rows, labelled 51 down to 1, for the usual 501
// nodes. The initial listing (at the starting time) shows the steady state
// beside the column and starts the host's columns again at 1; every later
// listing shows the crust geometry factor instead.
//
// Host result arrays: RNODE, RELEV and RVOID hold 51 rows per output column,
// column after column; RTIME and RHEIGHT one entry per column. The spans carry
// the host's extents (51 x (NO + 2) and NO + 2 entries cover every run); a row
// beyond the 51st, or a column beyond the extents, is listed in "vd.out" but
// not stored.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>

namespace slurox::output {

struct PostproSinks {
  std::ostream& console;
  std::ostream& vd_out;
  std::ostream& ts_out;
};

// The host's result arrays, each span as long as the host's storage.
struct HostResultArrays {
  std::span<double> RNODE;    // listing label (as a real)
  std::span<double> RELEV;    // listed elevation
  std::span<double> RVOID;    // listed void ratio
  std::span<double> RTIME;    // real time of the column
  std::span<double> RHEIGHT;  // top elevation of the column
};

// What one listing shows. The node arrays are those of the listed column,
// node 1 at the bottom; only the listed nodes are read.
struct ListedColumn {
  double time = 0.0;    // real time
  bool initial = false;  // the listing at the starting time, beside the steady state
  std::int32_t NLIST = 0;
  std::span<const double> ZLIST;   // elevation
  std::span<const double> EVOID;   // void ratio
  std::span<const double> SOLIDC;  // solid content
  std::span<const double> PWATER;  // pore-water pressure
  std::span<const double> ALPHAN;  // crust geometry factor (ordinary listing)
  std::span<const double> ZSS;     // steady-state elevation (initial listing)
  std::span<const double> ESS;     // steady-state void ratio (initial listing)
  // The difference of the top from the steady-state top, in percent of the
  // latter, on the console before an ordinary listing; none without a steady state.
  std::optional<double> height_difference;
  // The row of "ts.out": the top of the full column, the average dry density,
  // the cumulative outflows through the top and the bottom, the crust thickness.
  double top = 0.0;
  double DRYDEN = 0.0;
  double QTOP = 0.0;
  double QBOT = 0.0;
  double CRUSTH = 0.0;
};

// The host's output column (KOUT, set to 1 by the initial listing and moved
// on by one at every call) and the row of the current listing (KROW).
struct ListingCounters {
  std::int32_t KROW = 0;
  std::int32_t KOUT = 0;
};

// The label of a listed node.
inline std::int32_t listing_label(std::int32_t node) { return (node - 1) / 10 + 1; }

void write_listing(const ListedColumn& listed, const PostproSinks& sinks,
                   ListingCounters& counters, const HostResultArrays& host);

}  // namespace slurox::output
