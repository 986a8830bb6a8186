#pragma once
// The results of one output time: the void-ratio profile to "vd.out", one row
// to "ts.out", the time on the console, and the listed profile, the time and
// the column height into the host's result arrays.
//
// The listing shows the column without the nodes that the last boundary
// refinement inserted (the top node kept), every tenth node from the top down:
// 51 rows, labelled 51 down to 1, for the usual 501 nodes. The call at the
// starting time writes the initial listing beside the steady state and starts
// the host's columns again at 1; every later call writes the ordinary listing,
// where a void ratio at or below ME is raised to ME in the run's EVOID.
//
// Host result arrays: RNODE, RELEV and RVOID hold 51 rows per output column,
// column after column; RTIME and RHEIGHT one entry per column. The spans carry
// the host's extents (51 x (NO + 2) and NO + 2 entries cover every run); a row
// beyond the 51st, or a column beyond the extents, is listed in "vd.out" but
// not stored.
//
// Nothing is checked: a zero steady-state top or a zero top elevation gives an
// infinite or not-a-number figure that is written as such.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "material/soil_constants.h"
#include "solver/one_based.h"

namespace slurox::output {

// Rows per output column of the host's matrices RNODE, RELEV and RVOID.
inline constexpr int kListingRows = 51;

// What the listing keeps from one call to the next: allocated once by its
// owner, rebuilt at every call for the nodes in use (entries beyond the column
// keep older values, and ALPHAN keeps its value above the crack tip unless the
// desiccation code rebuilds it).
struct PostproStorage {
  std::vector<double> ZLIST = std::vector<double>(solver::kNodeCapacity);   // elevations, compacted
  std::vector<double> PWATER = std::vector<double>(solver::kNodeCapacity);  // pore-water pressure
  std::vector<double> ALPHAN = std::vector<double>(solver::kNodeCapacity);  // crust geometry factor
  std::vector<double> SOLIDC = std::vector<double>(solver::kNodeCapacity);  // solid content
  std::int32_t KROW = 0;  // row of the current listing
  std::int32_t KOUT = 0;  // output column of the host's arrays; 1 at the starting time
  double HTOP = 0.0;      // the higher of the top water level and the top node
  double DRYDEN = 0.0;    // average dry density of the column
  double CRUSTH = 0.0;    // crust thickness
};

struct PostproSinks {
  std::ostream& console;
  std::ostream& vd_out;
  std::ostream& ts_out;
};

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

// The host's result arrays, each span as long as the host's storage.
struct HostResultArrays {
  std::span<double> RNODE;    // listing label (as a real)
  std::span<double> RELEV;    // listed elevation
  std::span<double> RVOID;    // listed void ratio
  std::span<double> RTIME;    // real time of the column
  std::span<double> RHEIGHT;  // top elevation of the column
};

// Reads A1, B1, C, D, GS, GW, E0 and K0 of soil. Writes EVOID (E0 x ERATIO,
// then compacted and clamped for the listing: the run sees both) and NLIST,
// the count of listed nodes that conpro reads.
void postpro(PostproStorage& storage, const PostproSinks& sinks,
             const material::SoilConstants& soil, const PostproInput& in,
             std::span<double> EVOID, std::int32_t& NLIST, const HostResultArrays& host);

// postpro in its two halves, so that a caller can look at the figures before
// they are written: prepare_listing works out everything the listing shows
// (ZLIST, PWATER, ALPHAN and SOLIDC of the listed nodes, HTOP, DRYDEN, CRUSTH,
// EVOID and NLIST) and writes nothing; write_listing then writes them.
void prepare_listing(PostproStorage& storage, const material::SoilConstants& soil,
                     const PostproInput& in, std::span<double> EVOID, std::int32_t& NLIST);
void write_listing(PostproStorage& storage, const PostproSinks& sinks,
                   const material::SoilConstants& soil, const PostproInput& in,
                   std::span<double> EVOID, std::int32_t NLIST, const HostResultArrays& host);

}  // namespace slurox::output
