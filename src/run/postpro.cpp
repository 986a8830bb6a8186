#include "run/postpro.h"

#include <algorithm>

#include "base/path_codes.h"
#include "material/constitutive.h"
#include "material/real_power.h"

namespace slurox::run_control {
namespace {

// One-based views of the listing's own storage.
struct Lists {
  OneBased<double> ZLIST;
  OneBased<double> PWATER;
  OneBased<double> EXCESS;
  OneBased<double> ALPHAN;
  OneBased<double> SOLIDC;

  explicit Lists(PostproStorage& s)
      : ZLIST(std::span<double>(s.ZLIST)),
        PWATER(std::span<double>(s.PWATER)),
        EXCESS(std::span<double>(s.EXCESS)),
        ALPHAN(std::span<double>(s.ALPHAN)),
        SOLIDC(std::span<double>(s.SOLIDC)) {}
};

void copy_column(const PostproInput& in, const material::SoilConstants& soil, Lists& lists,
                 OneBased<double>& EVOID) {
  const OneBased ZNODE(in.ZNODE);
  const OneBased ERATIO(in.ERATIO);
  const OneBased ECRUST(in.ECRUST);
  const int N = in.NNODE;
  for (int i = 1; i <= N; ++i) {
    lists.ZLIST(i) = ZNODE(i);
    EVOID(i) = soil.E0 * ERATIO(i);
    lists.PWATER(i) = 0.0;
    lists.EXCESS(i) = 0.0;
    if (without_desiccation(in.desiccation_code)) {
      lists.ALPHAN(i) = 1.0;
    } else if (has_desiccation(in.desiccation_code)) {
      const double alpha = material::al(ERATIO(i), ECRUST(i), soil.E0);
      // A not-a-number factor fails the test and gives 1.0.
      lists.ALPHAN(i) = alpha <= 1.0 ? alpha : 1.0;
      if (i < in.ICRACKPREV) lists.ALPHAN(i) = 1.0;
    } else if (i < in.ICRACKPREV) {
      lists.ALPHAN(i) = 1.0;
    }
  }
}

}  // namespace

double seepage_pressure(const ColumnView& column, const material::SoilConstants& soil, int i) {
  const OneBased ZNODE(column.ZNODE);
  const OneBased ERATIO(column.ERATIO);
  const OneBased DXI(column.DXI);
  const double ebar = (ERATIO(i + 1) + ERATIO(i)) * 0.5;
  const double kbar = soil.C * material::real_power(ebar * soil.E0, soil.D);
  const double S = material::ev(ebar, soil.E0, soil.A1, soil.B1);
  const double velocity = material::v(ERATIO(i + 1), ERATIO(i), soil.GS, soil.E0, S, DXI(i),
                                      soil.D, soil.K0, ebar, soil.GW, column.HREF);
  return (ZNODE(i + 1) - ZNODE(i)) * (velocity / kbar) * soil.GW;
}

double base_excess_pore_pressure(const ColumnView& column, const material::SoilConstants& soil) {
  double excess = 0.0;
  for (int i = column.NNODE - 1; i >= 1; --i) excess = seepage_pressure(column, soil, i) + excess;
  return excess;
}

namespace {

// Pore pressure from the seepage velocity of each element, summed from the
// top down (the excess over the hydrostatic pressure), plus the head of water
// standing above each node.
void pore_pressures(const PostproInput& in, const material::SoilConstants& soil, double HTOP,
                    Lists& lists) {
  const OneBased ZNODE(in.ZNODE);
  const ColumnView column{in.ERATIO, in.ZNODE, in.DXI, in.NNODE, in.HREF};
  const int N = in.NNODE;
  for (int i = N - 1; i >= 1; --i) {
    lists.PWATER(i) = seepage_pressure(column, soil, i) + lists.PWATER(i + 1);
    lists.EXCESS(i) = lists.PWATER(i);
  }
  for (int i = 1; i <= N; ++i) lists.PWATER(i) = lists.PWATER(i) + (HTOP - ZNODE(i)) * soil.GW;
}

// Drops the nodes the last refinement inserted: those above the bottom node
// move down over them, and the top node moves down over those below the top.
std::int32_t compact(const PostproInput& in, Lists& lists, OneBased<double>& EVOID) {
  std::int32_t NLIST = in.NNODE;
  if (in.IBOTREF == 1) {
    const std::int32_t M = in.NNODE - in.NADDBOT;
    for (std::int32_t k = 2; k <= M; ++k) {
      EVOID(k) = EVOID(k + in.NADDBOT);
      lists.ZLIST(k) = lists.ZLIST(k + in.NADDBOT);
      lists.ALPHAN(k) = lists.ALPHAN(k + in.NADDBOT);
      lists.PWATER(k) = lists.PWATER(k + in.NADDBOT);
      lists.EXCESS(k) = lists.EXCESS(k + in.NADDBOT);
    }
    NLIST = M;
  }
  if (in.ITOPREF == 1) {
    const std::int32_t L = NLIST - in.NADDTOP;
    lists.ZLIST(L) = lists.ZLIST(NLIST);
    lists.PWATER(L) = lists.PWATER(NLIST);
    lists.EXCESS(L) = lists.EXCESS(NLIST);
    EVOID(L) = EVOID(NLIST);
    lists.ALPHAN(L) = lists.ALPHAN(NLIST);
    NLIST = L;
  }
  return NLIST;
}

// The solid content of every listed node; an ordinary listing then holds the
// listed void ratio (and the run's EVOID) at the minimum, the solid content
// showing the void ratio computed.
void listed_nodes(const PostproInput& in, const material::SoilConstants& soil, bool initial,
                  std::int32_t NLIST, Lists& lists, OneBased<double>& EVOID) {
  for (std::int32_t i = NLIST; i >= 1; i -= 10) {
    lists.SOLIDC(i) = soil.GS / (soil.GS + EVOID(i));
    if (!initial && EVOID(i) <= in.ME) EVOID(i) = in.ME;
  }
}

// Dry weight of the solids per unit volume of the column, element by element.
double average_dry_density(const PostproInput& in, const material::SoilConstants& soil) {
  const OneBased ZNODE(in.ZNODE);
  const OneBased ERATIO(in.ERATIO);
  const int N = in.NNODE;
  double DRYDEN = 0.0;
  for (int i = 1; i <= N - 1; ++i) {
    const double ebar = (ERATIO(i + 1) + ERATIO(i)) * 0.5 * soil.E0;
    DRYDEN = DRYDEN + (ZNODE(i + 1) - ZNODE(i)) * soil.GS * soil.GW / (1.0 + ebar);
  }
  return DRYDEN / ZNODE(N);
}

}  // namespace

output::ListedColumn prepare_listing(PostproStorage& storage,
                                     const material::SoilConstants& soil, const PostproInput& in,
                                     std::span<double> EVOID_storage, std::int32_t& NLIST) {
  Lists lists(storage);
  OneBased EVOID(EVOID_storage);
  const OneBased ZNODE(in.ZNODE);
  const int N = in.NNODE;

  copy_column(in, soil, lists, EVOID);
  storage.CRUSTH = 0.0;  // the crust void ratio is 0.0: no crust forms
  storage.HTOP = std::max(in.HT, ZNODE(N));
  if (without_desiccation(in.desiccation_code)) pore_pressures(in, soil, storage.HTOP, lists);

  NLIST = compact(in, lists, EVOID);
  const bool initial = in.TIME == in.TSTART;
  listed_nodes(in, soil, initial, NLIST, lists, EVOID);
  storage.DRYDEN = average_dry_density(in, soil);

  output::ListedColumn listed;
  listed.time = in.HREF * in.TIME / soil.K0;
  listed.initial = initial;
  listed.NLIST = NLIST;
  listed.ZLIST = storage.ZLIST;
  listed.EVOID = EVOID_storage;
  listed.SOLIDC = storage.SOLIDC;
  listed.PWATER = storage.PWATER;
  listed.ALPHAN = storage.ALPHAN;
  listed.ZSS = in.ZSS;
  listed.ESS = in.ESS;
  if (!initial && in.ISTEADY == 1) {
    const OneBased ZSS(in.ZSS);
    listed.height_difference = (lists.ZLIST(NLIST) - ZSS(NLIST)) / ZSS(NLIST) * 100.0;
  }
  listed.top = ZNODE(N);
  listed.DRYDEN = storage.DRYDEN;
  listed.QTOP = in.QTOP;
  listed.QBOT = in.QBOT;
  listed.CRUSTH = storage.CRUSTH;
  return listed;
}

output::ListedColumn postpro(PostproStorage& storage, const output::PostproSinks& sinks,
                             const material::SoilConstants& soil, const PostproInput& in,
                             std::span<double> EVOID, std::int32_t& NLIST,
                             const output::HostResultArrays& host) {
  const output::ListedColumn listed = prepare_listing(storage, soil, in, EVOID, NLIST);
  output::write_listing(listed, sinks, storage.counters, host);
  return listed;
}

}  // namespace slurox::run_control
