#pragma once
// The results of one output time: the run forms what its listing shows, and
// the listing writer (output/listing.h) writes it to "vd.out", "ts.out", the
// console and the host's result arrays.
//
// The listing shows the column without the nodes that the last boundary
// refinement inserted (the top node kept), every tenth node from the top down.
// Every call forms, for the nodes in use: the elevations and void ratios of
// the listed column, the pore-water pressures (desiccation code 2: from the
// seepage velocity of each element, summed from the top down, plus the head of
// water standing above each node), the crust geometry factor, the solid
// content of each listed node, and the average dry density of the full column.
// An ordinary listing (any call but the one at the starting time) holds every
// listed void ratio at or below ME at ME, in the run's EVOID too; the solid
// content shows the void ratio computed.
//
// Nothing is checked: a zero steady-state top or a zero top elevation gives an
// infinite or not-a-number figure that is written as such.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/node_storage.h"
#include "base/one_based.h"
#include "material/soil_constants.h"
#include "output/listing.h"

namespace slurox::run_control {

// What the listing keeps from one call to the next: made by its owner for a
// count of nodes (the node capacity unless told otherwise), rebuilt at every call for the nodes in use (entries beyond the column keep
// older values, and ALPHAN keeps its value above the crack tip unless the
// desiccation code rebuilds it).
struct PostproStorage {
  PostproStorage() : PostproStorage(kNodeCapacityEntries) {}
  explicit PostproStorage(std::size_t nodes) { grow_to(nodes); }
  void grow_to(std::size_t nodes) { grow_arrays(nodes, ZLIST, PWATER, EXCESS, ALPHAN, SOLIDC); }

  std::vector<double> ZLIST;   // elevations, compacted
  std::vector<double> PWATER;  // pore-water pressure
  // The part of PWATER that the seepage adds to the head of water above the
  // node: the pore pressure in excess of the hydrostatic one.
  std::vector<double> EXCESS;
  std::vector<double> ALPHAN;  // crust geometry factor
  std::vector<double> SOLIDC;  // solid content
  output::ListingCounters counters;  // KROW, KOUT
  double HTOP = 0.0;    // the higher of the top water level and the top node
  double DRYDEN = 0.0;  // average dry density of the column
  double CRUSTH = 0.0;  // crust thickness
};

// The column as the seepage pressures read it, node 1 at the bottom.
struct ColumnView {
  std::span<const double> ERATIO;  // normalised void ratio
  std::span<const double> ZNODE;
  std::span<const double> DXI;
  std::int32_t NNODE = 0;
  double HREF = 0.0;
};

// What the seepage through element i (nodes i and i + 1) adds to the pore
// pressure below it, over the hydrostatic one.
double seepage_pressure(const ColumnView& column, const material::SoilConstants& soil, int i);

// The excess pore pressure at the bottom node: the seepage pressures of
// every element, summed from the top down, as the listing sums them.
double base_excess_pore_pressure(const ColumnView& column, const material::SoilConstants& soil);

// The state of the run that the listing reads. Node arrays run from node 1 at
// the bottom to NNODE at the top.
struct PostproInput {
  std::span<const double> ERATIO;  // normalised void ratio
  std::span<const double> ZNODE;   // elevations of the full column
  std::span<const double> DXI;     // element thicknesses in the material coordinate
  std::int32_t NNODE = 0;
  double HREF = 0.0;
  double TIME = 0.0;    // normalised time
  double TSTART = 0.0;  // normalised starting time: TIME equal to it gives the initial listing
  std::int32_t desiccation_code = 0;  // 1 crust geometry from ECRUST, 2 pore pressures computed
  // The last boundary refinement: a flag is 1 when it added nodes there.
  std::int32_t IBOTREF = 0;
  std::int32_t ITOPREF = 0;
  std::int32_t NADDBOT = 0;
  std::int32_t NADDTOP = 0;
  std::int32_t ISTEADY = 0;       // 1 when the steady state is there to compare with
  std::span<const double> ESS;    // steady-state void ratio
  std::span<const double> ZSS;    // steady-state elevation
  double QTOP = 0.0;              // cumulative outflow through the top
  double QBOT = 0.0;              // cumulative outflow through the bottom
  double HT = 0.0;                // top water level
  std::span<const double> ECRUST;  // crust void ratio (read with desiccation code 1)
  double ME = 0.0;                // minimum void ratio
  std::int32_t ICRACKPREV = 0;    // crack-tip node; NNODE + 1 when there is no crack
};

// What the listing shows, formed and not written (the listing's arrays are
// those of storage and EVOID), so that the run can look at it first; the
// same arguments as postpro below.
output::ListedColumn prepare_listing(PostproStorage& storage,
                                     const material::SoilConstants& soil, const PostproInput& in,
                                     std::span<double> EVOID, std::int32_t& NLIST);

// Forms the listing and writes it.
// Reads A1, B1, C, D, GS, GW, E0 and K0 of soil. Writes EVOID (E0 x ERATIO,
// then compacted and held at ME for the listing: the run sees both) and NLIST,
// the count of listed nodes that conpro reads. Returns what the listing
// showed, its arrays being those of storage and EVOID.
output::ListedColumn postpro(PostproStorage& storage, const output::PostproSinks& sinks,
                             const material::SoilConstants& soil, const PostproInput& in,
                             std::span<double> EVOID, std::int32_t& NLIST,
                             const output::HostResultArrays& host);

}  // namespace slurox::run_control
