// The drying crust on the adaptive scheme: the column model's Jacobian with
// cracked cells against its rates, and a drying layer that cracks from its
// surface down, its crust deepening and its water balance closing with the
// evaporated water, against closed forms of the water drawn out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "adaptive/cell_soil.h"
#include "adaptive/column_model.h"
#include "adaptive/jacobian_check.h"
#include "adaptive/crust_laws.h"
#include "adaptive/scheme.h"
#include "cases.h"
#include "common/soils.h"

namespace slurox::adaptive {
namespace {

// A 1 m layer of a soft clayey slurry (E0 = 5) on an impervious base drying
// at 5 mm/day, faster than it consolidates: the void ratio of its surface
// falls to the crust void ratio (3.5 under no stress) after about five days.
Case drying_layer(double wall_loss) {
  Case c;
  c.material = {5.0, -0.5, 1.0, 1.0e-5, 4.0, 2.65, 10.0};
  c.layer.H0 = 1.0;
  c.layer.ME = 0.5;
  c.boundaries.top = TopBoundary::Evaporation;
  c.boundaries.evaporation_rate = 0.005;
  c.paths.desiccation = Desiccation::Yes;
  c.paths.crust = Crust{4.0, -0.3, 1.0, 1.0, 0.1, 0.4, wall_loss, 0.0};
  c.times.output = {5.0, 10.0, 20.0, 50.0, 100.0};
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = 200;
  return c;
}

// A base and the top (evaporating or drained), with and without a loss
// through the crack walls.
class CrustJacobian : public ::testing::TestWithParam<std::tuple<BaseKind, TopKind, double>> {};

// Central differences of the rates give every column of the Jacobian of a
// column whose three top cells have cracked and dried on since: the faces in
// and at the crust, its surface, and the wall loss, which reaches the
// neighbours of every cracked cell and the top outflow.
TEST_P(CrustJacobian, MatchesDifferencesOfTheRates) {
  const auto [base, top, wall_loss] = GetParam();
  Case c = drying_layer(wall_loss);
  // Crust void ratios of 3 and more: the three dry cells at the top crack,
  // the fourth (4.4) not, and the search stops there.
  c.paths.crust->d = 1.0 / 3.0;
  const SoilLaws laws(c.material);
  ColumnBoundaries b;
  b.top = top;
  b.evaporation_rate = top == TopKind::Evaporating ? 0.005 : 0.0;
  b.surcharge = 0.0;
  b.base = base;
  const std::vector<double> dz = {0.03, 0.02, 0.03, 0.025, 0.02, 0.03};
  std::vector<double> y = {0.0, 4.8, 4.6, 4.4, 2.9, 2.6, 2.3, 0.0};
  ColumnModel model(laws, b, dz);
  model.set_active(6);
  model.set_crust(CrustLaws(c.material, *c.paths.crust));
  EXPECT_EQ(model.crack(y), 3);
  EXPECT_EQ(model.crust_from(), 3);
  EXPECT_GT(model.crack_margin(y), 0.0);  // the next cell is looser than its crack
  // Dried on since they cracked: the soil fills less than the plan area.
  for (std::size_t r = 4; r <= 6; ++r) y[r] *= 0.9;
  EXPECT_GT(model.crack_volume(y), 0.0);

  TridiagonalStorage storage(y.size());
  const Tridiagonal J = storage.view();
  ASSERT_TRUE(model.jacobian(y, J));
  // Neither base here is under a pressure head: no rank-one part.
  ASSERT_EQ(model.rank_one_coefficient(), 0.0);
  test::expect_jacobian_of_the_rates(model, y, J, dz, 1e-9);
  const std::size_t n = y.size();
  // The rates telescope: the water of the cells and the two outflows keep
  // their sum, the wall loss leaving through the top.
  std::vector<double> rates(n);
  ASSERT_TRUE(model.rates(y, rates));
  double sum = rates.front() + rates.back();
  for (std::size_t i = 0; i < dz.size(); ++i) sum += rates[i + 1] * dz[i];
  EXPECT_NEAR(sum, 0.0, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(EachBoundary, CrustJacobian,
                         ::testing::Combine(::testing::Values(BaseKind::Flux, BaseKind::Pervious),
                                            ::testing::Values(TopKind::Evaporating,
                                                              TopKind::Drained),
                                            ::testing::Values(0.0, 0.5)));

// The drying layer's soil as a deposit's top material, over a clay.
MaterialLaws drying_soil(const Case& c) {
  MaterialLaws m;
  m.GS = c.material.GS;
  m.compressibility.A = c.material.A1;
  m.compressibility.B = c.material.B1;
  m.compressibility.Z = c.material.Z1;
  m.permeability.C = c.material.C;
  m.permeability.D = c.material.D;
  m.ME = c.layer.ME;
  return m;
}

// A deposit's crust: the faces in it, at its surface and from its tip into
// the top layer's cell below by the crust's laws, that cell and the clay
// below by their own; the crust cracks down to the top layer's lowest cell
// but one and stops there.
TEST_P(CrustJacobian, OfADepositMatchesDifferencesOfTheRates) {
  const auto [base, top, wall_loss] = GetParam();
  Case c = drying_layer(wall_loss);
  c.paths.crust->d = 1.0 / 3.0;
  const SoilLaws water(Material{1.0, -1.0, 1.0, 1.0, 0.0, 2.0, c.material.GW});
  ColumnBoundaries b;
  b.top = top;
  b.evaporation_rate = top == TopKind::Evaporating ? 0.005 : 0.0;
  b.base = base;
  const std::vector<double> dz = {0.03, 0.02, 0.03, 0.025, 0.02, 0.03};
  std::vector<double> y = {0.0, 1.4, 1.5, 4.4, 2.9, 2.6, 2.3, 0.0};
  ColumnModel model(water, b, dz);
  model.set_soils({CellSoil(test::foundation_clay()), CellSoil(drying_soil(c))},
                  {0, 0, 1, 1, 1, 1}, std::vector<double>(6, 0.0), std::vector<double>(6, 0.0));
  model.set_active(6);
  model.set_crust(CrustLaws(c.material, *c.paths.crust), 3);
  EXPECT_EQ(model.crack(y), 3);
  EXPECT_EQ(model.crust_from(), 3);
  EXPECT_TRUE(model.crust_stopped());
  for (std::size_t r = 4; r <= 6; ++r) y[r] *= 0.9;
  EXPECT_GT(model.crack_volume(y), 0.0);

  TridiagonalStorage storage(y.size());
  const Tridiagonal J = storage.view();
  ASSERT_TRUE(model.jacobian(y, J));
  ASSERT_EQ(model.rank_one_coefficient(), 0.0);
  test::expect_jacobian_of_the_rates(model, y, J, dz, 1e-9);
  std::vector<double> rates(y.size());
  ASSERT_TRUE(model.rates(y, rates));
  double sum = rates.front() + rates.back();
  for (std::size_t i = 0; i < dz.size(); ++i) sum += rates[i + 1] * dz[i];
  EXPECT_NEAR(sum, 0.0, 1e-15);
}

// The drying layer on a clay foundation: the crust forms in the top
// material and deepens; the clay never cracks; every step's water balance
// closes with the water evaporated. A thin top layer's crust stops at its
// lowest cell, with a warning.
Case drying_deposit(double top_height) {
  Case c = drying_layer(0.2);
  c.water_unit_weight = c.material.GW;
  c.materials["clay"] = test::foundation_clay();
  c.materials["slurry"] = drying_soil(c);
  c.deposit = {{"clay", 0.5, DepositLayer::Initial::Equilibrium, std::nullopt},
               {"slurry", top_height, DepositLayer::Initial::Placed, std::nullopt}};
  c.material = Material{};
  c.layer = Layer{};
  return c;
}

TEST(AdaptiveCrust, ADepositsCrustFormsInItsTopMaterialAndItsBalanceCloses) {
  const Case c = drying_deposit(1.0);
  const Solution s = solve(c);
  ASSERT_EQ(s.summary.ending, Ending::LastOutputTime) << s.message;
  ASSERT_TRUE(s.summary.crack_time.has_value());
  EXPECT_TRUE(s.warnings.empty());
  const double start = 1.5;  // the layers' heights
  const double settlement = start - (s.summary.final_height - s.summary.crack_volume);
  ASSERT_GT(settlement, 0.1);
  for (const HistoryRow& h : s.history) {
    const double soil_settlement = start - (h.height - h.crack_volume);
    EXPECT_NEAR(h.top_outflow + h.bottom_outflow, soil_settlement, 1e-12 * settlement)
        << "t = " << h.time;
    EXPECT_NEAR(h.evaporated, h.top_outflow, 1e-12);
  }
  const Profile& end = s.outputs.back();
  EXPECT_GT(end.crack_depth, 0.1);
  const std::vector<double>& share = end.faces.area_share;
  const std::vector<double>& gs = end.faces.specific_gravity;
  EXPECT_LT(share.back(), 1.0);
  for (std::size_t f = 0; f < share.size(); ++f) {
    if (gs[f] == 2.70) {
      EXPECT_EQ(share[f], 1.0) << f;  // the clay's faces
    }
  }
}

TEST(AdaptiveCrust, ADepositsCrustStopsAtItsTopLayersBase) {
  Case c = drying_deposit(0.1);
  c.boundaries.evaporation_rate = 0.002;
  c.times.output = {10.0, 20.0, 30.0};  // its surface dries to ME by day 36
  const Solution s = solve(c);
  ASSERT_EQ(s.summary.ending, Ending::LastOutputTime) << s.message;
  ASSERT_EQ(s.warnings.size(), 1u);
  EXPECT_NE(s.warnings.front().find("base of the top layer"), std::string::npos);
  // The faces of the clay hold the whole area, and the crust is every cell
  // above the top layer's lowest: from the top of that cell (the crack's
  // tip) to the surface. (A face has the specific gravity of the cell above
  // it, the top face that of the top cell.)
  const Profile& end = s.outputs.back();
  const Faces& faces = end.faces;
  std::size_t tip = 0;
  for (std::size_t f = 0; f < faces.area_share.size(); ++f) {
    if (faces.specific_gravity[f] == 2.70) {
      EXPECT_EQ(faces.area_share[f], 1.0) << f;
    } else if (tip == 0) {
      tip = f + 1;
    }
  }
  ASSERT_GT(tip, 0u);
  EXPECT_NEAR(end.crack_depth, faces.elevation.back() - faces.elevation[tip], 1e-12);
}

// The layer dries at the rate until its surface cracks: a rate-controlled top
// on an impervious base draws out exactly VT t, which the settlement is. Then
// the crust forms at the surface and deepens at every output; the surface
// evaporates over the soil's share of it only, so less than VT, and the
// cracks open: the height falls by less than the water drawn out, by exactly
// the crack volume, at every step.
TEST(AdaptiveCrust, FormsDeepensAndItsBalanceClosesWithTheEvaporatedWater) {
  const Case c = drying_layer(0.0);
  const double rate = c.boundaries.evaporation_rate;
  const Solution s = solve(c);
  ASSERT_EQ(s.summary.ending, Ending::LastOutputTime) << s.message;
  ASSERT_TRUE(s.summary.crack_time.has_value());
  const double cracked_at = *s.summary.crack_time;
  // The surface's void ratio falls from 5 to 3.5 by the water of the top
  // cells alone: a few days at 5 mm/day.
  EXPECT_GT(cracked_at, 4.0);
  EXPECT_LT(cracked_at, 7.0);

  for (const HistoryRow& h : s.history) {
    SCOPED_TRACE("t = " + std::to_string(h.time));
    const double soil_settlement = c.layer.H0 - (h.height - h.crack_volume);
    EXPECT_NEAR(h.top_outflow, soil_settlement, 1e-12);
    EXPECT_EQ(h.bottom_outflow, 0.0);
    // All the top passes is evaporated: the slurry never expels as much.
    EXPECT_NEAR(h.evaporated, h.top_outflow, 1e-12);
    if (h.time <= cracked_at) {
      EXPECT_NEAR(h.top_outflow, rate * h.time, 1e-12);
      EXPECT_EQ(h.crack_volume, 0.0);
    } else {
      EXPECT_LT(h.top_outflow, rate * h.time);
    }
  }

  double depth = 0.0;
  double cracks = 0.0;
  for (std::size_t k = 1; k < s.outputs.size(); ++k) {
    const Profile& p = s.outputs[k];
    SCOPED_TRACE("t = " + std::to_string(p.time));
    if (p.time < cracked_at) {
      EXPECT_EQ(p.crack_depth, 0.0);
      for (double share : p.faces.area_share) EXPECT_EQ(share, 1.0);
      continue;
    }
    EXPECT_GT(p.crack_depth, depth);
    EXPECT_GT(p.crack_volume, cracks);
    depth = p.crack_depth;
    cracks = p.crack_volume;
    // The crust is the cracked top of the column, each cell thicker than its
    // soil by its cracks: the soil's share of the area falls from 1 below the
    // crust to its least at the surface.
    EXPECT_LT(p.crack_depth, p.height);
    EXPECT_LT(p.crack_volume, p.crack_depth);
    const std::vector<double>& share = p.faces.area_share;
    EXPECT_EQ(share.front(), 1.0);
    EXPECT_LT(share.back(), 1.0);
    for (std::size_t f = 1; f < share.size(); ++f) EXPECT_LE(share[f], share[f - 1]);
  }
  EXPECT_GT(depth, 0.2);  // after 100 days
  EXPECT_NEAR(s.summary.top_outflow, s.summary.evaporated, 1e-12);
}

// With ETA = 1 the crack walls evaporate at the rate over the area the cracks
// bare, as much as the surface has lost to them: the layer loses exactly
// VT t through the whole run, cracked or not, and its crust still deepens.
TEST(AdaptiveCrust, CrackWallsOfUnitLossMakeUpTheSurfaceTheCracksTake) {
  Case c = drying_layer(1.0);
  // Its surface dries to ME = 0.5 before day 100.
  c.times.output = {5.0, 10.0, 20.0, 50.0};
  const Solution s = solve(c);
  ASSERT_EQ(s.summary.ending, Ending::LastOutputTime) << s.message;
  ASSERT_TRUE(s.summary.crack_time.has_value());
  for (const HistoryRow& h : s.history) {
    const double rate_times_time = c.boundaries.evaporation_rate * h.time;
    EXPECT_NEAR(h.top_outflow, rate_times_time, 1e-9 * rate_times_time) << "t = " << h.time;
    EXPECT_NEAR(h.evaporated, h.top_outflow, 1e-12);
    EXPECT_NEAR(h.top_outflow, c.layer.H0 - (h.height - h.crack_volume), 1e-12);
  }
  // It dries faster than the layer without the walls' loss, so its crust is
  // deeper.
  Case plain = drying_layer(0.0);
  plain.times.output = c.times.output;
  const Solution without = solve(plain);
  ASSERT_EQ(without.summary.ending, Ending::LastOutputTime) << without.message;
  EXPECT_GT(s.summary.top_outflow, without.summary.top_outflow);
  EXPECT_GT(s.outputs.back().crack_depth, without.outputs.back().crack_depth);
}

// The crust's front moves from cell to cell and its heights converge at the
// first order: the error of 200 cells is about 4/3 of their difference to 800
// cells, and the error estimate, the difference to 100 cells, meets it
// (measured 1.03 to 1.08 times it from day 10 on).
TEST(AdaptiveCrust, ErrorEstimateMeetsTheFirstOrderErrorOfTheCrust) {
  const Solution s = solve(drying_layer(0.0));
  Case fine = drying_layer(0.0);
  fine.numerics.elements = 800;
  Options plain;
  plain.estimate_error = false;
  const Solution reference = solve(fine, plain);
  ASSERT_EQ(s.summary.ending, Ending::LastOutputTime) << s.message;
  ASSERT_EQ(reference.summary.ending, Ending::LastOutputTime) << reference.message;
  ASSERT_EQ(s.outputs.size(), reference.outputs.size());
  for (std::size_t k = 2; k < s.outputs.size(); ++k) {
    const double error = 4.0 / 3.0 * std::fabs(reference.outputs[k].height - s.outputs[k].height);
    EXPECT_TRUE(s.outputs[k].error_estimated);
    EXPECT_GT(s.outputs[k].height_error, 0.8 * error) << "t = " << s.outputs[k].time;
    EXPECT_LT(s.outputs[k].height_error, 1.3 * error) << "t = " << s.outputs[k].time;
  }
}

// A layer wetter than any crust void ratio under its stress never cracks:
// its run is the run without the crust's laws, step for step.
TEST(AdaptiveCrust, ALayerThatNeverReachesItsCrustIsTheLayerWithoutOne) {
  Case c = drying_layer(0.0);
  c.boundaries.evaporation_rate = 1e-4;
  c.times.output = {5.0, 20.0};
  c.paths.crust->d = 10.0;  // crust void ratios of 1.1 and less
  const Solution crust = solve(c);
  c.paths.desiccation = Desiccation::No;
  c.paths.crust.reset();
  const Solution plain = solve(c);
  ASSERT_EQ(crust.summary.ending, Ending::LastOutputTime) << crust.message;
  EXPECT_FALSE(crust.summary.crack_time.has_value());
  EXPECT_EQ(crust.summary.crack_volume, 0.0);
  ASSERT_EQ(crust.outputs.size(), plain.outputs.size());
  for (std::size_t k = 0; k < crust.outputs.size(); ++k) {
    EXPECT_EQ(crust.outputs[k].height, plain.outputs[k].height);
    EXPECT_EQ(crust.outputs[k].crack_depth, 0.0);
  }
  EXPECT_EQ(crust.summary.steps, plain.summary.steps);
}

// The drying layer given as a deposit of its one material, in one layer
// placed at its E0, forms the same crust as the case of one material: the
// crack's time, the crust's depth, its cracks and the soil's share of the
// area at every face, and the water the top passes.
TEST(AdaptiveCrust, ADepositOfOneMaterialDriesAsTheCaseOfThatMaterial) {
  const Case one = drying_layer(0.2);
  Case deposit = one;
  MaterialLaws m;
  m.GS = one.material.GS;
  m.compressibility.A = one.material.A1;
  m.compressibility.B = one.material.B1;
  m.compressibility.Z = one.material.Z1;
  m.permeability.C = one.material.C;
  m.permeability.D = one.material.D;
  m.ME = one.layer.ME;
  deposit.material = Material{};
  deposit.layer = Layer{};
  deposit.water_unit_weight = one.material.GW;
  deposit.materials["slurry"] = m;
  deposit.deposit = {{"slurry", one.layer.H0, DepositLayer::Initial::Placed, std::nullopt}};
  const Solution a = solve(one);
  const Solution b = solve(deposit);
  ASSERT_EQ(a.summary.ending, Ending::LastOutputTime) << a.message;
  ASSERT_EQ(b.summary.ending, a.summary.ending) << b.message;
  ASSERT_TRUE(a.summary.crack_time && b.summary.crack_time);
  EXPECT_NEAR(*b.summary.crack_time, *a.summary.crack_time, 1e-12);
  ASSERT_EQ(b.outputs.size(), a.outputs.size());
  for (std::size_t k = 0; k < a.outputs.size(); ++k) {
    const Profile& p = a.outputs[k];
    const Profile& q = b.outputs[k];
    SCOPED_TRACE("t = " + std::to_string(p.time));
    EXPECT_NEAR(q.height, p.height, 1e-12);
    EXPECT_NEAR(q.crack_depth, p.crack_depth, 1e-12);
    EXPECT_NEAR(q.crack_volume, p.crack_volume, 1e-12);
    EXPECT_NEAR(q.top_outflow, p.top_outflow, 1e-12);
    ASSERT_EQ(q.faces.area_share.size(), p.faces.area_share.size());
    for (std::size_t f = 0; f < p.faces.area_share.size(); ++f) {
      EXPECT_NEAR(q.faces.area_share[f], p.faces.area_share[f], 1e-12) << f;
    }
  }
  EXPECT_GT(a.outputs.back().crack_depth, 0.1);
}

}  // namespace
}  // namespace slurox::adaptive
