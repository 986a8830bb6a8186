// The scheme against what the physics says independently: Terzaghi's series
// in the small-strain limit, Gibson's solution for a layer deposited at a
// steady rate, steady states in closed form or by an independent
// integration of the steady equations, and the water an evaporating top
// draws out once evaporation controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "adaptive/scheme.h"
#include "cases.h"
#include "common/terzaghi.h"

namespace slurox::adaptive {
namespace {

// A thin layer without weight (GS = 1), conductivity constant (D = 0), under a
// surcharge ten thousand times smaller than Z1: the strains are about 1e-5 and
// the coefficients change by about 1e-4, so Terzaghi's linear theory holds.
TEST(AdaptivePhysics, SmallStrainLayerFollowsTerzaghi) {
  Case c;
  c.material = {1.0, -0.2, 100.0, 1.0e-3, 0.0, 1.0, 10.0};
  c.layer.H0 = 1.0;
  c.boundaries.surcharge = 0.01;
  c.numerics.elements = 400;
  c.numerics.rtol = 1e-10;
  c.numerics.atol = 1e-14;
  const Material& m = c.material;
  const double E0 = testing::E0_of(m);
  // c_v in the solids coordinate: k/(1+e) |ds'/de| / GW, ds'/de = Z1/(B1 E0).
  const double slope = m.Z1 / (m.B1 * E0);
  const double cv = m.C / (1.0 + E0) * -slope / m.GW;
  const double solids = c.layer.H0 / (1.0 + E0);
  const double factors[] = {0.005, 0.02, 0.05, 0.1, 0.2, 0.4, 0.7, 1.0, 1.5};
  for (double T : factors) c.times.output.push_back(T * solids * solids / cv);
  Options options;
  options.estimate_error = false;
  const Solution s = solve(c, options);
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_TRUE(s.summary.steady_state_height);
  const double settlement = c.layer.H0 - *s.summary.steady_state_height;
  ASSERT_GT(settlement, 1e-6);
  ASSERT_EQ(s.outputs.size(), std::size(factors) + 1);
  for (std::size_t k = 0; k < std::size(factors); ++k) {
    const double U = (c.layer.H0 - s.outputs[k + 1].height) / settlement;
    EXPECT_NEAR(U, test::terzaghi_degree(factors[k]), 1e-3) << "T = " << factors[k];
  }
}

// Gibson's solution for a layer deposited at the rate m on an impervious base
// and drained at its surface, in the linear theory (c_v constant): the excess
// pore pressure at the base over the weight of the layer, gamma' m t,
//     1 - (pi c t)^(-1/2) / (m t) * integral of x tanh(m x / 2c) exp(-x^2 / 4ct) dx,
// a function of T = m^2 t / c alone (here m = c = 1, t = T). The integrand is
// smooth and falls as a Gaussian of width 2 sqrt(T): the trapezoidal rule to
// 20 widths is exact to rounding.
double gibson_base_pressure(double T) {
  const int points = 20000;
  const double end = 40.0 * std::sqrt(T);
  const double h = end / points;
  double integral = 0.0;
  for (int k = 1; k < points; ++k) {
    const double x = k * h;
    integral += x * std::tanh(0.5 * x) * std::exp(-x * x / (4.0 * T));
  }
  integral *= h;
  return 1.0 - integral / (std::sqrt(std::numbers::pi * T) * T);
}

// A pond filled from empty at 0.01 m/day with a soil of strains about 1e-4
// (Z1 = 1e4, D = 0: c_v constant to 1e-3): the base's excess pore pressure
// follows Gibson's solution as the layer grows faster than it drains. At the
// default tolerances: the growing cells of the stage thicken a million times
// over it, and the integration must keep its Jacobian up with them.
TEST(AdaptivePhysics, LayerDepositedAtASteadyRateFollowsGibson) {
  Case c;
  const double E0 = 1.0, Z1 = 1e4, B1 = -0.1, GW = 9.81, GS = 2.65;
  const double a_v = -B1 * E0 / Z1;  // -de/ds' at s' = 0
  const double cv = 0.01;            // m^2/day: k (1 + e)/(GW a_v)
  const double rate = 0.01;          // m/day
  c.material = {E0 * std::pow(Z1, -B1), B1, Z1, cv * GW * a_v / (1.0 + E0), 0.0, GS, GW};
  c.layer.H0 = 0.0;
  c.filling = {{FillingStage::Kind::Rate, 0.0, 500.0, rate, 0.0}};
  const double factors[] = {0.25, 1.0, 4.0};
  for (double T : factors) c.times.output.push_back(T * cv / (rate * rate));
  c.numerics.elements = 1000;
  Options options;
  options.estimate_error = false;
  const Solution s = solve(c, options);
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_EQ(s.outputs.size(), std::size(factors) + 1);
  const double buoyant_weight = (GS - 1.0) * GW / (1.0 + E0);  // of the soil per unit height
  for (std::size_t k = 0; k < std::size(factors); ++k) {
    const Profile& p = s.outputs[k + 1];
    const double weight = buoyant_weight * rate * p.time;
    EXPECT_NEAR(p.faces.excess_pore_pressure.front() / weight, gibson_base_pressure(factors[k]),
                1e-3)
        << "T = " << factors[k];
  }
}

// The steady column of the material of the soft slurry, integrated from the
// drained top down with fourth-order Runge-Kutta steps in z:
// ds'/dz = GW (q/(k/(1+e)) - (GS - 1)), height = integral of (1 + e) dz.
double integrated_steady_height(const Case& c, double q, double* base_stress = nullptr) {
  const Material& m = c.material;
  const double E0 = testing::E0_of(m);
  const double solids = c.layer.H0 / (1.0 + E0);
  auto e_of = [&](double s) { return m.A1 * std::pow(s + m.Z1, m.B1); };
  auto rate = [&](double s) {
    const double e = e_of(s);
    return -m.GW * (q / (m.C * std::pow(e, m.D) / (1.0 + e)) - (m.GS - 1.0));  // d s'/d(depth)
  };
  const int steps = 40000;
  const double h = solids / steps;
  double s = c.boundaries.surcharge, height = 0.0;
  for (int k = 0; k < steps; ++k) {
    const double k1 = rate(s), k2 = rate(s + 0.5 * h * k1), k3 = rate(s + 0.5 * h * k2),
                 k4 = rate(s + h * k3);
    const double s_next = s + h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    // Simpson's rule for the height of the step.
    height += h / 6.0 * ((1.0 + e_of(s)) + 4.0 * (1.0 + e_of(0.5 * (s + s_next))) + (1.0 + e_of(s_next)));
    s = s_next;
  }
  if (base_stress != nullptr) *base_stress = s;
  return height;
}

struct SteadyCase {
  const char* name;
  BottomBoundary bottom;
  double surcharge;
  double value;  // bottom velocity or head
};

// The soft slurry in `elements` cells with the boundaries of the case.
Case steady_case(const SteadyCase& p, std::int32_t elements) {
  Case c = testing::soft_slurry(elements);
  c.boundaries.bottom = p.bottom;
  c.boundaries.surcharge = p.surcharge;
  c.boundaries.bottom_velocity = p.bottom == BottomBoundary::Velocity ? p.value : 0.0;
  c.boundaries.bottom_head = p.bottom == BottomBoundary::PressureHead ? p.value : 0.0;
  return c;
}

class AdaptiveSteadyState : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(AdaptiveSteadyState, MatchesTheContinuousSteadyColumn) {
  const SteadyCase& p = GetParam();
  Case c = steady_case(p, 20000);
  c.times.output = {1e-6};
  Options options;
  options.estimate_error = false;
  const Solution s = solve(c, options);
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_TRUE(s.summary.steady_state_height);

  const Material& m = c.material;
  const double E0 = testing::E0_of(m);
  const double solids = c.layer.H0 / (1.0 + E0);
  double expected = 0.0;
  if (p.bottom == BottomBoundary::Impervious || p.bottom == BottomBoundary::Pervious) {
    // At rest: s' = LT + (GS - 1) GW (Z - z), and the integral of e dz in closed form.
    const double w = (m.GS - 1.0) * m.GW;
    const double top = p.surcharge + m.Z1, base = top + w * solids;
    expected = solids + m.A1 / ((m.B1 + 1.0) * w) *
                            (std::pow(base, m.B1 + 1.0) - std::pow(top, m.B1 + 1.0));
  } else if (p.bottom == BottomBoundary::Velocity) {
    expected = integrated_steady_height(c, p.value);
  } else {
    // The flux for which the base stress of the integration is that of the
    // head: s'_base = LT + GW ((GS - 1) Z + H - HB); bisection on q.
    auto mismatch = [&](double q) {
      double base = 0.0;
      const double height = integrated_steady_height(c, q, &base);
      return base - (p.surcharge + m.GW * ((m.GS - 1.0) * solids + height - p.value));
    };
    // A flux too large upward lifts the column (no finite stress): it counts
    // as beyond the root.
    auto below_root = [&](double q) {
      const double r = mismatch(q);
      return std::isfinite(r) && r > 0.0;
    };
    double lo = -2e-3, hi = 2e-3;
    ASSERT_TRUE(below_root(lo));
    ASSERT_FALSE(below_root(hi));
    for (int k = 0; k < 44; ++k) {
      const double mid = 0.5 * (lo + hi);
      (below_root(mid) ? lo : hi) = mid;
    }
    expected = integrated_steady_height(c, 0.5 * (lo + hi));
  }
  EXPECT_NEAR(*s.summary.steady_state_height / expected, 1.0, 1e-6) << p.name;
}

INSTANTIATE_TEST_SUITE_P(
    EachBase, AdaptiveSteadyState,
    ::testing::Values(SteadyCase{"impervious", BottomBoundary::Impervious, 0.0, 0.0},
                      SteadyCase{"impervious_surcharged", BottomBoundary::Impervious, 20.0, 0.0},
                      SteadyCase{"pervious", BottomBoundary::Pervious, 5.0, 0.0},
                      SteadyCase{"velocity_down", BottomBoundary::Velocity, 0.0, -2e-5},
                      SteadyCase{"head_below_hydrostatic", BottomBoundary::PressureHead, 0.0, 2.0},
                      SteadyCase{"head_above_hydrostatic", BottomBoundary::PressureHead, 0.0, 5.5},
                      SteadyCase{"head_far_above", BottomBoundary::PressureHead, 10.0, 8.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The transient tends to the steady state of the same cells, and the run
// ends there once the height and its rate are within the tolerance.
TEST_P(AdaptiveSteadyState, RunEndsAtTheSteadyStateOfItsCells) {
  const SteadyCase& p = GetParam();
  Case c = steady_case(p, 100);
  c.times.output = {100.0, 1e6};
  const Solution s = solve(c);
  ASSERT_TRUE(s.succeeded()) << s.message;
  EXPECT_EQ(s.summary.ending, Ending::SteadyState);
  ASSERT_TRUE(s.summary.steady_state_height);
  EXPECT_LT(s.summary.final_time, 1e6);
  EXPECT_NEAR(s.summary.final_height, *s.summary.steady_state_height,
              10.0 * (c.numerics.rtol * *s.summary.steady_state_height + c.numerics.atol));
  // The last output is the state the run ended at.
  EXPECT_EQ(s.outputs.back().time, s.summary.final_time);
}

// A 2 m slurry under an evaporation of 2 mm/day. While the soil expels more
// than evaporates, the surplus drains off: the top outflow runs ahead of the
// rate and the surface stays at zero effective stress. Some 110 days on,
// the soil can no longer supply the rate and evaporation controls: from then
// on the top outflow grows at exactly the rate, the height falls by exactly
// as much, and the top cell dries, its effective stress rising. No void
// ratio ever rises above E0, the void ratio of zero effective stress.
TEST(AdaptivePhysics, EvaporatingTopDrainsItsSurplusThenDriesAtTheRate) {
  Case c = testing::soft_slurry(100);
  c.layer.H0 = 2.0;
  c.boundaries.top = TopBoundary::Evaporation;
  const double rate = 0.002;
  c.boundaries.evaporation_rate = rate;
  c.times.output = {10.0, 200.0, 250.0, 300.0};
  Options plain;
  plain.estimate_error = false;
  const Solution s = solve(c, plain);
  ASSERT_EQ(s.summary.ending, Ending::LastOutputTime) << s.message;
  ASSERT_EQ(s.outputs.size(), 5U);
  const double E0 = testing::E0_of(c.material);
  for (const Profile& p : s.outputs) {
    EXPECT_LE(*std::max_element(p.void_ratio.begin(), p.void_ratio.end()), E0) << p.time;
    EXPECT_LE(*std::max_element(p.faces.void_ratio.begin(), p.faces.void_ratio.end()), E0)
        << p.time;
  }

  const Profile& early = s.outputs[1];
  EXPECT_GT(early.top_outflow, 2.0 * rate * early.time);
  EXPECT_EQ(early.faces.effective_stress.back(), 0.0);

  const Profile& controlled = s.outputs[2];
  ASSERT_EQ(controlled.time, 200.0);
  std::size_t steps_after = 0;
  for (const HistoryRow& row : s.history) {
    if (row.time <= controlled.time) continue;
    const double drawn = rate * (row.time - controlled.time);
    EXPECT_NEAR(row.top_outflow - controlled.top_outflow, drawn, 1e-12 * row.top_outflow)
        << "t = " << row.time;
    EXPECT_NEAR(controlled.height - row.height, drawn, 1e-12 * row.top_outflow)
        << "t = " << row.time;
    ++steps_after;
  }
  EXPECT_GE(steps_after, 5U);
  double drier = 0.0;
  for (std::size_t k = 2; k < s.outputs.size(); ++k) {
    const Profile& p = s.outputs[k];
    EXPECT_GT(p.effective_stress.back(), drier) << "t = " << p.time;
    drier = p.effective_stress.back();
    // The surface shows the top cell's state: no longer held at zero stress.
    EXPECT_EQ(p.faces.void_ratio.back(), p.void_ratio.back());
  }
}

}  // namespace
}  // namespace slurox::adaptive
