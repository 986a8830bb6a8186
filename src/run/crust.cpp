/*
 * Carries a cracking soil column through a step: elevations are built upward from ZBOT, total
 * stresses downward from LT, then the crack tip ICRACK is searched downward from ICRACKPREV. The
 * functions hand results on through the column and loop state of RunContext, so a tip found in
 * crust_iteration_geometry shapes elevations only from the next call on. Crack records read VSOIL,
 * VCRACK and VEVAP as last stored. An ICRACK above NNODE means there is no crust.
 */
#include "run/crust.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "base/one_based.h"
#include "material/constitutive.h"
#include "output/record_writer.h"
#include "run/finite_checks.h"

namespace slurox::run_control {

namespace {

using output::write_free;

// The rate comes last with seven decimals: 0.00012 would show as 0.0001 with four.
constexpr output::FieldList kCrackRecord{"(7F10.4,F10.7)"};

// One-based views that own nothing, so writes land in the run's column. ERATIO is the void ratio
// divided by E0, EVOID the void ratio itself.
struct CrustView {
  explicit CrustView(RunContext& run)
      : p(run.params),
        soil(run.params.soil),
        col(run.column),
        loop(run.loop),
        ZNODE(std::span<double>(col.ZNODE)),
        ERATIO(std::span<double>(col.ERATIO)),
        EVOID(std::span<double>(col.EVOID)),
        DXI(std::span<double>(col.DXI)),
        DXIC(std::span<double>(col.DXIC)),
        ECRUST(std::span<double>(col.ECRUST)),
        SIGT(std::span<double>(col.SIGT)),
        SIGEFF(std::span<double>(col.SIGEFF)),
        ESTART(std::span<double>(col.ESTART)) {}

  double cracking(double sigma) const {
    return material::vc(sigma, p.crust.d, p.crust.a, p.crust.b, p.crust.c);
  }
  double area_factor(double eps, double ec) const { return material::al(eps, ec, soil.E0); }
  // Height of crust element i: its thickness at the crust void ratio spread
  // over the soil-area fraction.
  double crust_element_top(std::int32_t i) const {
    const double eps = (ERATIO(i) + ERATIO(i + 1)) / 2.0;
    const double ec = (ECRUST(i) + ECRUST(i + 1)) / 2.0;
    const double alpha = area_factor(eps, ec);
    // ZNODE(i) must be set first. If DXIC was set at the same crust void ratio, (1 + ec) cancels:
    // a solids height of 0.25 at void ratio 1.5 stands 0.625 high uncracked, and 0.78 where alpha
    // is 0.8.
    return ZNODE(i) + col.HREF * DXIC(i) * (1.0 + soil.E0 * eps) / ((1.0 + ec) * alpha);
  }

  const RunParameters& p;
  const material::SoilConstants& soil;
  SoilColumn& col;
  LoopState& loop;
  OneBased<double> ZNODE, ERATIO, EVOID, DXI, DXIC, ECRUST, SIGT, SIGEFF, ESTART;
};

}  // namespace

void crust_iteration_geometry(RunContext& run) {
  CrustView c(run);
  const std::int32_t N = c.col.NNODE;
  const double E0 = c.soil.E0, GS = c.soil.GS, GW = c.soil.GW;
  auto& loop = c.loop;

  loop.WBASE = 0.0;
  c.ZNODE(1) = c.col.ZBOT;
  // With N = 5 and ICRACK = 3, elements 1 and 2 are taken here, 3 and 4 as crust; the min keeps an
  // ICRACK above N from reaching past the top node.
  for (std::int32_t i = 1; i <= std::min(loop.ICRACK, N) - 1; ++i) {
    const double e = (c.EVOID(i) + c.EVOID(i + 1)) / 2.0;
    c.ZNODE(i + 1) = c.ZNODE(i) + c.col.HREF * c.DXI(i) * (1.0 + e) / (1.0 + E0);
    loop.WBASE += (c.ZNODE(i + 1) - c.ZNODE(i)) * (e + GS) * GW / (1.0 + e);
  }
  if (loop.ICRACK < N) {
    for (std::int32_t i = loop.ICRACK; i <= N - 1; ++i) {
      c.ZNODE(i + 1) = c.crust_element_top(i);
      const double e = E0 * ((c.ERATIO(i) + c.ERATIO(i + 1)) / 2.0);
      loop.WBASE += (c.ZNODE(i + 1) - c.ZNODE(i)) * (e + GS) * GW / (1.0 + e);
    }
  }
  loop.WBASE += c.p.boundary.LT;

  c.SIGT(N) = c.p.boundary.LT;
  if (loop.ICRACK < N) {
    // Runs downward because each stress adds an element's weight to the stress just found above
    // it.
    for (std::int32_t i = N - 1; i >= 1; --i) {
      const double e = (c.EVOID(i) + c.EVOID(i + 1)) / 2.0;
      c.SIGT(i) = c.SIGT(i + 1) + (c.ZNODE(i + 1) - c.ZNODE(i)) * (e + GS) * GW / (1.0 + e);
      c.SIGEFF(i) = c.SIGT(i) - (c.ZNODE(N) - c.ZNODE(i)) * GW;
    }
  }

  // The tip moves only down: a node above the previous tip is never looked
  // at again. A quotient that is not a number ends the search.
  if (loop.ICRACKPREV >= 2) {
    // ECRUST is also stored for the node that ends the search, though that node stays outside the
    // crust.
    for (std::int32_t i = loop.ICRACKPREV - 1; i >= 1; --i) {
      c.ECRUST(i) = c.cracking(c.SIGT(i));
      if (!(c.EVOID(i) / c.ECRUST(i) <= 1.0)) break;
      loop.ICRACK = i;
    }
  }
  if (loop.ICRACK < loop.ICRACKPREV && loop.ICRACK != N && loop.ICRACKPREV >= 2) {
    // An element needs both its nodes in the crust: for N = 5, a tip going from 6 to 3 sets
    // elements 4 and 3. Elements from ICRACKPREV up keep their DXIC.
    for (std::int32_t i = std::min(loop.ICRACKPREV - 1, N - 1); i >= loop.ICRACK; --i) {
      c.DXIC(i) = c.DXI(i) * (1.0 + c.cracking((c.SIGT(i) + c.SIGT(i + 1)) / 2.0)) / (1.0 + E0);
    }
  }
}

void crust_evaporation(RunContext& run) {
  CrustView c(run);
  const std::int32_t N = c.col.NNODE;
  auto& loop = c.loop;
  // The mean soil-area factor of a boundary node over the step.
  const auto mean_area = [&c](std::int32_t node) {
    return (c.area_factor(c.ERATIO(node), c.ECRUST(node)) +
            c.area_factor(c.ESTART(node), c.ECRUST(node))) /
           2.0;
  };
  if (loop.ICRACK > N) {
    loop.VEVTOP = loop.TIME - loop.TSTART;
  } else {
    // Carries on from the elapsed time stored while the top was uncracked: 2.0 plus a step of 0.1
    // at a mean factor of 0.85 gives 2.085. Calling twice for one step would add it twice.
    loop.VEVTOP += loop.DT * mean_area(N);
  }
  if (loop.ICRACK > 1) {
    loop.VEVBOT = loop.TIME - loop.TSTART;
  } else {
    loop.VEVBOT += loop.DT * mean_area(1);
  }
  loop.VEVAP = (c.p.boundary.VT * loop.VEVTOP + c.p.boundary.VB * loop.VEVBOT) * c.col.HREF /
               c.soil.K0;
}

void crust_accepted_geometry(RunContext& run) {
  CrustView c(run);
  const std::int32_t N = c.col.NNODE;
  const double E0 = c.soil.E0;
  auto& loop = c.loop;

  c.ZNODE(1) = c.col.ZBOT;
  const std::int32_t below_tip = std::min(loop.ICRACK, N);
  for (std::int32_t i = 1; i <= below_tip - 1; ++i) {
    const double eps = (c.ERATIO(i) + c.ERATIO(i + 1)) / 2.0;
    c.ZNODE(i + 1) = c.ZNODE(i) + c.col.HREF * c.DXI(i) * (1.0 + E0 * eps) / (1.0 + E0);
  }
  if (loop.ICRACK > 1) {
    loop.VCRACK = 0.0;
    loop.VSOIL = c.ZNODE(below_tip) - c.col.ZBOT;
  }
  if (loop.ICRACK < N) {
    if (loop.ICRACK == 1) {
      loop.VSOIL = 0.0;
      loop.VCRACK = 0.0;
    }
    for (std::int32_t i = loop.ICRACK; i <= N - 1; ++i) {
      c.ZNODE(i + 1) = c.crust_element_top(i);
      const double lower = c.area_factor(c.ERATIO(i), c.ECRUST(i));
      const double upper = c.area_factor(c.ERATIO(i + 1), c.ECRUST(i + 1));
      const double dz = c.ZNODE(i + 1) - c.ZNODE(i);
      // The trapezoid shares each element between soil and crack: dz = 0.5 with factors 0.9 and
      // 0.7 gives 0.4 and 0.1, so both volumes together make the height above ZBOT.
      loop.VSOIL += dz * (lower + upper) / 2.0;
      loop.VCRACK += dz * (2.0 - lower - upper) / 2.0;
    }
  }
  // True when the first crust element appears; a cracked top node alone does not count. The step's
  // start becomes the base of the rate, stored before the tip record below, which reads it when
  // ICRACKPREV equals N.
  if (loop.ICRACK < N && loop.ICRACKPREV >= N) {
    const auto& start = run.step_start;
    loop.ZCRACK0 = start.ZNODE[static_cast<std::size_t>(start.NNODE - 1)];
    loop.ICRSTART = 1;
    loop.TCRACK0 = loop.TIME - loop.DT;
  }
  if (loop.ICRACK < loop.ICRACKPREV && loop.ICRACKPREV <= N) {
    write_crack_record(run, CrackRecord::Tip);
  }
}

void crust_console_lines(RunContext& run) {
  CrustView c(run);
  const std::int32_t N = c.col.NNODE;
  write_free(run.console, {"THE CRACK TIP IS AT NODE ", c.loop.ICRACK});
  // Needs ICRACK at most N, since ZNODE is read without the clamp that crack_record uses.
  write_free(run.console, {"THE CRACK DEPTH IS ", c.ZNODE(N) - c.ZNODE(c.loop.ICRACK)});
}

namespace {

// time, crack depth, top, soil volume, crack volume, fluid volume, side-wall
// loss, rate.
std::array<double, 8> crack_record(RunContext& run, CrackRecord kind) {
  CrustView c(run);
  const std::int32_t N = c.col.NNODE;
  const auto& loop = c.loop;
  const double K0 = c.soil.K0, HREF = c.col.HREF, HMAX = c.col.HMAX;
  const double depth = c.ZNODE(N) - c.ZNODE(std::min(loop.ICRACK, N));
  const double fluid = kind == CrackRecord::Final ? loop.VEVAP : HMAX - loop.VSOIL;
  // Output records average from TSTART even after cracking. On the other base, ZCRACK0 = 2.0 and
  // VSOIL = 1.7 over a time of 0.5 give 0.6 * K0 / HREF.
  const bool since_crack =
      kind == CrackRecord::Final || (kind == CrackRecord::Tip && loop.ICRSTART == 1);
  const double rate = since_crack
                          ? (loop.ZCRACK0 - loop.VSOIL) / (loop.TIME - loop.TCRACK0) * K0 / HREF
                          : (HMAX - loop.VSOIL) / (loop.TIME - loop.TSTART) * K0 / HREF;
  return {loop.TIME * HREF / K0, depth, c.ZNODE(N), loop.VSOIL, loop.VCRACK, fluid,
          HMAX - loop.VSOIL - loop.VEVAP, rate};
}

void stop_unless_finite(RunContext& run, const std::array<double, 8>& figures) {
  // Must keep the order of crack_record's array, as a figure is named by its index.
  static constexpr std::string_view kNames[] = {
      "TIME OF THE CRACK RECORD", "CRACK DEPTH",  "HEIGHT",         "SOIL VOLUME",
      "CRACK VOLUME",             "FLUID VOLUME", "SIDE-WALL LOSS", "RATE OF THE CRACK RECORD"};
  for (std::size_t k = 0; k < figures.size(); ++k) {
    if (auto fault = not_finite(kNames[k], 0, figures[k])) {
      throw not_finite_stop(*fault, run.loop.TIME * run.column.HREF / run.params.soil.K0);
    }
  }
}

}  // namespace

// Holds for a later write only while column and loop stay unchanged, since write_crack_record
// computes the figures again.
void check_crack_record(RunContext& run, CrackRecord kind) {
  stop_unless_finite(run, crack_record(run, kind));
}

void write_crack_record(RunContext& run, CrackRecord kind) {
  const std::array<double, 8> figures = crack_record(run, kind);
  stop_unless_finite(run, figures);
  output::write_record(run.files.tc, kCrackRecord,
                       {figures[0], figures[1], figures[2], figures[3], figures[4], figures[5],
                        figures[6], figures[7]});
}

}  // namespace slurox::run_control
