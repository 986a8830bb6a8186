// The steady state, path by path: hydrostatic against the closed form of a
// weightless soil and against the buoyant weight summed element by element,
// the flux path against its own fixed point, the head path against closed
// forms where the void ratio does not depend on the stress (B1 = 0) and the
// conductivity not on the void ratio (D = 0), the stability test at the base,
// and the two bounds that end a search that would never end.
#include "solver/ssc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "material/real_power.h"
#include "material/soil_constants.h"
#include "output/record_writer.h"
#include "base/run_stop.h"
#include "solver/boundary_conditions.h"
#include "solver/routine_stop.h"

namespace {

namespace mat = slurox::material;
namespace out = slurox::output;
using slurox::solver::RoutineStop;
using slurox::StopKind;
using slurox::solver::BoundaryConditions;
using slurox::kNodeCapacity;
using slurox::solver::ssc;
using slurox::solver::SscColumn;
using slurox::solver::SscScratch;

constexpr double kUntouched = -777.0;

// 1/500 as the steady column has always rounded it: in single precision.
constexpr double kDsi500 = 0.0020000000949949026;

mat::SoilConstants soil_of(double A1, double B1, double Z1, double C, double D, double GS,
                           double GW) {
  mat::SoilConstants s;
  s.A1 = A1;
  s.B1 = B1;
  s.Z1 = Z1;
  s.C = C;
  s.D = D;
  s.GS = GS;
  s.GW = GW;
  s.E0 = A1 * mat::real_power(Z1, B1);
  s.K0 = C * mat::real_power(s.E0, D);
  return s;
}

// A soft tailings-like soil: e = 6 (sigma' + 0.5)^-0.2, k = 1e-8 e^4.
mat::SoilConstants tailings() { return soil_of(6.0, -0.2, 0.5, 1e-8, 4.0, 2.65, 9.81); }

// One call of the routine on a column held here: N nodes evenly spaced over
// HREF above ZBOT at the void ratio E0, the output arrays preset to a value the
// routine never writes, and ERATIO beyond the column distinct from 1 so that
// the tail of ESS shows where it came from.
struct Ssc {
  using Array = std::vector<double>;
  Array ERATIO = Array(kNodeCapacity, 1.0);
  Array DXI = Array(kNodeCapacity, 0.0);
  Array ZNODE = Array(kNodeCapacity, 0.0);
  Array ESS = Array(kNodeCapacity, kUntouched);
  Array ZSS = Array(kNodeCapacity, kUntouched);
  Array SIGEFF = Array(kNodeCapacity, kUntouched);
  SscColumn column;
  mat::SoilConstants soil;
  BoundaryConditions bc;
  std::int32_t desiccation_code = 0;
  double ME = 0.0;
  std::int32_t ISTEADY = 0;
  SscScratch scratch;
  std::ostringstream vd_out;

  Ssc(int N, double ZBOT, double HREF, const mat::SoilConstants& s) : soil(s) {
    column.NNODE = N;
    column.ZBOT = ZBOT;
    column.HREF = HREF;
    for (int i = 1; i <= N; ++i) {
      if (i < N) at(DXI, i) = 1.0 / (N - 1);
      at(ZNODE, i) = N == 1 ? ZBOT : ZBOT + HREF * (i - 1) / (N - 1);
    }
    for (int i = N + 1; i <= kNodeCapacity; ++i) at(ERATIO, i) = 0.5 + 1e-5 * i;
  }

  static double& at(Array& a, int node) { return a[static_cast<std::size_t>(node - 1)]; }
  double& ess(int i) { return at(ESS, i); }
  double& zss(int i) { return at(ZSS, i); }
  double& sig(int i) { return at(SIGEFF, i); }
  int N() const { return column.NNODE; }
  double E0() const { return soil.E0; }

  void run() {
    column.ERATIO = ERATIO;
    column.DXI = DXI;
    column.ZNODE = ZNODE;
    ssc(column, soil, bc, desiccation_code, ME, {ESS, ZSS, SIGEFF}, ISTEADY, scratch, vd_out);
  }

  // Runs and expects a numerical-failure stop that carries this console line
  // alone, with nothing written to "vd.out".
  void run_to_stop(const std::string& line) {
    try {
      run();
      ADD_FAILURE() << "no stop";
    } catch (const RoutineStop& stop) {
      EXPECT_EQ(stop.kind(), StopKind::NumericalFailure);
      EXPECT_EQ(stop.status(), 3);
      EXPECT_EQ(stop.console_records(), " " + line + "\r\n");
    }
    EXPECT_EQ(vd_out.str(), "");
  }

  void expect_tail_reset() {
    for (int i = N() + 1; i <= kNodeCapacity; ++i) {
      if (ess(i) != E0() * at(ERATIO, i) || sig(i) != 0.0) {
        ADD_FAILURE() << "node " << i << " beyond the column: ESS " << ess(i) << " SIGEFF "
                      << sig(i);
        return;
      }
    }
  }

  // Elevations from the steady void ratios, element by element from ZBOT.
  double top_from_void_ratios() {
    const double dl = dsi() * column.HREF;
    double z = column.ZBOT;
    for (int i = 1; i < N(); ++i) z += (1.0 + 0.5 * (ess(i) + ess(i + 1))) * dl / (1.0 + E0());
    return z;
  }
  double dsi() const { return static_cast<double>(1.0f / static_cast<float>(N() - 1)); }
};

double relative(double x) { return 1e-12 * std::fabs(x); }

// ---- hydrostatic path -------------------------------------------------------

TEST(SscHydrostatic, WeightlessSoilKeepsE0AndTheSinglePrecisionHeight) {
  // GS = 1 and LT = 0: no buoyant weight, no surcharge, sigma' = 0 everywhere.
  Ssc s(501, 3.0, 10.0, soil_of(6.0, -0.2, 0.5, 1e-8, 4.0, 1.0, 9.81));
  s.bc.top_code = 3;
  s.bc.bottom_code = 1;
  s.column.H0 = s.column.HMAX = 10.0;
  s.run();
  EXPECT_EQ(s.ISTEADY, 1);
  for (int i = 1; i <= 501; ++i) ASSERT_EQ(s.ess(i), s.E0()) << "node " << i;
  // 500 elements of (1/500 in single precision) x HREF, not HREF itself.
  EXPECT_NEAR(s.zss(501), 3.0 + 1.0000000474974513 * 10.0, 1e-12);
  EXPECT_GT(s.zss(501) - 13.0, 4e-7);
  EXPECT_EQ(s.zss(1), 3.0);
  EXPECT_EQ(s.vd_out.str(), "");
  s.expect_tail_reset();
}

struct HydrostaticCase {
  const char* what;
  std::int32_t top_code;
  std::int32_t bottom_code;
  double VB;
};

// sigma' rises by the buoyant weight of one element per element from LT at the
// top, plus the base value at node 1; e = A1 (sigma' + Z1)^B1 with no floor.
TEST(SscHydrostatic, EveryCaseWithoutFlowFollowsTheBuoyantWeight) {
  const HydrostaticCase cases[] = {
      {"surcharge over an impervious base", 3, 1, 0.0},
      {"surcharge over a pervious base", 3, 3, 2e-6},
      {"head of water at the top", 2, 1, 2e-6},
      {"head of water over a pressure head", 2, 2, 0.0},
      {"top code 4 is not a surcharge of code 3", 4, 1, 2e-6},
      {"top code 0 is not a prescribed flow of code 1", 0, 1, 2e-6},
      {"bottom code 4 is not rewritten here", 3, 4, 2e-6},
  };
  for (const HydrostaticCase& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr int N = 41;
    Ssc s(N, -2.0, 8.0, tailings());
    s.bc.top_code = c.top_code;
    s.bc.bottom_code = c.bottom_code;
    s.bc.VB = c.VB;
    s.bc.LT = 1.5;
    s.bc.WADD = 0.75;
    s.bc.HT = 12.0;
    s.bc.HB = 1.0;
    s.ME = 4.0;  // above some of the steady void ratios: not applied here
    s.column.H0 = s.column.HMAX = 8.0;
    s.run();

    const mat::SoilConstants& m = s.soil;
    const double step = ((m.GS - 1.0) * m.GW / (1.0 + m.E0)) * s.dsi() * 8.0;
    for (int i = 1; i <= N; ++i) {
      const double sigma = 1.5 + (N - i) * step + (i == 1 ? 0.75 : 0.0);
      const double e = m.A1 * std::pow(sigma + m.Z1, m.B1);
      EXPECT_NEAR(s.ess(i), e, relative(e)) << "node " << i;
    }
    EXPECT_LT(s.ess(1), s.ME);
    EXPECT_NEAR(s.zss(N), s.top_from_void_ratios(), relative(8.0));
    EXPECT_EQ(s.ISTEADY, 1);
    EXPECT_EQ(s.bc.HT, 12.0);
    EXPECT_EQ(s.vd_out.str(), "");
    s.expect_tail_reset();
  }
}

// ---- top code 1 and desiccation ---------------------------------------------

TEST(SscPrescribedTopFlow, LeavesTheHeightOfTheRunAndNoSteadyState) {
  Ssc s(21, 0.0, 5.0, tailings());
  s.bc.top_code = 1;
  s.bc.bottom_code = 2;
  s.bc.HB = 50.0;  // an unstable base: not tested without a steady state
  s.bc.HT = 9.0;
  s.ISTEADY = 0;
  s.zss(21) = 7.25;
  s.run();
  EXPECT_EQ(s.ISTEADY, 0);
  EXPECT_EQ(s.zss(21), 7.25);
  EXPECT_EQ(s.vd_out.str(), "");
  EXPECT_EQ(s.bc.HT, 9.0);
  for (int i = 1; i <= kNodeCapacity; ++i) {
    if (s.ess(i) != kUntouched || s.sig(i) != kUntouched || (i != 21 && s.zss(i) != kUntouched)) {
      FAIL() << "node " << i << " was written";
    }
  }
}

// With desiccation the heights at E0 of the current column stand for the
// steady state, whatever path the codes would choose.
TEST(SscDesiccation, KeepsTheHeightsAtE0OfTheCurrentColumn) {
  constexpr int N = 6;
  Ssc s(N, 1.0, 4.0, tailings());
  const double dxi[] = {0.1, 0.3, 0.2, 0.25, 0.15};
  const double eratio[] = {0.8, 0.85, 0.9, 0.95, 0.97, 1.0};
  double z = 1.0;
  for (int i = 1; i <= N; ++i) {
    Ssc::at(s.ERATIO, i) = eratio[i - 1];
    Ssc::at(s.ZNODE, i) = z;
    if (i < N) {
      Ssc::at(s.DXI, i) = dxi[i - 1];
      z += 0.9 * 4.0 * dxi[i - 1];
    }
  }
  s.desiccation_code = 1;
  s.bc.top_code = 3;
  s.bc.bottom_code = 1;
  s.bc.VB = -1e-5;  // the flux path without desiccation
  s.bc.LT = 2.0;
  s.bc.WADD = 0.5;
  s.column.H0 = s.column.HMAX = 4.0;
  s.run();

  const mat::SoilConstants& m = s.soil;
  double height = 1.0;
  double sigma = 2.0;
  for (int i = 1; i <= N; ++i) {
    EXPECT_EQ(s.ess(i), m.E0 * eratio[i - 1]);
    EXPECT_NEAR(s.zss(i), height, 1e-14) << "node " << i;
    if (i < N) height += 4.0 * dxi[i - 1];
  }
  for (int i = N - 1; i >= 1; --i) {
    const double em = m.E0 * (eratio[i] + eratio[i - 1]) / 2.0;
    sigma += 0.9 * 4.0 * dxi[i - 1] * (m.GS - 1.0) * m.GW / (em + 1.0);
  }
  EXPECT_NEAR(s.sig(1), sigma + 0.5, relative(sigma));
  EXPECT_EQ(s.ISTEADY, 1);
  s.expect_tail_reset();
}

// ---- stability at the base --------------------------------------------------

struct StabilityCase {
  const char* what;
  std::int32_t top_code;
  std::int32_t bottom_code;
  double H0;
  double HT;
  double LT;
  double WADD;
  int blanks;  // in the message; 0: no stop
};

// GS = 1 makes the hydrostatic stress of the current column exactly LT + WADD
// at the base, and (H0 + ZBOT - HB) GW = -8 GW exactly, so the tests meet
// equality with 0 exactly.
TEST(SscStability, NonPositiveStressAtTheBaseStopsWithItsMessage) {
  const double GW = 9.81, x = 8.0 * GW;
  const StabilityCase cases[] = {
      {"surcharge: exactly zero", 3, 1, 10.0, 0.0, x, 0.0, 19},
      {"surcharge: the base value counts", 3, 1, 10.0, 0.0, x / 2.0, x / 2.0, 19},
      {"surcharge: just positive", 3, 1, 10.0 + 1e-9, 0.0, x, 0.0, 0},
      {"top code 4, pervious base", 4, 3, 10.0, 0.0, x, 0.0, 19},
      {"surcharge over a pressure head, before the head path", 3, 2, 10.0, 0.0, x, 0.0, 19},
      {"head over a pressure head: exactly zero", 2, 2, 30.0, 12.0, x, 0.0, 20},
      {"head over a pressure head: H0 plays no part", 2, 2, 0.0, 30.0, x, 0.0, 0},
      {"head over an impervious base: no test", 2, 1, 0.0, 0.0, 0.0, 0.0, 0},
  };
  for (const StabilityCase& c : cases) {
    SCOPED_TRACE(c.what);
    Ssc s(11, 2.0, 10.0, soil_of(6.0, -0.2, 0.5, 1e-8, 4.0, 1.0, GW));
    s.bc.top_code = c.top_code;
    s.bc.bottom_code = c.bottom_code;
    s.bc.HB = 20.0;
    s.bc.HT = c.HT;
    s.bc.LT = c.LT;
    s.bc.WADD = c.WADD;
    s.column.H0 = s.column.HMAX = c.H0;
    if (c.blanks == 0) {
      EXPECT_NO_THROW(s.run());
      continue;
    }
    const std::string message =
        "MATERIAL INSTABILITY DUE TO HIGH PRESSURE" + std::string(c.blanks, ' ') + "AT BOTTOM";
    ASSERT_EQ(message.size(), 50u + c.blanks);
    s.run_to_stop(message);
    EXPECT_EQ(s.bc.HT, c.HT);
  }
}

// ---- flux path --------------------------------------------------------------

// Downward flow through a soft soil: the seepage force compresses the lower
// column down to the floor ME.
void downward_flow(Ssc& s) {
  s.bc.top_code = 3;
  s.bc.bottom_code = 1;
  s.bc.VT = -4e-6;
  s.bc.VB = -6e-6;
  s.bc.LT = 0.2;
  s.bc.WADD = 0.3;
  s.ME = 3.5;
  s.column.H0 = s.column.HMAX = 10.0;
  for (int i = 1; i <= s.N(); ++i) Ssc::at(s.ERATIO, i) = 1.0 - 0.2 * (i - 1) / (s.N() - 1);
}

// The result is a fixed point of the sweep: the void ratios are those of the
// last sweep's stress, held at ME where the law would go below it, and one more
// sweep from them gives that stress again.
TEST(SscFlux, ConvergesToTheFixedPointWithTheFloorHolding) {
  constexpr int N = 201;
  Ssc s(N, 0.5, 10.0, tailings());
  downward_flow(s);
  s.run();

  const mat::SoilConstants& m = s.soil;
  const double V = -4e-6 + -6e-6;
  const double dl = s.dsi() * 10.0;
  const double wb = (m.GS - 1.0) * dl * m.GW / (1.0 + m.E0);
  int at_floor = 0;
  for (int i = 1; i < N; ++i) {
    const double law = m.A1 * std::pow(m.Z1 + s.sig(i), m.B1);
    if (law < s.ME) {
      ++at_floor;
      EXPECT_EQ(s.ess(i), s.ME) << "node " << i;
    } else {
      EXPECT_NEAR(s.ess(i), law, relative(law)) << "node " << i;
    }
  }
  EXPECT_GT(at_floor, 10);
  EXPECT_LT(at_floor, N - 10);
  EXPECT_EQ(s.ess(N), m.E0 * Ssc::at(s.ERATIO, N));  // the top node is not swept
  EXPECT_EQ(s.sig(N), 0.2);

  double sigma = 0.2;
  for (int i = N - 1; i >= 1; --i) {
    const double em = 0.5 * (s.ess(i) + s.ess(i + 1));
    const double seepage = (1.0 + em) * dl * m.GW * (-V / (m.C * std::pow(em, m.D))) / (1.0 + m.E0);
    sigma += seepage + wb;
    ASSERT_NEAR(s.sig(i), sigma, 2e-11 * sigma) << "node " << i;
  }
  EXPECT_NEAR(s.zss(N), s.top_from_void_ratios(), relative(10.0));
  EXPECT_EQ(s.zss(1), 0.5);
  EXPECT_EQ(s.ISTEADY, 1);
  EXPECT_EQ(s.vd_out.str(), "");
  s.expect_tail_reset();
}

// One element whose sweeps alternate for ever: from E0 = 10 the stress of the
// next sweep puts the void ratio below ME = 1, and from ME the seepage force of
// upward flow nearly cancels the surcharge, so the void ratio comes back up.
TEST(SscFlux, SweepsThatNeverAgreeStopAtTheBound) {
  Ssc s(2, 0.0, 1.0, soil_of(1.0, -1.0, 0.1, 1.0, 4.0, 1.0, 10.0));
  s.bc.top_code = 3;
  s.bc.bottom_code = 1;
  s.bc.VB = 1500.0;
  s.bc.LT = 10.0;
  s.ME = 1.0;
  s.column.H0 = s.column.HMAX = 1.0;
  s.run_to_stop("STEADY STATE NOT FOUND AFTER " + std::to_string(slurox::solver::kSscMaxSweeps) +
                " SWEEPS");
  ASSERT_EQ(slurox::solver::kSscMaxSweeps % 2, 0);
  // An even number of sweeps ends on the sweep from ME: em = (10 + 1)/2, and
  // e = 1/(0.1 + sigma') with sigma' = LT less the seepage force.
  const double em = 5.5;
  const double sigma = 10.0 - (em + 1.0) * 10.0 * (1500.0 / std::pow(em, 4.0)) / 11.0;
  EXPECT_NEAR(s.sig(1), sigma, 1e-12);
  EXPECT_NEAR(s.ess(1), 1.0 / (0.1 + sigma), 1e-12);
}

// ---- head path --------------------------------------------------------------

// B1 = 0 holds every void ratio at A1 = E0 whatever the stress and D = 0 holds
// k at C = K0, so the column keeps the height H = 500 dl and a sweep at the
// velocity V loses the head V H / C: the velocity that balances the head
// available H - HB is (H - HB) C / H.
struct HeadCase {
  const char* what;
  bool balanced_at_the_start;  // HB set so that the first sweep loses the head available
  double HB;
  double HMAX;
  double H0;
  double WADD;
  // the velocity of the last sweep, over C, from H, HB and the start velocity
  double (*last_velocity)(double H, double HB);
  const char* records;
};

constexpr double kStart = 0.10000000149011612;  // 0.1 in single precision
constexpr double kRestart = 0.009999999776482582;  // 0.01 in single precision

TEST(SscHead, ClosedFormsOfAStressFreeColumn) {
  const HeadCase cases[] = {
      // Sweep 1 at 0.1 K0 loses 10 of the 80 available; the velocity scaled by
      // 80/10 balances the second sweep: V = 0.8 C, head lost 80.0000047.
      {"balanced by the second sweep", false, 20.0, 100.0, 100.0, 3.0,
       [](double H, double HB) { return (H - HB) / H; },
       "STEADY STATE VELOCITY =   0.800000E-07\r\n"
       "STEADY STATE HEAD LOSS =  80.000005\r\n"},
      // HB = HT: the start velocity is +0.1 K0 and loses exactly the head
      // available, 0.1 (1 + 2^-24 ...) H = 10.0000006.
      {"HB = HT, balanced by the first sweep", true, 0.0, 0.0, 100.0, 0.0,
       [](double, double) { return kStart; },
       "STEADY STATE VELOCITY =   0.100000E-07\r\n"
       "STEADY STATE HEAD LOSS =  10.000001\r\n"},
      // HB above the column: the balancing velocity -0.5 C pulls the top
      // element into tension, so every sweep after the first restarts at a
      // hundredth of it, loses less head than the (negative) head available,
      // and counts; the sixth counted sweep ends the search.
      {"restarts and the sixth counted sweep", false, 150.0, 100.0, 200.0, 0.0,
       [](double H, double HB) { return kRestart * ((H - HB) / H); },
       "STEADY STATE VELOCITY =  -0.500000E-09\r\n"
       "STEADY STATE HEAD LOSS =  -0.500000\r\n"},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr int N = 501;
    const double C = 1e-7, GW = 10.0, HREF = 100.0;
    Ssc s(N, 0.0, HREF, soil_of(5.0, 0.0, 1.0, C, 0.0, 2.65, GW));
    const double dl = kDsi500 * HREF;
    const double H = 500 * dl;
    double HB = c.HB;
    double HMAX = c.HMAX;
    if (c.balanced_at_the_start) {
      // Head available at the start (heights at E0 of the column) equal to the
      // head lost at the start velocity; HMAX = 2 HB makes HT = HB.
      double top = 0.0;
      for (int i = 1; i < N; ++i) top += HREF * Ssc::at(s.DXI, i);
      HB = top - kStart * H;
      HMAX = 2.0 * HB;
    }
    s.bc.top_code = 3;
    s.bc.bottom_code = 2;
    s.bc.HB = HB;
    s.bc.HT = -1.0;
    s.bc.WADD = c.WADD;
    s.column.H0 = c.H0;
    s.column.HMAX = HMAX;
    s.run();

    EXPECT_EQ(s.bc.HT, 0.0 + HMAX - HB);
    EXPECT_EQ(s.vd_out.str(), c.records);
    for (int i = 1; i <= N; ++i) ASSERT_EQ(s.ess(i), 5.0) << "node " << i;
    EXPECT_NEAR(s.zss(N), H, relative(H));
    EXPECT_EQ(s.zss(1), 0.0);
    // The stress of the last sweep: per element the seepage force at that
    // velocity and the buoyant weight, plus the base value at node 1.
    const double wb = 1.65 * dl * GW / 6.0;
    const double per_element = dl * GW * c.last_velocity(H, HB) + wb;
    EXPECT_NEAR(s.sig(1), 500 * per_element + c.WADD, relative(500 * per_element));
    EXPECT_NEAR(s.sig(251), 250 * per_element, relative(250 * per_element));
    EXPECT_EQ(s.sig(N), 0.0);
    s.expect_tail_reset();
  }
}

// GW = 0: no buoyant weight and no seepage force, so every sweep leaves the
// stress at LT (LT + WADD at the base) and the void ratios that follow from it;
// the velocity that loses the head available through them is found two sweeps
// after the column has taken that profile.
TEST(SscHead, WeightlessWaterLeavesTheSurchargeAndTheBalanceOfItsProfile) {
  constexpr int N = 101;
  mat::SoilConstants m = tailings();
  m.GW = 0.0;
  Ssc s(N, 1.0, 10.0, m);
  s.bc.top_code = 3;
  s.bc.bottom_code = 2;
  s.bc.HB = 3.0;
  s.bc.LT = 2.0;
  s.bc.WADD = 1.5;
  s.column.H0 = s.column.HMAX = 10.0;
  s.run();

  const double top = m.A1 * std::pow(m.Z1 + 2.0, m.B1);
  EXPECT_NEAR(s.ess(1), m.A1 * std::pow(m.Z1 + 3.5, m.B1), 1e-14);
  for (int i = 2; i <= N; ++i) ASSERT_NEAR(s.ess(i), top, 1e-14) << "node " << i;
  const double dl = s.dsi() * 10.0;
  double height = 1.0;
  double loss_per_v = 0.0;  // head lost per unit velocity
  for (int i = 1; i < N; ++i) {
    const double em = 0.5 * ((i == 1 ? s.ess(1) : top) + top);
    height += (1.0 + em) * dl / (1.0 + m.E0);
    loss_per_v += dl * (1.0 + em) / (m.C * std::pow(em, m.D)) / (1.0 + m.E0);
  }
  EXPECT_NEAR(s.zss(N), height, relative(height));
  const double HAV = height - 3.0;
  std::ostringstream records;
  out::write_record(records, "('STEADY STATE VELOCITY = ',G14.6)", {HAV / loss_per_v});
  out::write_record(records, "('STEADY STATE HEAD LOSS = ',F10.6)", {HAV});
  EXPECT_EQ(s.vd_out.str(), records.str());
  EXPECT_EQ(s.sig(1), 3.5);
  EXPECT_EQ(s.sig(2), 2.0);
  EXPECT_EQ(s.sig(N), 2.0);
  s.expect_tail_reset();
}

// LT below -Z1 makes the top void ratio not a number once the profile is
// updated, and with it the head available and the velocity: the end test does
// not hold for not-a-number, so the search ends there, after the first sweep
// (HB = HT: 0.1 K0 through a column at E0 loses 0.1 H = 1.0000000).
TEST(SscHead, NotANumberHeadAvailableEndsTheSearch) {
  Ssc s(11, 0.0, 10.0, tailings());
  s.bc.top_code = 3;
  s.bc.bottom_code = 2;
  s.bc.HB = 5.0;
  s.bc.LT = -0.6;
  s.column.H0 = s.column.HMAX = 10.0;
  s.run();
  EXPECT_TRUE(std::isnan(s.ess(11)));
  EXPECT_TRUE(std::isnan(s.zss(11)));
  std::ostringstream velocity;
  out::write_record(velocity, "('STEADY STATE VELOCITY = ',G14.6)",
                    {std::numeric_limits<double>::quiet_NaN()});
  EXPECT_EQ(s.vd_out.str(), velocity.str() + "STEADY STATE HEAD LOSS =   1.000000\r\n");
}

// A soft soil under a pressure head at the base: the velocity and the column
// chase each other and the head lost overshoots the head available on and off;
// the search ends at the sixth sweep that counts, not at a balance. What is
// left is one coherent sweep: the stresses of one velocity, the head that
// velocity loses through the void ratios the sweep saw, and the records of
// both.
void soft_soil_under_head(Ssc& s) {
  s.bc.top_code = 3;
  s.bc.bottom_code = 2;
  s.bc.HB = 5.0;
  s.column.H0 = s.column.HMAX = 10.0;
}

TEST(SscHead, EndsAtTheSixthCountedSweepWithOneCoherentSweep) {
  constexpr int N = 501;
  Ssc s(N, 0.0, 10.0, tailings());
  soft_soil_under_head(s);
  s.run();

  const mat::SoilConstants& m = s.soil;
  const double dl = kDsi500 * 10.0;
  const double wb = (m.GS - 1.0) * dl * m.GW / (1.0 + m.E0);
  // Stress per unit velocity and head lost per unit velocity, element by element.
  std::vector<double> stress_per_v(N), loss_per_v(N);
  double total_stress_per_v = 0.0, total_loss_per_v = 0.0;
  for (int i = 1; i < N; ++i) {
    const double em = 0.5 * (s.ess(i) + s.ess(i + 1));
    const double k = m.C * std::pow(em, m.D);
    stress_per_v[i] = dl * (1.0 + em) * m.GW / k / (1.0 + m.E0);
    loss_per_v[i] = kDsi500 * 10.0 * (1.0 + em) / k / (1.0 + m.E0);
    total_stress_per_v += stress_per_v[i];
    total_loss_per_v += loss_per_v[i];
  }
  const double V = (s.sig(1) - 500 * wb) / total_stress_per_v;
  ASSERT_GT(V, 0.0);
  for (int i = 1; i < N; ++i) {
    ASSERT_GT(s.sig(i), 0.0) << "node " << i;
    ASSERT_NEAR(s.sig(i) - s.sig(i + 1), V * stress_per_v[i] + wb, 1e-9 * s.sig(1)) << i;
  }
  const double HLOSS = V * total_loss_per_v;
  EXPECT_GT(HLOSS, s.zss(N) - 5.0 + 1e-3);  // the last sweep lost more than was available

  std::ostringstream records;
  out::write_record(records, "('STEADY STATE VELOCITY = ',G14.6)", {V});
  out::write_record(records, "('STEADY STATE HEAD LOSS = ',F10.6)", {HLOSS});
  EXPECT_EQ(s.vd_out.str(), records.str());
  EXPECT_EQ(s.bc.HT, 5.0);
  EXPECT_NEAR(s.zss(N), s.top_from_void_ratios(), relative(10.0));
  s.expect_tail_reset();
}

struct RestartBoundCase {
  const char* what;
  double GS;
};

// In a soil no heavier than water without surcharge, flow upwards through the
// column (HT < HB) leaves the top element without a positive stress at any
// velocity: the hundredths run down to zero and the search would never end.
TEST(SscHead, RestartsWithoutAPositiveStressStopAtTheBound) {
  const RestartBoundCase cases[] = {{"as heavy as water", 1.0}, {"lighter than water", 0.9}};
  for (const RestartBoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    Ssc s(501, 0.0, 10.0, soil_of(6.0, -0.2, 0.5, 1e-8, 4.0, c.GS, 9.81));
    s.bc.top_code = 3;
    s.bc.bottom_code = 2;
    s.bc.HB = 6.0;
    s.column.H0 = s.column.HMAX = 10.0;
    s.run_to_stop("STEADY STATE NOT FOUND AFTER " +
                  std::to_string(slurox::solver::kSscMaxVelocityRestarts) +
                  " VELOCITY RESTARTS");
    EXPECT_EQ(s.bc.HT, 4.0);
  }
}

// ---- extents and threads ----------------------------------------------------

TEST(SscColumnOfOneNode, HasNoElementsToSweep) {
  Ssc s(1, 4.0, 10.0, tailings());
  s.bc.top_code = 3;
  s.bc.bottom_code = 1;
  s.bc.LT = 2.0;
  s.bc.WADD = 1.0;
  s.column.H0 = 10.0;
  s.run();
  EXPECT_EQ(s.zss(1), 4.0);
  EXPECT_NEAR(s.ess(1), 6.0 * std::pow(3.0 + 0.5, -0.2), 1e-14);
  s.expect_tail_reset();
}

TEST(SscExtents, RefusesAColumnThatDoesNotFitItsArrays) {
  for (int N : {0, kNodeCapacity + 1}) {
    Ssc s(2, 0.0, 1.0, tailings());
    s.bc.top_code = 3;
    s.column.NNODE = N;
    EXPECT_THROW(s.run(), std::invalid_argument) << "N " << N;
  }
  Ssc s(2, 0.0, 1.0, tailings());
  s.bc.top_code = 3;
  s.ESS.resize(1);  // fewer entries than the column's two nodes
  EXPECT_THROW(s.run(), std::invalid_argument);
}

// The routine keeps nothing of its own: two columns solved at once on two
// threads give what each gives alone.
TEST(SscThreads, TwoColumnsAtOnceGiveWhatEachGivesAlone) {
  auto flux = [] {
    auto s = std::make_unique<Ssc>(201, 0.5, 10.0, tailings());
    downward_flow(*s);
    return s;
  };
  auto head = [] {
    auto s = std::make_unique<Ssc>(501, 0.0, 10.0, tailings());
    soft_soil_under_head(*s);
    return s;
  };
  auto alone_flux = flux(), alone_head = head();
  alone_flux->run();
  alone_head->run();
  auto together_flux = flux(), together_head = head();
  std::thread a([&] { together_flux->run(); });
  std::thread b([&] { together_head->run(); });
  a.join();
  b.join();
  EXPECT_EQ(together_flux->ESS, alone_flux->ESS);
  EXPECT_EQ(together_flux->ZSS, alone_flux->ZSS);
  EXPECT_EQ(together_head->ESS, alone_head->ESS);
  EXPECT_EQ(together_head->vd_out.str(), alone_head->vd_out.str());
}

}  // namespace
