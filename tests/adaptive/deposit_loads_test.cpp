// A surcharge schedule on a deposit of several soils: a cap at a time against
// the deposit loaded at its start at that time, a ramp against the step, a
// load lowered after the log soil has settled under a higher one (its steady
// state on the slope Cr from the stress it reached), the layer of e-log laws
// loaded from 40 to 440 against the quadrature of its laws, and what such a
// deposit still refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "adaptive/scheme.h"
#include "common/soils.h"
#include "material/deposit_start.h"

namespace slurox::adaptive {
namespace {

Options plain() {
  Options options;
  options.estimate_error = false;
  return options;
}

// A clay foundation and a marine soil above it, both at rest under 40 at the
// start, on a pervious base.
Case deposit(std::int32_t elements) {
  Case c;
  c.water_unit_weight = 9.81;
  c.materials["clay"] = test::foundation_clay();
  c.materials["marine"] = test::marine_soil(2.78);
  c.deposit = {{"clay", 4.0, DepositLayer::Initial::Equilibrium, std::nullopt},
               {"marine", 3.0, DepositLayer::Initial::Equilibrium, std::nullopt}};
  c.boundaries.top = TopBoundary::Surcharge;
  c.boundaries.surcharge = 40.0;
  c.boundaries.bottom = BottomBoundary::Pervious;
  c.times.max_step = 50.0;
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = elements;
  c.numerics.rtol = 1e-8;
  c.numerics.atol = 1e-12;
  return c;
}

// The deposit stays at rest until a cap of 100 more at day 300; the column
// it has then is its start, so the run goes on as the deposit started at day
// 300 with the cap laid at that start (the column of the cap's time is the
// deposit's start at rest; deposit_continuation_test.cpp continues one that
// is not). The two integrate the same equations from the
// same state along different steps: they agree to the tolerances.
TEST(DepositLoads, CapAtATimeRunsAsTheDepositLoadedAtThatTime) {
  const double cap_time = 300.0, cap = 140.0;
  Case capped = deposit(200);
  capped.times.output = {100.0, 1000.0, 5000.0, 20000.0};
  capped.loads = {{Load::Kind::Step, cap_time, cap_time, cap}};
  const Solution with_cap = solve(capped, plain());
  ASSERT_TRUE(with_cap.succeeded()) << with_cap.message;
  ASSERT_GE(with_cap.outputs.size(), 4u);
  EXPECT_NEAR(with_cap.outputs[1].height, 7.0, 1e-6);  // day 100: at rest
  ASSERT_TRUE(with_cap.steady_state);

  Case later = deposit(200);
  later.times.start = cap_time;
  later.times.output = {1000.0, 5000.0, 20000.0};
  later.loads = {{Load::Kind::Step, cap_time, cap_time, cap}};
  const Solution loaded = solve(later, plain());
  ASSERT_TRUE(loaded.succeeded()) << loaded.message;
  ASSERT_TRUE(loaded.steady_state);

  const double settlement = 7.0 - with_cap.steady_state->height;
  ASSERT_GT(settlement, 0.2);
  for (std::size_t k = 1; k < loaded.outputs.size() && k + 1 < with_cap.outputs.size(); ++k) {
    EXPECT_NEAR(with_cap.outputs[k + 1].height, loaded.outputs[k].height, 1e-5 * settlement)
        << "t = " << loaded.outputs[k].time;
  }
  EXPECT_NEAR(with_cap.steady_state->height, loaded.steady_state->height, 1e-12);
  // The cap raised the marine soil past the largest stress it had carried.
  EXPECT_LT(with_cap.steady_state->faces.void_ratio.back(), 2.70 - std::log10(cap / 40.0) + 1e-9);
}

// The cap raised over [300, 400] instead of at once: halfway through the ramp
// the surface carries half of it, and the deposit comes to the same rest.
TEST(DepositLoads, RampComesToTheRestOfTheStep) {
  Case step = deposit(200);
  step.times.output = {350.0, 1.0e5};
  step.loads = {{Load::Kind::Step, 300.0, 300.0, 140.0}};
  Case ramp = step;
  ramp.loads = {{Load::Kind::Ramp, 300.0, 400.0, 140.0}};
  const Solution a = solve(step, plain());
  const Solution b = solve(ramp, plain());
  ASSERT_TRUE(a.succeeded()) << a.message;
  ASSERT_TRUE(b.succeeded()) << b.message;
  ASSERT_GE(b.outputs.size(), 2u);
  EXPECT_NEAR(b.outputs[1].faces.effective_stress.back(), 90.0, 1e-9);
  EXPECT_NEAR(a.outputs[1].faces.effective_stress.back(), 140.0, 1e-9);
  EXPECT_GT(b.outputs[1].height, a.outputs[1].height);
  EXPECT_EQ(a.summary.ending, Ending::SteadyState);
  EXPECT_EQ(b.summary.ending, Ending::SteadyState);
  EXPECT_NEAR(a.summary.final_height, b.summary.final_height, 1e-5);
  EXPECT_EQ(*a.summary.steady_state_height, *b.summary.steady_state_height);
}

// Weightless marine solids on the clay carry the surcharge all through:
// loaded from 40 to 140 and, once settled, unloaded to 60, they swell on the
// slope Cr from the virgin line at 140, e = 2.70 - log10(140/40) +
// 0.1 log10(140/60), and the clay, whose law keeps no memory, comes to its
// rest under 60 (the quadrature of its law). The run ends at that steady
// state, which the run's own largest stresses give, not the start's.
TEST(DepositLoads, LoweredLoadLeavesTheLogSoilOnItsUnloadingSlope) {
  Case c = deposit(400);
  c.materials["marine"].GS = 1.0;
  c.deposit[1] = {"marine", 3.0, DepositLayer::Initial::Placed, 2.70};
  c.loads = {{Load::Kind::Step, 0.0, 0.0, 140.0}, {Load::Kind::Step, 3.0e5, 3.0e5, 60.0}};
  c.times.max_step = 1000.0;
  c.times.output = {1.0e5, 3.0e5, 1.0e6, 1.0e7};
  const Solution s = solve(c, plain());
  ASSERT_TRUE(s.succeeded()) << s.message;
  EXPECT_EQ(s.summary.ending, Ending::SteadyState);
  ASSERT_TRUE(s.steady_state);

  const double e_marine = 2.70 - std::log10(140.0 / 40.0) + 0.1 * std::log10(140.0 / 60.0);
  const auto& faces = s.steady_state->faces;
  EXPECT_NEAR(faces.void_ratio.back(), e_marine, 1e-9);
  EXPECT_NEAR(faces.effective_stress.back(), 60.0, 1e-9);
  // At rest the lowest cell carries the load and the buoyant weight of the
  // clay's solids above its centre, and its void ratio is the clay's there.
  const auto& steady = *s.steady_state;
  const double clay_solids = material::deposit_start(c)[0].solids;
  const double lowest_stress =
      60.0 + 9.81 * 1.70 * (clay_solids - 0.5 * steady.solids.front());
  EXPECT_NEAR(steady.effective_stress.front(), lowest_stress, 1e-9 * lowest_stress);
  EXPECT_NEAR(steady.void_ratio.front(), 2.2 * std::pow(lowest_stress + 2.0, -0.12), 1e-9);
  const double marine_height = 3.0 / 3.70 * (1.0 + e_marine);
  const auto starts = material::deposit_start(c);
  const double clay_height = material::deposit_at_rest(c, starts, 60.0)[0].height;
  const double expected = clay_height + marine_height;
  // The clay's midpoint rule on 170 cells: within a millionth.
  EXPECT_NEAR(s.steady_state->height, expected, 1e-6 * expected);
  EXPECT_NEAR(s.summary.final_height, s.steady_state->height, 1e-5);
  // Under 140 it had come nearly to rest on the virgin line.
  const double e_loaded = 2.70 - std::log10(140.0 / 40.0);
  EXPECT_NEAR(s.outputs[1].faces.void_ratio.back(), e_loaded, 1e-3);
}

// The 10 m layer of e-log laws, drained at both faces, at rest under 40 and
// loaded to 440 at the start, normally consolidated and overconsolidated at
// 200.52773: its final settlement within 0.1 % of the quadrature of its laws
// from its rest under 40 to its rest under 440, solids of GS 1.0 and 2.78.
TEST(DepositLoads, LogLayerLoadedAtTheStartSettlesToTheQuadrature) {
  for (const double GS : {1.0, 2.78}) {
    for (const bool overconsolidated : {false, true}) {
      Case c;
      c.water_unit_weight = 9.81;
      c.materials["marine"] = test::marine_soil(GS);
      if (overconsolidated) c.materials["marine"].preconsolidation = 200.52773;
      c.deposit = {{"marine", 10.0, DepositLayer::Initial::Equilibrium, std::nullopt}};
      c.boundaries.top = TopBoundary::Surcharge;
      c.boundaries.surcharge = 40.0;
      c.boundaries.bottom = BottomBoundary::Pervious;
      c.loads = {{Load::Kind::Step, 0.0, 0.0, 440.0}};
      c.times.max_step = 365.0;
      c.times.output = {3650.0, 36500.0, 365000.0};
      c.numerics.scheme = Scheme::Adaptive;
      c.numerics.elements = 200;
      const Solution s = solve(c, plain());
      ASSERT_TRUE(s.succeeded()) << s.message;
      EXPECT_EQ(s.summary.ending, Ending::SteadyState);
      const auto starts = material::deposit_start(c);
      const double expected = 10.0 - material::deposit_at_rest(c, starts, 440.0)[0].height;
      const double settled = s.outputs.front().height - s.summary.final_height;
      EXPECT_NEAR(s.outputs.front().height, 10.0, 1e-3 * expected);
      EXPECT_NEAR(settled, expected, 1e-3 * expected)
          << "GS " << GS << (overconsolidated ? ", overconsolidated" : "");
    }
  }
}

// What a deposit of several soils does not run as yet, each refused before a
// step with its reason; the same deposit with a schedule of loads runs, and
// so does a deposit under an evaporating top (deposit_evaporation_test.cpp).
TEST(DepositLoads, WhatADepositOfSeveralSoilsRefusesSaysWhy) {
  struct Refused {
    const char* what;
    std::function<void(Case&)> change;
    const char* reason;
  };
  const std::vector<Refused> cases = {
      {"an evaporating top over a filling schedule",
       [](Case& c) {
         c.boundaries.top = TopBoundary::Evaporation;
         c.boundaries.evaporation_rate = 1e-3;
         c.filling = {{FillingStage::Kind::Rate, 0.0, 100.0, 0.01, 0.0, "clay", std::nullopt}};
       },
       "without a filling schedule"},
      {"a surcharge schedule out of order",
       [](Case& c) {
         c.loads = {{Load::Kind::Step, 20.0, 20.0, 60.0}, {Load::Kind::Step, 10.0, 10.0, 80.0}};
       },
       "in order"},
      {"a continued profile",
       [](Case& c) { c.profile = {{0.0, 2.0}, {7.0, 2.5}}; },
       "not from a profile"},
      {"desiccation under a top layer of the e-log laws",
       [](Case& c) {
         c.paths.desiccation = Desiccation::Yes;
         c.paths.crust = Crust{4.0, -0.3, 1.0, 1.0, 0.1, 0.4, 0.0, 0.0};
       },
       "its top layer is of the power laws"},
  };
  Case loaded = deposit(100);
  loaded.loads = {{Load::Kind::Step, 10.0, 10.0, 60.0}};
  EXPECT_FALSE(refusal(loaded).has_value());
  for (const Refused& r : cases) {
    Case c = deposit(100);
    r.change(c);
    const auto reason = refusal(c);
    ASSERT_TRUE(reason.has_value()) << r.what;
    EXPECT_NE(reason->find(r.reason), std::string::npos) << r.what << ": " << *reason;
    const Solution s = solve(c, plain());
    EXPECT_EQ(s.summary.ending, Ending::Refused) << r.what;
    EXPECT_TRUE(s.history.empty()) << r.what;
  }
}

}  // namespace
}  // namespace slurox::adaptive
