/*
 * Turns the run's normalised state into the figures of one output time and writes them.
 * prepare_listing scales the void ratios, fills crust factors and pore pressures on the full
 * column, drops the refinement nodes, then derives solid content and dry density; write_listing
 * prints the result and fills the host arrays. Both halves share PostproStorage and the caller's
 * EVOID, so write_listing needs a prepare_listing for the same input before it. KOUT links
 * successive calls: the initial listing sets it to 1, and write_listing ends by moving it on.
 */
#include "output/postpro.h"

#include <algorithm>
#include <cstddef>
#include <ostream>

#include "material/constitutive.h"
#include "material/real_power.h"
#include "output/record_writer.h"

namespace slurox::output {
namespace {

using solver::OneBased;

constexpr FieldList kTimeRecord{"('TIME = ',G15.4)"};
constexpr FieldList kInitialRow{"(I4,6E12.4)"};
// The label and five reals; the initial row has one real more because it prints two steady-state
// figures in place of the crust factor.
constexpr FieldList kOrdinaryRow{"(I4,5E12.4)"};
constexpr FieldList kTimeSeriesRow{"(6E11.4)"};
constexpr FieldList kHeightDifference{
    "('THE DIFFERENCE OF FINAL SAMPLE HEIGHT BETWEEN THE          STEADY STATE AND CURRENT "
    "STATE IS',F10.2,' %')"};

constexpr const char* kInitialHeading1 =
    "                 INITIAL STATE                         STEADY STATE";
constexpr const char* kInitialHeading2 =
    "                     VOID       SOLID      WATER                    VOID";
constexpr const char* kInitialHeading3a = "-NODE--ELEVATION-   -RATIO-   -CONTENT-  -PRESSURE-";
constexpr const char* kInitialHeading3b = "  -ELEVATION-   -RATIO-";
constexpr const char* kOrdinaryHeading1 =
    "                    VOID        SOLID      WATER        ALPHA";
constexpr const char* kOrdinaryHeading2a = "-NODE--ELEVATION-  -RATIO-    -CONTENT-  -PRESSURE-";
constexpr const char* kOrdinaryHeading2b = "    -VALUES-";
constexpr const char* kSteadyStateAvailable = "-FINAL STEADY STATE INFORMATION IS AVAILABLE-";

// One-based views of the listing's own storage.
struct Lists {
  OneBased<double> ZLIST;
  OneBased<double> PWATER;
  OneBased<double> ALPHAN;
  OneBased<double> SOLIDC;

  // The views refer to the vectors in the storage, so what prepare_listing writes through its
  // Lists is what write_listing reads through its own.
  explicit Lists(PostproStorage& s)
      : ZLIST(std::span<double>(s.ZLIST)),
        PWATER(std::span<double>(s.PWATER)),
        ALPHAN(std::span<double>(s.ALPHAN)),
        SOLIDC(std::span<double>(s.SOLIDC)) {}
};

// The host's storage ends where its extents end: an entry past them is
// dropped rather than written over the host's memory.
void store(std::span<double> host, std::int64_t entry, double value) {
  if (entry >= 1 && entry <= static_cast<std::int64_t>(host.size())) {
    host[static_cast<std::size_t>(entry - 1)] = value;
  }
}

// Row KROW of column KOUT of a host matrix; a row past the 51st would land in
// the next column, so it is not stored.
void store_row(std::span<double> host, std::int32_t KOUT, std::int32_t KROW, double value) {
  if (KROW > kListingRows) return;
  store(host, static_cast<std::int64_t>(KOUT - 1) * kListingRows + KROW, value);
}

// Fills the lists for the full column, before any node is dropped, because ICRACKPREV and the
// input arrays count nodes of the full column. With a code other than 1 or 2, only nodes below the
// crack tip are reset to 1.0; those from the tip upwards keep the factor of an earlier call.
void copy_column(const PostproInput& in, const material::SoilConstants& soil, Lists& lists,
                 OneBased<double>& EVOID) {
  const OneBased ZNODE(in.ZNODE);
  const OneBased ERATIO(in.ERATIO);
  const OneBased ECRUST(in.ECRUST);
  const int N = in.NNODE;
  for (int i = 1; i <= N; ++i) {
    lists.ZLIST(i) = ZNODE(i);
    EVOID(i) = soil.E0 * ERATIO(i);
    // The zero at the top node starts the downward sum in pore_pressures. Without desiccation code
    // 2 that sum is not run and the listing shows zeros.
    lists.PWATER(i) = 0.0;
    if (in.desiccation_code == 2) {
      lists.ALPHAN(i) = 1.0;
    } else if (in.desiccation_code == 1) {
      const double alpha = material::al(ERATIO(i), ECRUST(i), soil.E0);
      // A not-a-number factor fails the test and gives 1.0.
      lists.ALPHAN(i) = alpha <= 1.0 ? alpha : 1.0;
      if (i < in.ICRACKPREV) lists.ALPHAN(i) = 1.0;
    } else if (i < in.ICRACKPREV) {
      lists.ALPHAN(i) = 1.0;
    }
  }
}

// Pore pressure from the seepage velocity of each element, summed from the
// top down, plus the head of water standing above each node.
void pore_pressures(const PostproInput& in, const material::SoilConstants& soil,
                    double HTOP, OneBased<double>& PWATER) {
  const OneBased ZNODE(in.ZNODE);
  const OneBased ERATIO(in.ERATIO);
  const OneBased DXI(in.DXI);
  const int N = in.NNODE;
  // Runs downwards because each node adds its element's share to the pressure already found for
  // the node above.
  for (int i = N - 1; i >= 1; --i) {
    const double ebar = (ERATIO(i + 1) + ERATIO(i)) * 0.5;
    // ebar is normalised, so it is multiplied by E0 before it enters the conductivity law k = C
    // e^D.
    const double kbar = soil.C * material::real_power(ebar * soil.E0, soil.D);
    const double S = material::ev(ebar, soil.E0, soil.A1, soil.B1);
    const double velocity = material::v(ERATIO(i + 1), ERATIO(i), soil.GS, soil.E0, S, DXI(i),
                                        soil.D, soil.K0, ebar, soil.GW, in.HREF);
    // Velocity over conductivity is a gradient; times the element's height it is a head, and times
    // GW a pressure.
    PWATER(i) = (ZNODE(i + 1) - ZNODE(i)) * (velocity / kbar) * soil.GW + PWATER(i + 1);
  }
  // Kept apart from the loop above: adding the standing head there would carry each node's head
  // into all the nodes below it.
  for (int i = 1; i <= N; ++i) PWATER(i) = PWATER(i) + (HTOP - ZNODE(i)) * soil.GW;
}

// Drops the nodes the last refinement inserted: those above the bottom node
// move down over them, and the top node moves down over those below the top.
std::int32_t compact(const PostproInput& in, Lists& lists, OneBased<double>& EVOID) {
  std::int32_t NLIST = in.NNODE;
  // The bottom goes first, so that NLIST already counts the shortened column when the top is
  // handled. With 521 nodes and 10 added at each end, NLIST goes from 521 to 511 to 501.
  if (in.IBOTREF == 1) {
    const std::int32_t M = in.NNODE - in.NADDBOT;
    // Ascending order reads each source before it is overwritten. With 10 added nodes, node 2
    // takes the values of node 12, and node 12 later takes those of node 22; node 1 stays.
    for (std::int32_t k = 2; k <= M; ++k) {
      EVOID(k) = EVOID(k + in.NADDBOT);
      lists.ZLIST(k) = lists.ZLIST(k + in.NADDBOT);
      lists.ALPHAN(k) = lists.ALPHAN(k + in.NADDBOT);
      lists.PWATER(k) = lists.PWATER(k + in.NADDBOT);
    }
    NLIST = M;
  }
  if (in.ITOPREF == 1) {
    // From NLIST = 511 with 10 added nodes, L is 501: it takes the values of node 511, nodes 1 to
    // 500 stay, and the old nodes 501 to 510 drop out.
    const std::int32_t L = NLIST - in.NADDTOP;
    lists.ZLIST(L) = lists.ZLIST(NLIST);
    lists.PWATER(L) = lists.PWATER(NLIST);
    EVOID(L) = EVOID(NLIST);
    lists.ALPHAN(L) = lists.ALPHAN(NLIST);
    NLIST = L;
  }
  return NLIST;
}

// Node 501 gets label 51, node 491 label 50 and node 1 label 1.
std::int32_t label_of(std::int32_t node) { return (node - 1) / 10 + 1; }

void initial_listing(PostproStorage& storage, Lists& lists, std::ostream& vd,
                     const PostproInput& in, OneBased<double>& EVOID, std::int32_t NLIST,
                     const HostResultArrays& host) {
  const OneBased ZSS(in.ZSS);
  const OneBased ESS(in.ESS);
  // Set before anything is stored, since write_listing later puts the time and the height at KOUT,
  // beside the rows stored here in column 1.
  storage.KOUT = 1;
  write_free(vd, {kInitialHeading1});
  write_free(vd, {kInitialHeading2});
  write_free(vd, {kInitialHeading3a, kInitialHeading3b});
  storage.KROW = 0;
  for (std::int32_t i = NLIST; i >= 1; i -= 10) {
    const std::int32_t label = label_of(i);
    write_record(vd, kInitialRow,
                 {label, lists.ZLIST(i), EVOID(i), lists.SOLIDC(i), lists.PWATER(i), ZSS(i),
                  ESS(i)});
    ++storage.KROW;
    store_row(host.RNODE, 1, storage.KROW, static_cast<double>(label));
    store_row(host.RELEV, 1, storage.KROW, lists.ZLIST(i));
    store_row(host.RVOID, 1, storage.KROW, EVOID(i));
  }
}

void ordinary_listing(PostproStorage& storage, Lists& lists, const PostproSinks& sinks,
                      const PostproInput& in, OneBased<double>& EVOID, std::int32_t NLIST,
                      const HostResultArrays& host) {
  if (in.ISTEADY == 1) {
    const OneBased ZSS(in.ZSS);
    // Both tops are taken at the compacted index NLIST. A top of 10.2 against a steady 10.0 gives
    // 2.0 percent; the sign is positive while a column with a positive steady top still stands
    // higher.
    const double d = (lists.ZLIST(NLIST) - ZSS(NLIST)) / ZSS(NLIST) * 100.0;
    write_record(sinks.console, kHeightDifference, {d});
    write_free(sinks.console, {kSteadyStateAvailable});
  }
  write_free(sinks.vd_out, {kOrdinaryHeading1});
  write_free(sinks.vd_out, {kOrdinaryHeading2a, kOrdinaryHeading2b});
  storage.KROW = 0;
  for (std::int32_t i = NLIST; i >= 1; i -= 10) {
    const std::int32_t label = label_of(i);
    // The solid content shows the computed void ratio (prepare_listing);
    // only the listed void ratio (and the run's EVOID) is held at the minimum.
    if (EVOID(i) <= in.ME) EVOID(i) = in.ME;
    write_record(sinks.vd_out, kOrdinaryRow,
                 {label, lists.ZLIST(i), EVOID(i), lists.SOLIDC(i), lists.PWATER(i),
                  lists.ALPHAN(i)});
    ++storage.KROW;
    store_row(host.RNODE, storage.KOUT, storage.KROW, static_cast<double>(label));
    store_row(host.RELEV, storage.KOUT, storage.KROW, lists.ZLIST(i));
    store_row(host.RVOID, storage.KOUT, storage.KROW, EVOID(i));
  }
}

// Dry weight of the solids per unit volume of the column, element by element.
double average_dry_density(const PostproInput& in, const material::SoilConstants& soil) {
  // Works on the full column from the input, so neither the compaction nor the minimum void ratio
  // affects the density.
  const OneBased ZNODE(in.ZNODE);
  const OneBased ERATIO(in.ERATIO);
  const int N = in.NNODE;
  double DRYDEN = 0.0;
  for (int i = 1; i <= N - 1; ++i) {
    const double ebar = (ERATIO(i + 1) + ERATIO(i)) * 0.5 * soil.E0;
    // A unit volume holds 1 / (1 + e) of solids. With GS = 2.7, GW = 10 and e = 1.7, an element
    // contributes 10 times its height.
    DRYDEN = DRYDEN + (ZNODE(i + 1) - ZNODE(i)) * soil.GS * soil.GW / (1.0 + ebar);
  }
  // Divides by the top elevation, so the height is measured from elevation zero.
  return DRYDEN / ZNODE(N);
}

}  // namespace

void prepare_listing(PostproStorage& storage, const material::SoilConstants& soil,
                     const PostproInput& in, std::span<double> EVOID_storage,
                     std::int32_t& NLIST) {
  Lists lists(storage);
  OneBased EVOID(EVOID_storage);
  const OneBased ZNODE(in.ZNODE);
  const int N = in.NNODE;

  copy_column(in, soil, lists, EVOID);
  storage.CRUSTH = 0.0;  // the crust void ratio is 0.0: no crust forms
  // Taking the higher level keeps the standing head from going negative at the top node when the
  // water lies below it.
  storage.HTOP = std::max(in.HT, ZNODE(N));
  // Has to precede compact, because it pairs PWATER with the elevations and void ratios of the
  // full column.
  if (in.desiccation_code == 2) pore_pressures(in, soil, storage.HTOP, lists.PWATER);
  NLIST = compact(in, lists, EVOID);
  for (std::int32_t i = NLIST; i >= 1; i -= 10) {
    // Computed after the compaction, so that SOLIDC needs no moving, and only for the nodes that
    // are printed. GS = 2.7 with a void ratio of 0.9 gives 0.75.
    lists.SOLIDC(i) = soil.GS / (soil.GS + EVOID(i));
  }
  storage.DRYDEN = average_dry_density(in, soil);
}

void write_listing(PostproStorage& storage, const PostproSinks& sinks,
                   const material::SoilConstants& soil, const PostproInput& in,
                   std::span<double> EVOID_storage, std::int32_t NLIST,
                   const HostResultArrays& host) {
  Lists lists(storage);
  OneBased EVOID(EVOID_storage);
  const OneBased ZNODE(in.ZNODE);
  const int N = in.NNODE;

  // The same conversion from normalised to real time that conpro applies to the stopping time.
  const double t = in.HREF * in.TIME / soil.K0;
  write_record(sinks.vd_out, kTimeRecord, {t});
  // An exact comparison: TIME must hold the very value of TSTART, as a nearly equal one gives the
  // ordinary listing and leaves KOUT running.
  if (in.TIME == in.TSTART) {
    initial_listing(storage, lists, sinks.vd_out, in, EVOID, NLIST, host);
  } else {
    ordinary_listing(storage, lists, sinks, in, EVOID, NLIST, host);
  }

  write_record(sinks.console, kTimeRecord, {t});
  write_free(sinks.console, {"  "});

  // The height is the top of the full column, which compact also keeps as the top listed node.
  write_record(sinks.ts_out, kTimeSeriesRow,
               {t, ZNODE(N), storage.DRYDEN, in.QTOP, in.QBOT, storage.CRUSTH});

  store(host.RTIME, storage.KOUT, t);
  store(host.RHEIGHT, storage.KOUT, ZNODE(N));
  storage.KOUT = storage.KOUT + 1;
}

void postpro(PostproStorage& storage, const PostproSinks& sinks,
             const material::SoilConstants& soil, const PostproInput& in,
             std::span<double> EVOID, std::int32_t& NLIST, const HostResultArrays& host) {
  prepare_listing(storage, soil, in, EVOID, NLIST);
  write_listing(storage, sinks, soil, in, EVOID, NLIST, host);
}

}  // namespace slurox::output
