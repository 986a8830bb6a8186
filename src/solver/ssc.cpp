#include "solver/ssc.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "base/path_codes.h"
#include "material/real_power.h"
#include "output/record_writer.h"
#include "base/run_stop.h"

namespace slurox::solver {

namespace {

using material::real_power;
using output::write_free;
using output::write_record;

// Single-precision constants the steady state has always been computed with,
// widened to double: their last digits show in the steady profile.
constexpr double kStartVelocity = 0.10000000149011612;  // of K0, on the head path
constexpr double kRestartFactor = 0.009999999776482582;  // velocity kept at a restart
constexpr double kSameVoidRatio = 9.999999960041972e-13;  // flux-path sweeps agree below it
constexpr double kHeadBalance = 1.000000013351432e-10;    // head-path end of the iteration
static_assert(kStartVelocity == static_cast<double>(0.1f));
static_assert(kRestartFactor == static_cast<double>(0.01f));
static_assert(kSameVoidRatio == static_cast<double>(1e-12f));
static_assert(kHeadBalance == static_cast<double>(1e-10f));

// The head path ends at the latest with its sixth counted sweep.
constexpr int kCountedSweeps = 5;

constexpr std::string_view kUnstableBase =
    "MATERIAL INSTABILITY DUE TO HIGH PRESSURE                   AT BOTTOM";
constexpr std::string_view kUnstableBaseUnderHead =
    "MATERIAL INSTABILITY DUE TO HIGH PRESSURE                    AT BOTTOM";
static_assert(kUnstableBase.size() == 69 && kUnstableBaseUnderHead.size() == 70);

constexpr std::string_view kTooManySweeps = "STEADY STATE NOT FOUND AFTER 100000 SWEEPS";
constexpr std::string_view kTooManyRestarts =
    "STEADY STATE NOT FOUND AFTER 1000 VELOCITY RESTARTS";
static_assert(kSscMaxSweeps == 100000 && kSscMaxVelocityRestarts == 1000,
              "the console lines name the bounds");

[[noreturn]] void stop(std::ostream& console, std::string_view line, const char* what) {
  write_free(console, {line});
  throw RunStop(StopKind::NumericalFailure, what);
}

// Values every path shares, fixed at set-up.
struct Steady {
  OneBased<double> ESS;
  OneBased<double> ZSS;
  OneBased<double> SIGEFF;
  OneBased<double> eprev;
  OneBased<double> sh;
  int N;
  double dsi;  // 1/(N - 1) in single precision
  double dl;   // height at E0 of one element
  double wb;   // buoyant weight of the solids of one element

  double em(int i) const { return (ESS(i + 1) + ESS(i)) * 0.5; }

  // Elevations from the void ratios, upwards from ZSS(1).
  void heights(double E0) const {
    for (int k = 2; k <= N; ++k) {
      ZSS(k) = (1.0 + 0.5 * (ESS(k) + ESS(k - 1))) * dl / (1.0 + E0) + ZSS(k - 1);
    }
  }
};

void check_extents(const SscColumn& column, const SscResult& result, const SscScratch& scratch) {
  const auto N = static_cast<std::size_t>(column.NNODE);
  if (column.NNODE < 1 || column.NNODE > kNodeCapacity || column.ERATIO.size() < N ||
      result.ESS.size() < N || result.SIGEFF.size() < N || column.ZNODE.size() < N ||
      result.ZSS.size() < N || column.DXI.size() < N - 1 || scratch.eprev.size() < N ||
      scratch.sh.size() < N) {
    throw std::invalid_argument("ssc: NNODE or a node array does not fit");
  }
}

// The current column under hydrostatic pore pressure, its heights at
// E0, and the stress of the steady column without flow.
void set_up(const Steady& s, const SscColumn& column, const material::SoilConstants& soil,
            const BoundaryConditions& bc) {
  const OneBased ERATIO(column.ERATIO);
  const OneBased DXI(column.DXI);
  const OneBased ZNODE(column.ZNODE);
  const double E0 = soil.E0;
  const int N = s.N;

  // Every entry the arrays hold, beyond the column too.
  const auto held = std::min({column.ERATIO.size(), s.SIGEFF.span().size(), s.ESS.span().size(),
                              s.eprev.span().size()});
  for (int i = 1; i <= static_cast<int>(held); ++i) {
    s.SIGEFF(i) = 0.0;
    s.ESS(i) = E0 * ERATIO(i);
    s.eprev(i) = E0 * ERATIO(i);
  }

  s.sh(N) = bc.LT;
  for (int i = N - 1; i >= 1; --i) {
    s.sh(i) = ((soil.GS - 1.0) * soil.GW / (1.0 + E0)) * s.dsi * column.HREF + s.sh(i + 1);
  }
  s.sh(1) = s.sh(1) + bc.WADD;

  s.SIGEFF(N) = bc.LT;
  for (int i = N - 1; i >= 1; --i) {
    s.SIGEFF(i) = ((ZNODE(i + 1) - ZNODE(i)) * ((soil.GS - 1.0) * soil.GW)) / (s.em(i) + 1.0) +
                  s.SIGEFF(i + 1);
  }
  for (int k = 2; k <= N; ++k) s.ZSS(k) = column.HREF * DXI(k - 1) + s.ZSS(k - 1);
  s.SIGEFF(1) = s.SIGEFF(1) + bc.WADD;
}

// The base must carry a positive effective stress under the water above it
// (equality fails too).
void stability_test(const Steady& s, const SscColumn& column, const material::SoilConstants& soil,
                    const BoundaryConditions& bc, std::ostream& console) {
  if (bc.top_code != 2) {
    if ((column.H0 + column.ZBOT - bc.HB) * soil.GW + s.SIGEFF(1) <= 0.0) {
      stop(console, kUnstableBase, "unstable base");
    }
  } else if (bc.bottom_code == 2) {
    if ((bc.HT - bc.HB) * soil.GW + s.SIGEFF(1) <= 0.0) {
      stop(console, kUnstableBaseUnderHead, "unstable base");
    }
  }
}

// No flow: the buoyant weight above each node and LT; no floor on the void ratio.
void hydrostatic_path(const Steady& s, const material::SoilConstants& soil) {
  s.ESS(1) = soil.A1 * real_power(s.sh(1) + soil.Z1, soil.B1);
  for (int k = 2; k <= s.N; ++k) s.ESS(k) = soil.A1 * real_power(soil.Z1 + s.sh(k), soil.B1);
  s.heights(soil.E0);
}

// The velocity VT + VB is prescribed. The top node keeps E0 x ERATIO(N).
void flux_path(const Steady& s, const material::SoilConstants& soil, const BoundaryConditions& bc,
               double ME, double ZBOT, std::ostream& console) {
  const double V = bc.VT + bc.VB;
  const double E0 = soil.E0;
  s.ZSS(1) = ZBOT;
  int sweeps = 0;
  int count = 0;
  do {
    if (sweeps == kSscMaxSweeps) stop(console, kTooManySweeps, "no steady state");
    ++sweeps;
    for (int i = s.N - 1; i >= 1; --i) {
      const double em = s.em(i);
      const double k = soil.C * real_power(em, soil.D);
      const double g = -(V / k);
      s.SIGEFF(i) = ((em + 1.0) * s.dl * soil.GW * g) / (1.0 + E0) + (s.wb + s.SIGEFF(i + 1));
    }
    count = 0;
    for (int i = 1; i <= s.N - 1; ++i) {
      double e = soil.A1 * real_power(soil.Z1 + s.SIGEFF(i), soil.B1);
      if (e < ME) e = ME;
      s.ESS(i) = e;
      if (std::fabs(e - s.eprev(i)) >= kSameVoidRatio) ++count;
      s.eprev(i) = e;
    }
  } while (count != 0);
  s.heights(E0);
}

// One sweep of the head path from the top at the velocity V: the head lost and
// the stresses. False as soon as a stress is not positive.
bool head_sweep(const Steady& s, const material::SoilConstants& soil, double LT, double HREF,
                double V, double& HLOSS) {
  const double E0 = soil.E0;
  HLOSS = 0.0;
  s.SIGEFF(s.N) = LT;
  for (int i = s.N - 1; i >= 1; --i) {
    const double em = s.em(i);
    const double k = soil.C * real_power(em, soil.D);
    const double g = V / k;
    HLOSS = s.dsi * g * HREF * (1.0 + em) / (1.0 + E0) + HLOSS;
    s.SIGEFF(i) = (s.dl * (1.0 + em) * soil.GW * g) / (1.0 + E0) + (s.wb + s.SIGEFF(i + 1));
    if (s.SIGEFF(i) <= 0.0) return false;
  }
  return true;
}

// The velocity is found so that the head lost through the column equals the
// head available. No floor on the void ratio.
void head_path(const Steady& s, const SscColumn& column, const material::SoilConstants& soil,
               BoundaryConditions& bc, std::ostream& console, std::ostream& vd_out) {
  static constexpr output::FieldList kVelocityRecord{"('STEADY STATE VELOCITY = ',G14.6)"};
  static constexpr output::FieldList kHeadLossRecord{"('STEADY STATE HEAD LOSS = ',F10.6)"};

  bc.HT = column.ZBOT + column.HMAX - bc.HB;
  const double HT = bc.HT;
  const double HB = bc.HB;
  double V = kStartVelocity * soil.K0;
  if (HB != HT) V = ((HT - HB) * V) / std::fabs(HT - HB);

  int count = 0;
  double DPREV = 0.0;
  double HAV = s.ZSS(s.N) - HB;
  double HLOSS = 0.0;
  int sweeps = 0;
  int restarts = 0;
  for (;;) {
    if (sweeps == kSscMaxSweeps) stop(console, kTooManySweeps, "no steady state");
    ++sweeps;
    while (!head_sweep(s, soil, bc.LT, column.HREF, V, HLOSS)) {
      if (restarts == kSscMaxVelocityRestarts) {
        stop(console, kTooManyRestarts, "no steady state");
      }
      ++restarts;
      V = kRestartFactor * V;
    }
    const double DIFF = HAV - HLOSS;
    s.SIGEFF(1) = s.SIGEFF(1) + bc.WADD;

    // Divided by DIFF itself: a sweep that loses more head than is available
    // always counts.
    if (std::fabs(DPREV - DIFF) / DIFF <= kHeadBalance) ++count;
    if (count > kCountedSweeps) break;

    DPREV = DIFF;
    s.ESS(1) = soil.A1 * real_power(s.SIGEFF(1) + soil.Z1, soil.B1);
    for (int k = 2; k <= s.N; ++k) {
      s.ESS(k) = soil.A1 * real_power(soil.Z1 + s.SIGEFF(k), soil.B1);
    }
    s.heights(soil.E0);
    HAV = s.ZSS(s.N) - HB;
    V = (HAV * V) / HLOSS;
    if (!(std::fabs(DIFF / HAV) > kHeadBalance)) break;
  }

  write_record(vd_out, kVelocityRecord, {V});
  write_record(vd_out, kHeadLossRecord, {HLOSS});

  s.ZSS(1) = column.ZBOT;
  s.heights(soil.E0);
}

}  // namespace

void ssc(const SscColumn& column, const material::SoilConstants& soil, BoundaryConditions& bc,
         std::int32_t desiccation_code, double ME, const SscResult& result,
         std::int32_t& ISTEADY, SscScratch& scratch, std::ostream& console,
         std::ostream& vd_out) {
  check_extents(column, result, scratch);
  const int N = column.NNODE;
  const OneBased ZSS(result.ZSS);

  if (bc.top_code != 1) {
    const double dsi = static_cast<double>(1.0f / static_cast<float>(N - 1));
    const double dl = dsi * column.HREF;
    const Steady s{OneBased(result.ESS),
                   ZSS,
                   OneBased(result.SIGEFF),
                   OneBased(std::span<double>(scratch.eprev)),
                   OneBased(std::span<double>(scratch.sh)),
                   N,
                   dsi,
                   dl,
                   ((soil.GS - 1.0) * dl * soil.GW) / (1.0 + soil.E0)};

    ISTEADY = 1;
    ZSS(1) = column.ZBOT;
    set_up(s, column, soil, bc);
    stability_test(s, column, soil, bc, console);

    if (has_desiccation(desiccation_code)) {
      // The heights at E0 of the current column stand for the steady state.
    } else if (bc.top_code == 3 && bc.bottom_code == 1 && bc.VB != 0.0) {
      flux_path(s, soil, bc, ME, column.ZBOT, console);
    } else if (bc.top_code == 3 && bc.bottom_code == 2) {
      head_path(s, column, soil, bc, console, vd_out);
    } else {
      hydrostatic_path(s, soil);
    }
  }

  write_free(console, {"STEADY STATE HEIGHT = ", ZSS(N)});
}

}  // namespace slurox::solver
