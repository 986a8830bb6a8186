#include "solver/steady_seepage.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "material/real_power.h"
#include "output/record_writer.h"
#include "base/run_stop.h"

namespace slurox::solver {

namespace {

using material::real_power;
using output::write_free;
using output::write_record;

constexpr std::string_view kUnstableBase =
    "MATERIAL INSTABILITY DUE TO HIGH PRESSURE                   AT BOTTOM";
constexpr std::string_view kHeadLiftsColumn =
    "THE PRESSURE HEAD AT BOTTOM WOULD LIFT THE COLUMN: NO STEADY STATE";
constexpr std::string_view kNoStress =
    "THE EFFECTIVE STRESS WOULD FALL BELOW ZERO IN THE COLUMN: NO STEADY STATE";
constexpr std::string_view kNotFound = "STEADY STATE NOT FOUND";

// Newton steps for the stress of one node, and doublings of its bracket.
constexpr int kNodeIterations = 100;
constexpr int kBracketDoublings = 200;

[[noreturn]] void stop(std::ostream& console, std::string_view line, const char* what) {
  write_free(console, {line});
  throw RunStop(StopKind::NumericalFailure, what);
}

enum class SweepEnd : std::uint8_t { Done, Lifted, NotFound };

struct SweepResult {
  SweepEnd end = SweepEnd::Done;
  double top = 0.0;         // ZSS(N)
  double head_loss = 0.0;   // head lost from the top to the base
  double resistance = 0.0;  // head lost per unit of downward velocity
};

// The column of the steady state for a given downward velocity w: from the
// top node (the stress LT) down, each node's stress sigma(i) solves
//   sigma(i) = sigma(i+1) + wb + dl (1 + em) GW (w / k(em)) / (1 + E0),
// em the mean of the void ratios of nodes i and i+1, k = C em^D, wb the
// buoyant weight of the solids of one element.
class SteadySweep {
 public:
  SteadySweep(const material::SoilConstants& soil, const BoundaryConditions& bc, int N,
              double dl, double ZBOT, OneBased<double> ESS, OneBased<double> ZSS,
              OneBased<double> sigma)
      : soil_(soil), bc_(bc), N_(N), dl_(dl), ZBOT_(ZBOT),
        wb_(((soil.GS - 1.0) * dl * soil.GW) / (1.0 + soil.E0)), ESS_(ESS), ZSS_(ZSS),
        sigma_(sigma) {}

  SweepResult run(double w) const {
    SweepResult r;
    sigma_(N_) = bc_.LT;
    ESS_(N_) = void_ratio(bc_.LT);
    const double c = dl_ * soil_.GW * w / (1.0 + soil_.E0);
    for (int i = N_ - 1; i >= 1; --i) {
      double s = 0.0;
      r.end = node_stress(sigma_(i + 1), ESS_(i + 1), c, s);
      if (r.end != SweepEnd::Done) return r;
      if (i == 1) s = s + bc_.WADD;
      sigma_(i) = s;
      ESS_(i) = void_ratio(s);
      const double em = (ESS_(i + 1) + ESS_(i)) * 0.5;
      r.resistance = dl_ * (1.0 + em) / (1.0 + soil_.E0) / conductivity(em) + r.resistance;
    }
    r.head_loss = w * r.resistance;
    ZSS_(1) = ZBOT_;
    for (int k = 2; k <= N_; ++k) {
      ZSS_(k) = (1.0 + 0.5 * (ESS_(k) + ESS_(k - 1))) * dl_ / (1.0 + soil_.E0) + ZSS_(k - 1);
    }
    r.top = ZSS_(N_);
    if (!std::isfinite(r.top) || !std::isfinite(r.head_loss)) r.end = SweepEnd::NotFound;
    return r;
  }

 private:
  double void_ratio(double s) const { return soil_.A1 * real_power(soil_.Z1 + s, soil_.B1); }
  double conductivity(double e) const { return soil_.C * real_power(e, soil_.D); }

  // The stress of a node below one of stress s_up and void ratio e_up. A
  // stress below zero has no meaning for the soil: the column is lifted.
  SweepEnd node_stress(double s_up, double e_up, double c, double& s) const {
    const double base = s_up + wb_;
    if (c == 0.0) {
      s = base;
      return s < 0.0 ? SweepEnd::Lifted : SweepEnd::Done;
    }
    // F(s) = s - base - c (1 + em) / k(em), increasing through its root.
    const auto F = [&](double x, double& slope) {
      const double e = void_ratio(x);
      const double em = (e + e_up) * 0.5;
      const double k = conductivity(em);
      const double de = 0.5 * soil_.B1 * e / (soil_.Z1 + x);
      const double dg = (1.0 / k - soil_.D * (1.0 + em) / (k * em)) * de;
      slope = 1.0 - c * dg;
      return x - base - c * (1.0 + em) / k;
    };
    double slope = 0.0;
    double lo = 0.0;
    const double F_lo = F(lo, slope);
    if (F_lo > 0.0) return SweepEnd::Lifted;
    if (F_lo == 0.0) {
      s = 0.0;
      return SweepEnd::Done;
    }
    // A stress above the root: the buoyant weight alone under an upward
    // flow; under a downward one, the explicit step doubled until it passes.
    double hi = base > 0.0 ? base : 1.0;
    int doublings = 0;
    while (!(F(hi, slope) > 0.0)) {
      if (++doublings > kBracketDoublings || !std::isfinite(hi)) return SweepEnd::NotFound;
      hi = lo + 2.0 * (hi - lo);
    }
    // From the explicit step: the element's mean void ratio taken at the
    // node above.
    double x = base + c * (1.0 + e_up) / conductivity(e_up);
    if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
    for (int iteration = 0; iteration < kNodeIterations; ++iteration) {
      const double value = F(x, slope);
      if (value == 0.0) break;
      if (value < 0.0) {
        lo = x;
      } else {
        hi = x;
      }
      double next = x - value / slope;
      if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);  // Newton left the bracket
      const double step = std::fabs(next - x);
      x = next;
      if (step <= 4.0 * 2.220446049250313e-16 * (std::fabs(x) + soil_.Z1)) {
        s = x;
        return SweepEnd::Done;
      }
    }
    s = x;
    return std::isfinite(x) ? SweepEnd::Done : SweepEnd::NotFound;
  }

  const material::SoilConstants& soil_;
  const BoundaryConditions& bc_;
  int N_;
  double dl_;
  double ZBOT_;
  double wb_;
  OneBased<double> ESS_, ZSS_, sigma_;
};

// The stress a base under a pressure head carries in the current column: its
// buoyant weight and LT, less the pore pressure above hydrostatic.
void stability_test(const SteadyColumn& column, const material::SoilConstants& soil,
                    const BoundaryConditions& bc, std::ostream& console) {
  const OneBased ERATIO(column.ERATIO);
  const OneBased ZNODE(column.ZNODE);
  const int N = column.NNODE;
  double stress = bc.LT;
  for (int i = N - 1; i >= 1; --i) {
    const double em = soil.E0 * (ERATIO(i + 1) + ERATIO(i)) * 0.5;
    stress = ((ZNODE(i + 1) - ZNODE(i)) * ((soil.GS - 1.0) * soil.GW)) / (em + 1.0) + stress;
  }
  stress = stress + bc.WADD;
  const double above_head = (ZNODE(N) - column.ZBOT) - bc.HB;
  if (above_head * soil.GW + stress <= 0.0) stop(console, kUnstableBase, "unstable base");
}

// The flow of a base under a pressure head: the downward velocity w whose
// head loss equals the head available, the steady top less the base's head.
// The balance falls as w grows (more flow loses more head and compresses the
// column); the search starts from no flow, brackets the root by doubling the
// linear estimate, narrows it by regula falsi (Illinois), and stops when the
// head would lift the column before the balance is met.
SteadyFlow head_flow(const SteadySweep& sweep, const SteadyColumn& column,
                     const BoundaryConditions& bc, std::ostream& console) {
  int sweeps = 0;
  const auto balance = [&](double w, SweepResult& r) {
    if (++sweeps > kSteadyMaxSweeps) stop(console, kNotFound, "no steady state");
    r = sweep.run(w);
    if (r.end == SweepEnd::NotFound) stop(console, kNotFound, "no steady state");
    return (r.top - column.ZBOT) - bc.HB - r.head_loss;
  };
  SweepResult r;
  const double F0 = balance(0.0, r);
  if (r.end == SweepEnd::Lifted) {
    stop(console, kHeadLiftsColumn, "the pressure head lifts the column");
  }
  const double tolerance = kHeadBalanceTolerance * (r.top - column.ZBOT);
  if (std::fabs(F0) <= tolerance) return {0.0, r.head_loss};

  // Bracket [a, b]: F(a) has the sign of F0, F(b) the other one.
  double a = 0.0, Fa = F0;
  double b = F0 / r.resistance;
  double Fb = 0.0;
  double lifted_at = 0.0;  // the smallest upward velocity known to lift, 0 for none
  for (;;) {
    Fb = balance(b, r);
    if (r.end == SweepEnd::Lifted) {
      lifted_at = b;
      b = 0.5 * (a + b);
      if (std::fabs(b - a) <= 1e-15 * std::fabs(a + b)) {
        stop(console, kHeadLiftsColumn, "the pressure head lifts the column");
      }
      continue;
    }
    if (std::fabs(Fb) <= tolerance) return {b, r.head_loss};
    if ((Fb > 0.0) != (F0 > 0.0)) break;
    a = b;
    Fa = Fb;
    b = lifted_at != 0.0 ? 0.5 * (b + lifted_at) : 2.0 * b;
  }

  // Regula falsi; an end kept while the other moves has its value halved.
  for (;;) {
    const double w = b - Fb * (b - a) / (Fb - Fa);
    const double Fw = balance(w, r);
    if (r.end == SweepEnd::Lifted) stop(console, kNotFound, "no steady state");
    if (std::fabs(Fw) <= tolerance) return {w, r.head_loss};
    if ((Fw > 0.0) == (Fb > 0.0)) {
      Fa = 0.5 * Fa;
    } else {
      a = b;
      Fa = Fb;
    }
    b = w;
    Fb = Fw;
  }
}

}  // namespace

SteadyFlow steady_seepage(const SteadyColumn& column, const material::SoilConstants& soil,
                          const BoundaryConditions& bc, std::span<double> ESS,
                          std::span<double> ZSS, std::int32_t& ISTEADY, SteadyScratch& scratch,
                          std::ostream& console, std::ostream& vd_out) {
  const int N = column.NNODE;
  const auto n = static_cast<std::size_t>(N);
  if (N < 2 || N > kNodeCapacity || ESS.size() < n || ZSS.size() < n ||
      column.ERATIO.size() < n || column.ZNODE.size() < n || scratch.sigma.size() < n) {
    throw std::invalid_argument("steady_seepage: NNODE or a node array does not fit");
  }
  const OneBased ZSS_(ZSS);
  SteadyFlow flow;
  if (bc.top_code != 1) {
    ISTEADY = 1;
    const double dl = column.height_at_E0 / (N - 1);
    const SteadySweep sweep(soil, bc, N, dl, column.ZBOT, OneBased(ESS), ZSS_,
                            OneBased(std::span<double>(scratch.sigma)));
    if (bc.bottom_code == 2) {
      stability_test(column, soil, bc, console);
      flow = head_flow(sweep, column, bc, console);
      static constexpr output::FieldList kVelocityRecord{"('STEADY STATE VELOCITY = ',G14.6)"};
      static constexpr output::FieldList kHeadLossRecord{"('STEADY STATE HEAD LOSS = ',F10.6)"};
      write_record(vd_out, kVelocityRecord, {flow.velocity});
      write_record(vd_out, kHeadLossRecord, {flow.head_loss});
    } else {
      // A flux base lets VB through (upward positive); the others none.
      flow.velocity = bc.bottom_code <= 1 ? -(bc.VT + bc.VB) : 0.0;
      const SweepResult r = sweep.run(flow.velocity);
      if (r.end == SweepEnd::Lifted) stop(console, kNoStress, "no effective stress in the column");
      if (r.end == SweepEnd::NotFound) stop(console, kNotFound, "no steady state");
      flow.head_loss = r.head_loss;
    }
  }
  write_free(console, {"STEADY STATE HEIGHT = ", ZSS_(N)});
  return flow;
}

}  // namespace slurox::solver
