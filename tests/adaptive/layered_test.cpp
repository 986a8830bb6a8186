// The adaptive scheme on a deposit of several soils: the fluxes of the
// column model against their definition and its Jacobian against its rates,
// the steady state against the quadrature of each layer's law, a table
// sampled from a power law against that law, and a foundation under a
// placed slurry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "adaptive/column_model.h"
#include "adaptive/jacobian_check.h"
#include "adaptive/deposit_plan.h"
#include "adaptive/layered_steady_state.h"
#include "adaptive/scheme.h"
#include "adaptive/tridiagonal.h"
#include "common/soils.h"
#include "material/deposit_start.h"

namespace slurox::adaptive {
namespace {

MaterialLaws power_soil(double GS, double A, double B, double Z, double C, double D) {
  MaterialLaws m;
  m.GS = GS;
  m.compressibility.A = A;
  m.compressibility.B = B;
  m.compressibility.Z = Z;
  m.permeability.C = C;
  m.permeability.D = D;
  return m;
}

MaterialLaws tailings() { return power_soil(2.65, 5.0, -0.2, 0.1, 1.0e-5, 4.0); }

// A clay foundation in equilibrium under a marine soil in equilibrium under
// a surcharge, on an impervious base.
Case two_layers(std::int32_t elements) {
  Case c;
  c.water_unit_weight = 9.81;
  c.materials["clay"] = test::foundation_clay();
  c.materials["marine"] = test::marine_soil(2.78);
  c.deposit = {{"clay", 4.0, DepositLayer::Initial::Equilibrium, std::nullopt},
               {"marine", 3.0, DepositLayer::Initial::Equilibrium, std::nullopt}};
  c.boundaries.top = TopBoundary::Surcharge;
  c.boundaries.surcharge = 40.0;
  c.boundaries.bottom = BottomBoundary::Impervious;
  c.times.max_step = 50.0;
  c.times.output = {1.0, 10.0, 100.0};
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = elements;
  return c;
}

ColumnBoundaries drained_top(double surcharge, BaseKind base) {
  ColumnBoundaries b;
  b.top = TopKind::Drained;
  b.surcharge = surcharge;
  b.base = base;
  return b;
}

// Three cells of clay below three of the marine soil, away from rest.
struct SmallColumn {
  std::vector<double> dz{0.3, 0.3, 0.3, 0.25, 0.25, 0.25};
  std::vector<CellSoil> soils{CellSoil(test::foundation_clay()), CellSoil(test::marine_soil(2.78))};
  std::vector<std::int32_t> soil_of{0, 0, 0, 1, 1, 1};
  std::vector<double> largest{0.0, 0.0, 0.0, 60.0, 60.0, 60.0};
  std::vector<double> y{0.0, 1.95, 1.98, 2.01, 2.30, 2.35, 2.42, 0.0};

  ColumnModel model(BaseKind base) const {
    ColumnModel m(SoilLaws(Material{1.0, -1.0, 1.0, 1.0, 0.0, 2.0, 9.81}), drained_top(20.0, base),
                  dz);
    m.set_active(6);
    m.set_soils(soils, soil_of, largest, std::vector<double>(6, 0.0));
    return m;
  }
};

// The flux through the interface, recomputed from the two cells' laws as
// two half cells in series, is what the cells below it lose on an
// impervious base: the flux is continuous through the interface.
TEST(LayeredColumn, InterfaceFluxIsTheSeriesOfTheHalfCells) {
  const SmallColumn column;
  ColumnModel model = column.model(BaseKind::Flux);
  std::vector<double> rates(column.y.size());
  ASSERT_TRUE(model.rates(column.y, rates));
  double lost_below = 0.0;
  for (std::size_t i = 0; i < 3; ++i) lost_below -= rates[i + 1] * column.dz[i];
  const CellSoil& a = column.soils[0];
  const CellSoil& b = column.soils[1];
  const double ea = column.y[3], eb = column.y[4];
  const double ma = a.conductivity(ea) / (1.0 + ea), mb = b.conductivity(eb) / (1.0 + eb);
  const double sa = a.stress(ea, 0.0), sb = b.stress(eb, 60.0);
  const double half_a = 0.15, half_b = 0.125;
  const double q = ((2.70 - 1.0) * half_a + (2.78 - 1.0) * half_b + (sb - sa) / 9.81) /
                   (half_a / ma + half_b / mb);
  EXPECT_NEAR(lost_below, q, 1e-12 * std::fabs(q));
  // And the water of the cells above changes by what comes in less what
  // leaves through the top.
  double gained_above = 0.0;
  for (std::size_t i = 3; i < 6; ++i) gained_above += rates[i + 1] * column.dz[i];
  EXPECT_NEAR(gained_above, q - rates[7], 1e-12 * std::fabs(q));
}

TEST(LayeredColumn, JacobianIsTheDerivativeOfTheRates) {
  for (BaseKind base : {BaseKind::Flux, BaseKind::Pervious, BaseKind::PressureHead}) {
    const SmallColumn column;
    ColumnModel model = column.model(base);
    const std::vector<double>& dz = column.dz;
    TridiagonalStorage storage(column.y.size());
    const Tridiagonal J = storage.view();
    ASSERT_TRUE(model.jacobian(column.y, J));
    // A pressure-head base adds the rank-one part of the column's height.
    const double beta = model.rank_one_coefficient();
    EXPECT_EQ(beta != 0.0, base == BaseKind::PressureHead);
    test::expect_jacobian_of_the_rates(model, column.y, J, dz, 1e-9);
  }
}

// The steady state of the cells converges to each layer's height at rest,
// the quadrature of its law, as the midpoint rule does: the error falls by
// about four when the cells halve, and is within a millionth on a fine grid.
TEST(LayeredColumn, SteadyStateIsTheQuadratureOfEachLayer) {
  const Case c = two_layers(100);
  const auto starts = material::deposit_start(c);
  const auto rest = material::deposit_at_rest(c, starts, 40.0);
  const double expected = rest[0].height + rest[1].height;
  double previous_error = 0.0;
  for (std::int32_t elements : {250, 500, 4000}) {
    std::string reason;
    const auto plan = plan_deposit(c, elements, reason);
    ASSERT_TRUE(plan) << reason;
    NoSteadyState why;
    const auto steady = layered_steady_state(
        *plan, drained_top(40.0, BaseKind::Flux), 9.81, why);
    ASSERT_TRUE(steady) << why.reason;
    const double error = std::fabs(steady->height - expected) / expected;
    if (elements == 500) {
      EXPECT_LT(error, 0.35 * previous_error);
    }
    if (elements == 4000) {
      EXPECT_LT(error, 1e-6);
    }
    previous_error = error;
  }
  // The start is already at rest under the same load: the plan keeps each
  // layer's height.
  std::string reason;
  const auto plan = plan_deposit(c, 500, reason);
  EXPECT_NEAR(plan->starting_height, 7.0, 1e-9);
}

// The run of a deposit that starts at rest stays there; one loaded past its
// start settles to its steady state, the water it expels leaving through the
// top, and the log layer's largest stress follows its loading.
TEST(LayeredColumn, LoadedDepositSettlesToItsSteadyState) {
  Case c = two_layers(200);
  c.times.output = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};
  Options options;
  options.estimate_error = false;
  const Solution at_rest = solve(c, options);
  ASSERT_TRUE(at_rest.succeeded()) << at_rest.message;
  EXPECT_NEAR(at_rest.summary.final_height, 7.0, 1e-6);

  // The deposit placed at rest under 40 and loaded with 100 more: its start
  // as a deposit in equilibrium under 140, less the difference. Here the
  // weightless marine soil makes the start a placed layer at e(40).
  Case loaded = two_layers(200);
  loaded.materials["marine"].GS = 1.0;
  loaded.deposit[1] = {"marine", 3.0, DepositLayer::Initial::Placed, 2.70};
  loaded.boundaries.surcharge = 140.0;
  loaded.times.output = c.times.output;
  const Solution run = solve(loaded, options);
  ASSERT_TRUE(run.succeeded()) << run.message;
  ASSERT_TRUE(run.steady_state);
  EXPECT_LT(run.summary.final_height, 7.0);
  EXPECT_NEAR(run.summary.final_height, run.steady_state->height,
              1e-4 * (7.0 - run.steady_state->height));
  // Settlement and water expelled agree, and the impervious base passed none.
  const double start = run.outputs.front().height;
  EXPECT_NEAR(start - run.summary.final_height, run.summary.top_outflow, 1e-9 * start);
  EXPECT_EQ(run.summary.bottom_outflow, 0.0);
}

// A 10 m layer of the e-log laws, drained at both faces, at rest under 40
// and loaded to 440: of weightless solids (GS = 1) it starts at one void
// ratio, e = 2.70 on the virgin line or 0.1 log10(p/40) above the virgin
// line at p when overconsolidated at p, and ends at 2.70 - log10(11) all
// through, whence its settlement 10 (e_start - e_end)/(1 + e_start).
TEST(LayeredColumn, LogLayerSettlesToItsClosedForm) {
  const double p = 200.52773;
  const double e_end = 2.70 - std::log10(11.0);
  for (const bool overconsolidated : {false, true}) {
    MaterialLaws soil = test::marine_soil(2.78);
    soil.GS = 1.0;
    double e_start = 2.70;
    if (overconsolidated) {
      soil.preconsolidation = p;
      e_start = 2.70 - std::log10(p / 40.0) + 0.1 * std::log10(p / 40.0);
    }
    Case c;
    c.water_unit_weight = 9.81;
    c.materials["marine"] = soil;
    c.deposit = {{"marine", 10.0, DepositLayer::Initial::Placed, e_start}};
    c.boundaries.top = TopBoundary::Surcharge;
    c.boundaries.surcharge = 440.0;
    c.boundaries.bottom = BottomBoundary::Pervious;
    c.times.max_step = 365.0;
    c.times.output = {365.0, 3650.0, 36500.0, 365000.0};
    c.numerics.scheme = Scheme::Adaptive;
    c.numerics.elements = 100;
    Options options;
    options.estimate_error = false;
    const Solution s = solve(c, options);
    ASSERT_TRUE(s.succeeded()) << s.message;
    EXPECT_EQ(s.summary.ending, Ending::SteadyState);
    const double expected = 10.0 * (e_start - e_end) / (1.0 + e_start);
    const double settled = 10.0 - s.summary.final_height;
    EXPECT_NEAR(settled, expected, 1e-3 * expected) << (overconsolidated ? "OC" : "NC");
  }
}

// The deposit on an underdrain that holds the water at the base: the water
// drains down out of it, the stresses rise by the pore pressure taken away,
// and the balance closes.
TEST(LayeredColumn, DepositOnAnUnderdrainDrainsDown) {
  Case c = two_layers(100);
  c.boundaries.bottom = BottomBoundary::PressureHead;
  c.boundaries.bottom_head = 2.0;
  c.times.output = {10.0, 100.0, 1000.0, 10000.0};
  Options options;
  options.estimate_error = false;
  const Solution s = solve(c, options);
  ASSERT_TRUE(s.succeeded()) << s.message;
  EXPECT_FALSE(s.steady_state);
  EXPECT_GT(s.summary.bottom_outflow, 0.0);
  EXPECT_LT(s.summary.final_height, 7.0);
  EXPECT_NEAR(7.0 - s.summary.final_height, s.summary.top_outflow + s.summary.bottom_outflow,
              1e-9 * 7.0);
  // Below hydrostatic at the base: the head holds the water lower.
  EXPECT_LT(s.history.back().base_excess_pore_pressure, 0.0);
}

// A table sampled from a power law, e at stresses evenly spaced in log10 s
// and k at void ratios evenly spaced: the run gives the power law's heights
// within the error of the interpolation, which shrinks as the table is
// refined (by about four when its spacing halves).
TEST(LayeredColumn, TableSampledFromAPowerLawGivesItsRun) {
  const MaterialLaws power = tailings();
  const auto run_of = [](const MaterialLaws& soil) {
    Case c;
    c.water_unit_weight = 9.81;
    c.materials["soil"] = soil;
    c.deposit = {{"soil", 5.0, DepositLayer::Initial::Placed, 6.0}};
    c.boundaries.top = TopBoundary::Surcharge;
    c.boundaries.surcharge = 1.0;
    c.boundaries.bottom = BottomBoundary::Pervious;
    c.times.max_step = 10.0;
    c.times.output = {30.0, 300.0};
    c.numerics.scheme = Scheme::Adaptive;
    c.numerics.elements = 100;
    Options options;
    options.estimate_error = false;
    options.steady_state_end = false;
    return solve(c, options);
  };
  const auto table_of = [&power](std::size_t points) {
    MaterialLaws t = power;
    t.compressibility.law = CompressibilityLaw::Kind::Table;
    t.permeability.law = PermeabilityLaw::Kind::Table;
    const material::PowerCompressibility e(5.0, -0.2, 0.1);
    const material::PowerPermeability k(1.0e-5, 4.0);
    for (std::size_t i = 0; i < points; ++i) {
      const double s = 0.1 * std::pow(10.0, 4.0 * static_cast<double>(i) / (points - 1));
      t.compressibility.stress.push_back(s);
      t.compressibility.void_ratio.push_back(e.void_ratio(s));
    }
    for (std::size_t i = 0; i < points; ++i) {
      const double v = 1.0 + 6.0 * static_cast<double>(i) / (points - 1);
      t.permeability.void_ratio.push_back(v);
      t.permeability.conductivity.push_back(k.conductivity(v));
    }
    return t;
  };
  const Solution expected = run_of(power);
  ASSERT_TRUE(expected.succeeded()) << expected.message;
  std::vector<double> errors;
  for (std::size_t points : {9, 17, 33}) {
    const Solution table = run_of(table_of(points));
    ASSERT_TRUE(table.succeeded()) << table.message;
    ASSERT_EQ(table.outputs.size(), expected.outputs.size());
    double worst = 0.0;
    for (std::size_t k = 1; k < table.outputs.size(); ++k) {
      const double settlement = 5.0 - expected.outputs[k].height;
      worst = std::max(worst, std::fabs(table.outputs[k].height - expected.outputs[k].height) /
                                  settlement);
    }
    errors.push_back(worst);
  }
  EXPECT_LT(errors[2], 0.01);
  EXPECT_LT(errors[1], 0.4 * errors[0]);
  EXPECT_LT(errors[2], 0.4 * errors[1]);
}

// A slurry placed at once on a foundation in equilibrium: its weight is
// carried at first by the water (the excess pore pressure at the base rises
// to about the slurry's buoyant weight), the foundation settles as it
// drains, and the excess dissipates.
TEST(LayeredColumn, FoundationUnderAPlacedSlurry) {
  Case c;
  c.water_unit_weight = 9.81;
  c.materials["clay"] = test::foundation_clay();
  c.materials["tailings"] = tailings();
  c.deposit = {{"clay", 4.0, DepositLayer::Initial::Equilibrium, std::nullopt},
               {"tailings", 5.0, DepositLayer::Initial::Placed, 6.5}};
  c.boundaries.top = TopBoundary::Surcharge;
  c.boundaries.bottom = BottomBoundary::Impervious;
  c.times.max_step = 100.0;
  c.times.output = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = 200;
  Options options;
  options.estimate_error = false;
  const Solution s = solve(c, options);
  ASSERT_TRUE(s.succeeded()) << s.message;
  ASSERT_GE(s.history.size(), 3u);
  // The slurry's buoyant weight, less the stress it carries at 6.5.
  const double slurry_weight = 1.65 * 9.81 * 5.0 / 7.5 - (std::pow(6.5 / 5.0, -5.0) - 0.1);
  EXPECT_GT(s.history.front().base_excess_pore_pressure, 0.9 * slurry_weight);
  EXPECT_LT(s.history.back().base_excess_pore_pressure, 0.01 * slurry_weight);
  // The foundation's height: its cells are the first of the column.
  const auto foundation_height = [](const Profile& p, std::size_t cells) {
    double h = 0.0;
    for (std::size_t i = 0; i < cells; ++i) h += (1.0 + p.void_ratio[i]) * p.solids[i];
    return h;
  };
  std::string reason;
  const auto plan = plan_deposit(c, 200, reason);
  std::size_t clay_cells = 0;
  while (plan->soil_of[clay_cells] == plan->soil_of[0]) ++clay_cells;
  const double before = foundation_height(s.outputs.front(), clay_cells);
  EXPECT_NEAR(before, 4.0, 1e-9);
  EXPECT_LT(foundation_height(s.outputs.back(), clay_cells), before - 1e-3);
}

// A stage that places its own soil at its own void ratio on a foundation:
// the schedule's height goes in at that void ratio, the water balance
// closes, and the column comes to the steady state of all its cells.
TEST(LayeredColumn, StagePlacesItsMaterialAtItsVoidRatio) {
  Case c;
  c.water_unit_weight = 9.81;
  c.materials["clay"] = test::foundation_clay();
  c.materials["tailings"] = tailings();
  c.deposit = {{"clay", 4.0, DepositLayer::Initial::Equilibrium, std::nullopt}};
  FillingStage stage;
  stage.kind = FillingStage::Kind::Rate;
  stage.begin = 0.0;
  stage.end = 100.0;
  stage.rate = 0.05;
  stage.material = "tailings";
  stage.void_ratio = 7.0;
  c.filling = {stage};
  c.boundaries.top = TopBoundary::Surcharge;
  c.boundaries.bottom = BottomBoundary::Pervious;
  c.times.max_step = 10.0;
  c.times.output = {50.0, 100.0, 1000.0, 100000.0};
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = 200;
  Options options;
  options.estimate_error = false;
  const Solution s = solve(c, options);
  ASSERT_TRUE(s.succeeded()) << s.message;
  EXPECT_NEAR(s.summary.placed_height, 5.0, 1e-12);
  // The solids placed are those of 5 m at e = 7.
  std::string reason;
  const auto plan = plan_deposit(c, 200, reason);
  ASSERT_TRUE(plan) << reason;
  ASSERT_EQ(plan->placements.size(), 1u);
  EXPECT_EQ(plan->placements[0].void_ratio, 7.0);
  double stage_solids = 0.0;
  for (std::size_t i = plan->thickness.size() - plan->placements[0].cells; i < plan->thickness.size();
       ++i) {
    stage_solids += plan->thickness[i];
  }
  EXPECT_NEAR(stage_solids, 5.0 / 8.0, 1e-12);
  for (const HistoryRow& row : s.history) {
    const double balance = 4.0 + row.placed_height - row.height - row.top_outflow - row.bottom_outflow;
    ASSERT_NEAR(balance, 0.0, 1e-9) << "at t = " << row.time;
  }
  ASSERT_TRUE(s.steady_state);
  EXPECT_EQ(s.summary.ending, Ending::SteadyState);
  EXPECT_NEAR(s.summary.final_height, s.steady_state->height, 1e-4);
}

}  // namespace
}  // namespace slurox::adaptive
