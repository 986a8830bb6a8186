#include "adaptive/steady_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace slurox::adaptive {
namespace {

// The effective stress of the side below a face that carries the flux q,
// the side above being given. flux(s) = q is solved by Newton steps kept
// inside a bracket that bisection shrinks when a step would leave it.
std::optional<double> stress_below(const SoilLaws& laws, const SideState& upper, double q,
                                   double inverse_distance) {
  const double buoyancy = laws.buoyancy();
  const double at_rest = upper.stress + buoyancy / inverse_distance;
  if (q == 0.0) return at_rest;
  const double floor = -laws.offset();
  auto residual = [&](double s, double& slope) {
    const SideState lower = laws.side(laws.void_ratio(s));
    const FaceFlux flux = face_flux(lower, upper, buoyancy, inverse_distance,
                                     laws.conductivity_exponent() + 1.0);
    slope = flux.d_lower / lower.stress_slope;
    return flux.q - q;
  };
  // residual(at_rest) = -q. A larger stress below drives the water down.
  double lo = at_rest, hi = at_rest, slope = 0.0;
  if (q < 0.0) {
    double step = std::fabs(at_rest) + laws.offset();
    for (int k = 0;; ++k) {
      if (k == 200) return std::nullopt;
      hi = at_rest + step;
      if (residual(hi, slope) < 0.0) break;
      lo = hi;
      step *= 2.0;
    }
  } else {
    double gap = at_rest - floor;
    for (int k = 0;; ++k) {
      if (k == 200 || !(gap > 0.0)) return std::nullopt;
      gap *= 0.5;
      lo = floor + gap;
      if (residual(lo, slope) > 0.0) break;
      hi = lo;
    }
  }
  // residual(lo) > 0 > residual(hi).
  double s = 0.5 * (lo + hi);
  for (int k = 0; k < 200; ++k) {
    const double r = residual(s, slope);
    if (r == 0.0) return s;
    if (r > 0.0) lo = s; else hi = s;
    double next = s - r / slope;
    if (!(next > lo && next < hi) || !std::isfinite(next)) next = 0.5 * (lo + hi);
    if (std::fabs(next - s) <= 1e-15 * (std::fabs(s) + laws.offset())) return next;
    s = next;
  }
  return s;
}

// One sweep from the top down for the flux q; fills e and returns the height,
// or nothing when a cell cannot carry q.
// drawn_apart tells that a cell's stress fell below zero (or could not carry
// q at any stress above -Z1).
std::optional<double> sweep(const SoilLaws& laws, const ColumnBoundaries& boundaries,
                            std::span<const double> thickness, double q, std::vector<double>& e,
                            bool& drawn_apart) {
  drawn_apart = false;
  const double GW = laws.unit_weight_of_water();
  const auto n = thickness.size();
  e.resize(n);
  SideState upper = laws.side(laws.void_ratio(boundaries.surcharge));
  double inverse_distance = 1.0 / (GW * (0.5 * thickness[n - 1]));
  double height = 0.0;
  for (std::size_t k = n; k-- > 0;) {
    const auto s = stress_below(laws, upper, q, inverse_distance);
    if (!s) {
      drawn_apart = q > 0.0;  // an upward flow the cell's weight cannot hold
      return std::nullopt;
    }
    e[k] = laws.void_ratio(*s);
    if (!(e[k] > 0.0) || !std::isfinite(e[k])) return std::nullopt;
    if (*s < 0.0) {  // the flow draws the cell apart
      drawn_apart = true;
      return std::nullopt;
    }
    upper = laws.side(e[k]);
    if (k > 0) inverse_distance = 1.0 / (GW * (0.5 * (thickness[k - 1] + thickness[k])));
  }
  for (std::size_t k = 0; k < n; ++k) height += (1.0 + e[k]) * thickness[k];
  return height;
}

}  // namespace

std::optional<SteadyState> steady_state(const SoilLaws& laws, const ColumnBoundaries& boundaries,
                                        std::span<const double> thickness, NoSteadyState& why) {
  std::string& reason = why.reason;
  bool drawn_apart = false;
  if (boundaries.top != TopKind::Drained) {
    reason = "an evaporating top has no steady state";
    return std::nullopt;
  }
  if (thickness.empty()) {
    reason = "the column has no cells";
    return std::nullopt;
  }
  SteadyState steady;
  if (boundaries.base != BaseKind::PressureHead) {
    steady.flux = boundaries.base == BaseKind::Flux ? boundaries.base_flux : 0.0;
    const auto height =
        sweep(laws, boundaries, thickness, steady.flux, steady.void_ratio, drawn_apart);
    if (!height) {
      why.drawn_apart = drawn_apart;
      reason = drawn_apart ? "the flow through the base would draw the column apart (its effective "
                             "stress would fall below zero): no steady state"
                           : "no steady state for the flow through the base";
      return std::nullopt;
    }
    steady.height = *height;
    return steady;
  }

  // Pressure-head base: the stress the base side needs to carry the flux q
  // into cell 0 (one more half cell of the sweep) must be the stress the head
  // gives, which depends on the height of the swept column.
  ColumnModel model(laws, boundaries, thickness);
  model.set_active(static_cast<std::int32_t>(thickness.size()));
  const double GW = laws.unit_weight_of_water();
  const double inverse_half = 1.0 / (GW * (0.5 * thickness[0]));
  std::vector<double> e;
  bool lifted_seen = false;  // some flux tried would draw the column apart
  auto residual = [&](double q) -> std::optional<double> {
    const auto height = sweep(laws, boundaries, thickness, q, e, drawn_apart);
    lifted_seen = lifted_seen || drawn_apart;
    if (!height) return std::nullopt;
    const auto needed = stress_below(laws, laws.side(e[0]), q, inverse_half);
    if (!needed) return std::nullopt;
    return model.base_stress(*height) - *needed;
  };
  const auto r0 = residual(0.0);
  if (!r0) {
    reason = "no steady state for the pressure head at the base";
    return std::nullopt;
  }
  // residual(0) = GW (H_at_rest - HB): a head above the column at rest drives
  // the water up (q > 0), one below it down. The first step is the flux of
  // that head difference through the column at the mobility of its base.
  const SideState base_cell = laws.side(e[0]);
  double step = -*r0 * (base_cell.conductivity * base_cell.solids_fraction) /
                (GW * model.solids());
  double a = 0.0, ra = *r0;
  double b = 0.0, rb = ra;
  if (ra != 0.0) {
    bool bracketed = false;
    for (int k = 0; k < 200 && !bracketed; ++k) {
      const double q = a + step;
      const auto r = residual(q);
      if (!r) {
        step *= 0.5;  // too far: some cell cannot carry q
        continue;
      }
      if ((*r < 0.0) != (ra < 0.0) || *r == 0.0) {
        b = q;
        rb = *r;
        bracketed = true;
      } else {
        a = q;
        ra = *r;
        step *= 2.0;
      }
    }
    if (!bracketed) {
      // Every flux up to the balance draws the column apart: the head lifts it.
      why.drawn_apart = lifted_seen;
      reason = lifted_seen ? "the pressure head at the base would draw the column apart (its "
                             "effective stress would fall below zero): no steady state"
                           : "no flux through the pressure-head base balances the column";
      return std::nullopt;
    }
    // Illinois regula falsi between a and b; b is the latest estimate.
    for (int k = 0; k < 300 && rb != 0.0; ++k) {
      const double q = (a * rb - b * ra) / (rb - ra);
      const auto r = residual(q);
      if (!r) {
        reason = "no flux through the pressure-head base balances the column";
        return std::nullopt;
      }
      if ((*r < 0.0) != (rb < 0.0)) {
        a = b;
        ra = rb;
      } else {
        ra *= 0.5;
      }
      b = q;
      rb = *r;
      if (std::fabs(b - a) <= 4e-16 * std::fabs(b)) break;
    }
  }
  steady.flux = b;
  const auto h = sweep(laws, boundaries, thickness, b, steady.void_ratio, drawn_apart);
  if (!h) {
    why.drawn_apart = drawn_apart;
    reason = "no flux through the pressure-head base balances the column";
    return std::nullopt;
  }
  steady.height = *h;
  if (!(model.base_stress(steady.height) > 0.0)) {
    reason = "the pressure head at the base leaves no positive effective stress there";
    return std::nullopt;
  }
  return steady;
}

void SteadyStateEnd::note(double height) {
  greatest_distance_ = std::max(greatest_distance_, std::fabs(height - steady_height_));
}

bool SteadyStateEnd::reached(double height, double rate, double elapsed) const {
  const double margin = tolerance();
  return std::fabs(height - steady_height_) <= margin && std::fabs(rate) * elapsed <= margin;
}

}  // namespace slurox::adaptive
