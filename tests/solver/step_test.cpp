#include "solver/step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using slurox::kNodeCapacity;
using slurox::solver::step;
using slurox::solver::StepScratch;

constexpr double kSentinel = -123.25;
constexpr double kThreshold = 9.999999717180685e-10;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A column of N nodes and a stage table. HREF / K0 = 8 and the rates used
// below are 1/8, so a rate stage raises the column by one unit of height at
// E0 per unit of normalised time.
class Step : public testing::Test {
 protected:
  static constexpr std::int32_t N = 501;

  void SetUp() override {
    TBFN.fill(-1.0);
    TEFN.fill(-1.0);
    FRH.fill(-1.0);
    linear_column();
  }

  void call() {
    step(N, ISTAGEFLAG, TBFN, TEFN, ZNODE, DT, ERATIO, FRH, E0, K0, TIME, ZBOT, DXI, ISTAGE,
         HREF, DTLAST, DTMAX, NS, *scratch);
  }
  // The step from start to start + dt.
  void take(double start, double dt) {
    DT = dt;
    TIME = start + dt;
  }
  void stage(std::int32_t k, double begin, double end, double frh) {
    TBFN[static_cast<std::size_t>(k - 1)] = begin;
    TEFN[static_cast<std::size_t>(k - 1)] = end;
    FRH[static_cast<std::size_t>(k - 1)] = frh;
    NS = std::max(NS, k);
  }

  double& z(std::int32_t i) { return ZNODE[static_cast<std::size_t>(i - 1)]; }
  double& e(std::int32_t i) { return ERATIO[static_cast<std::size_t>(i - 1)]; }
  double& dxi(std::int32_t i) { return DXI[static_cast<std::size_t>(i - 1)]; }

  // Solids height and height at E0 of the column.
  double solids() {
    double sum = 0.0;
    for (std::int32_t i = 1; i <= N - 1; ++i) sum += dxi(i) * HREF / (1.0 + E0);
    return sum;
  }
  double height_at_e0() { return solids() * (1.0 + E0); }

  // A void ratio linear in the solids coordinate s, e(s)/E0 = a + b s, on
  // elements of uneven solids. The trapezoid rule is exact for it, so the
  // elevation of solids coordinate s is ZBOT + s + E0 (a s + b s^2 / 2).
  void linear_column() {
    std::fill(ZNODE.begin(), ZNODE.end(), kSentinel);
    std::fill(ERATIO.begin(), ERATIO.end(), kSentinel);
    std::fill(DXI.begin(), DXI.end(), kSentinel);
    double s = 0.0;
    z(1) = ZBOT;
    e(1) = a;
    for (std::int32_t i = 1; i <= N - 1; ++i) {
      dxi(i) = 0.005 * (1.0 + 0.6 * std::sin(0.7 * i));
      const double ws = HREF * dxi(i) / (1.0 + E0);
      s += ws;
      e(i + 1) = a + b * s;
      z(i + 1) = z(i) + ws * (1.0 + E0 * 0.5 * (e(i) + e(i + 1)));
    }
  }
  double linear_elevation(double s) const { return ZBOT + s + E0 * (a * s + b * s * s / 2.0); }

  // A uniform column of normalised void ratio 0.75 whose top lies exactly at 8.
  void uniform_column_to_8() {
    ZBOT = 0.0;
    for (std::int32_t i = 1; i <= N; ++i) {
      z(i) = 8.0 * (i - 1) / (N - 1);
      e(i) = 0.75;
      if (i < N) dxi(i) = 8.0 / (N - 1) * (1.0 + E0) / (1.0 + 0.75 * E0) / HREF;
    }
  }

  // The old column (its solids, top void ratio) before a placement.
  struct Before {
    double solids, height_at_e0, top_eratio;
    std::vector<double> z, e, dxi;
  };
  Before before() {
    return {solids(), height_at_e0(), e(N), ZNODE, ERATIO, DXI};
  }

  // Nothing placed: every entry of the node arrays as it was.
  void expect_untouched(const Before& old) {
    EXPECT_EQ(ZNODE, old.z);
    EXPECT_EQ(ERATIO, old.e);
    EXPECT_EQ(DXI, old.dxi);
  }

  // First node of the old column's top after a placement: the new layer is
  // the run of nodes with ERATIO exactly 1.0 below the top.
  std::int32_t old_top() {
    std::int32_t M = N;
    while (M > 1 && e(M) == 1.0) --M;
    return M;
  }

  // The column after a layer of height S was placed on the old column with
  // M nodes left to it: the old column keeps its solids in M - 1 equal
  // elements and its top void ratio at node M, the layer is N - M equal
  // elements of height S / (N - M) at E0 and void ratio E0, and nothing past
  // N is touched.
  void expect_layer(const Before& old, double S, std::int32_t M) {
    ASSERT_EQ(old_top(), M);
    EXPECT_NEAR(solids(), old.solids + S / (1.0 + E0), 1e-13 * (old.solids + S));
    EXPECT_EQ(z(1), ZBOT);
    EXPECT_NEAR(e(M), old.top_eratio, 1e-15);
    for (std::int32_t i = 1; i <= M - 1; ++i) {
      ASSERT_NEAR(dxi(i), old.height_at_e0 / (M - 1) / HREF, 1e-13 * old.height_at_e0) << i;
    }
    for (std::int32_t i = M; i <= N - 1; ++i) {
      ASSERT_NEAR(dxi(i), S / (N - M) / HREF, 1e-14 * S) << i;
      ASSERT_GT(z(i + 1), z(i)) << i;
    }
    for (std::int32_t i = N + 1; i <= N + 3; ++i) {
      EXPECT_EQ(z(i), old.z[static_cast<std::size_t>(i - 1)]) << i;
      EXPECT_EQ(e(i), old.e[static_cast<std::size_t>(i - 1)]) << i;
    }
    for (std::int32_t i = N; i <= N + 3; ++i) {
      EXPECT_EQ(dxi(i), old.dxi[static_cast<std::size_t>(i - 1)]) << i;
    }
  }

  // On the linear column the re-meshed old nodes lie on the same line and
  // the same elevation curve; the layer's elements have their height at E0,
  // the one on the old top the mean of its void ratio and E0.
  void expect_linear_column_grown(const Before& old, double S, std::int32_t M) {
    expect_layer(old, S, M);
    const double s_top = old.solids;
    for (std::int32_t i = 1; i <= M; ++i) {
      const double s = s_top * (i - 1) / (M - 1);
      ASSERT_NEAR(e(i), a + b * s, 1e-12) << i;
      ASSERT_NEAR(z(i), linear_elevation(s), 1e-12) << i;
    }
    const double layer = S / (N - M);
    const double first = (0.5 * (E0 * old.top_eratio + E0) + 1.0) * layer / (1.0 + E0);
    EXPECT_NEAR(z(M + 1) - z(M), first, 1e-14);
    EXPECT_NEAR(z(N), old.z[N - 1] + first + (N - M - 1) * layer, 1e-12);
  }

  double E0 = 5.5, K0 = 0.5, HREF = 4.0, ZBOT = 1.25, DTMAX = 10.0;
  double a = 0.6, b = -0.02;
  double TIME = 0.0, DT = 0.0, DTLAST = 0.0;
  std::int32_t ISTAGE = 1, ISTAGEFLAG = 0, NS = 0;
  std::array<double, 50> TBFN{}, TEFN{}, FRH{};
  std::vector<double> ZNODE = std::vector<double>(kNodeCapacity);
  std::vector<double> ERATIO = std::vector<double>(kNodeCapacity);
  std::vector<double> DXI = std::vector<double>(kNodeCapacity);
  std::unique_ptr<StepScratch> scratch = std::make_unique<StepScratch>();
};

// A step is kept within a twentieth of the stage and within DTMAX, and keeps
// its start when it is shortened; a duration that is not a number leaves
// DTMAX. A pause on its first step shows the limit alone.
TEST_F(Step, StepIsLimitedToATwentiethOfTheStage) {
  struct Case {
    double begin, end, dtmax, start, dt, expected_dt;
  };
  const Case cases[] = {
      {0.0, 2.0, 10.0, 0.3, 0.5, 0.1},    // a twentieth of the stage
      {0.0, 2.0, 10.0, 0.3, 0.05, 0.05},  // already within it
      {0.0, 2.0, 0.04, 0.3, 0.5, 0.04},   // DTMAX is smaller
      {0.0, kInf, 0.2, 0.3, 0.5, 0.2},    // an endless pause: DTMAX
      {kInf, kInf, 0.2, 0.3, 0.5, 0.2},   // inf - inf: not a number, DTMAX
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << " dtmax " << c.dtmax);
    stage(1, c.begin, c.end, 0.0);
    DTMAX = c.dtmax;
    ISTAGE = 1;
    ISTAGEFLAG = 0;
    take(c.start, c.dt);
    call();
    EXPECT_NEAR(DT, c.expected_dt, 1e-15);
    EXPECT_NEAR(TIME - DT, c.start, 1e-15);
    EXPECT_EQ(ISTAGE, 1);
    EXPECT_EQ(ISTAGEFLAG, 1);
  }
}

// A pause places nothing. Its first step sets the flag, even one that passes
// its end; a later step that passes the end is cut back to end there, and one
// that ends on it keeps its length; either ends the pause.
TEST_F(Step, PauseSetsItsFlagAndEndsAtItsEnd) {
  struct Case {
    std::int32_t flag;
    double start, dt;
    std::int32_t expected_flag, expected_stage;
    double expected_dt;
  };
  const Case cases[] = {
      {0, 0.0, 0.1, 1, 1, 0.1},     // entering the pause
      {0, 3.95, 0.1, 1, 1, 0.1},    // entering it on the step over its end
      {1, 1.0, 0.1, 1, 1, 0.1},     // inside it
      {1, 3.95, 0.1, 0, 2, 0.05},   // over its end: cut back to 4.0
      {1, 3.875, 0.125, 0, 2, 0.125},  // ending exactly on it
  };
  const Before old = before();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << " from " << c.start);
    stage(1, 0.0, 4.0, c.flag == 0 ? 0.0 : -1.0);
    stage(2, 4.0, 6.0, 0.125);
    ISTAGE = 1;
    ISTAGEFLAG = c.flag;
    DTLAST = 0.07;
    take(c.start, c.dt);
    const double time_in = TIME;
    call();
    EXPECT_EQ(ISTAGEFLAG, c.expected_flag);
    EXPECT_EQ(ISTAGE, c.expected_stage);
    EXPECT_NEAR(DT, c.expected_dt, 1e-15);
    EXPECT_NEAR(TIME - DT, c.start, 1e-15);
    if (c.expected_stage == 2) {
      EXPECT_EQ(TIME, 4.0);
    }
    if (c.expected_dt == c.dt) {
      EXPECT_EQ(TIME, time_in);
    }
    EXPECT_EQ(DTLAST, 0.07);
    expect_untouched(old);
  }
}

// Inside a filling stage (and on its first step, even one over its end) the
// rise is the rate times the mean of the step and the previous one: with
// DT = 0.2, DTLAST = 0.1 and FRH HREF / K0 = 1, S = 0.15. The step and the
// previous step are left as they are.
TEST_F(Step, FillingStepPlacesTheRiseOfTheMeanStep) {
  struct Case {
    std::int32_t flag;
    double start;
  };
  const Case cases[] = {{0, 1.0}, {1, 5.0}, {0, 9.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << " from " << c.start);
    linear_column();
    stage(1, 0.0, 10.0, 0.125);
    ISTAGE = 1;
    ISTAGEFLAG = c.flag;
    DTLAST = 0.1;
    take(c.start, 0.2);
    const double time_in = TIME;
    const Before old = before();
    const double S = 0.15;
    // NA = S (N - 1) / (S + top) truncated: 75 / 7.9 or so, 9 elements.
    const auto NA = static_cast<std::int32_t>(S * (N - 1) / (S + old.z[N - 1]));
    ASSERT_EQ(NA, 9);

    call();

    EXPECT_EQ(ISTAGE, 1);
    EXPECT_EQ(ISTAGEFLAG, 1);
    EXPECT_EQ(DT, 0.2);
    EXPECT_EQ(TIME, time_in);
    EXPECT_EQ(DTLAST, 0.1);
    expect_linear_column_grown(old, S, N - NA);
  }
}

// The step that reaches the end of a filling stage ends on it; DTLAST
// becomes that step and the rise is the rate times the step, placed in two
// halves. A stage ending at time 0 has no finite quotient TEFN / TEFN: the
// stage pointer stays and only the first half is placed.
TEST_F(Step, LastStepOfAFillingStageEndsOnTheStageEnd) {
  struct Case {
    double begin, end, start, dt;
    std::int32_t expected_stage;
    double halves;
  };
  const Case cases[] = {
      {0.0, 4.0, 3.9, 0.2, 2, 2.0},     // over the end: cut back to 0.1
      {0.0, 5.0, 4.75, 0.25, 2, 2.0},   // ending exactly on it
      {-2.0, 0.0, -0.05, 0.1, 1, 1.0},  // an end at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.end << " from " << c.start);
    linear_column();
    stage(1, c.begin, c.end, 0.125);
    ISTAGE = 1;
    ISTAGEFLAG = 1;
    DTLAST = 0.15;
    take(c.start, c.dt);
    const Before old = before();

    call();

    EXPECT_EQ(ISTAGE, c.expected_stage);
    EXPECT_EQ(ISTAGEFLAG, 0);
    EXPECT_EQ(TIME, c.end);
    EXPECT_NEAR(DT, c.end - c.start, 1e-15);
    EXPECT_EQ(DTLAST, DT);
    const double S = c.halves * 0.5 * DT;
    const auto NA = static_cast<std::int32_t>(S * (N - 1) / (S + old.z[N - 1]));
    expect_linear_column_grown(old, S, N - std::max(NA, 1));
  }
}

// A stage of zero duration places its whole FRH at once, whatever the time
// and however small, and the next stage is not examined in the same call:
// after a pause or a rate stage only the layer is placed. The step and the
// flag stay as they are.
TEST_F(Step, LayerOfAStageOfZeroDurationIsPlacedAtOnce) {
  struct Case {
    double height, at, start;
    std::int32_t flag;
    double next_frh;  // the stage after the layer, from 3 to 5
  };
  const Case cases[] = {
      {0.5, 2.0, 1.0, 0, 0.0},     // before its time, a pause after it
      {0.5, 2.0, 3.0, 1, 0.125},   // after its time, a rate stage after it
      {1e-12, 2.0, 1.0, 0, -1.0},  // S / top far below the negligible rise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " at " << c.at << " from " << c.start);
    uniform_column_to_8();
    stage(1, c.at, c.at, c.height);
    stage(2, 3.0, 5.0, c.next_frh);
    ISTAGE = 1;
    ISTAGEFLAG = c.flag;
    DTLAST = 0.1;
    take(c.start, 0.3);
    const double time_in = TIME;
    const Before old = before();

    call();

    EXPECT_EQ(ISTAGE, 2);
    EXPECT_EQ(ISTAGEFLAG, c.flag);
    EXPECT_EQ(DT, 0.3);
    EXPECT_EQ(TIME, time_in);
    EXPECT_EQ(DTLAST, 0.1);
    // 0.5 (N - 1) / 8.5 = 29.4 new elements; a tiny layer gets one.
    expect_layer(old, c.height, c.height == 0.5 ? N - 29 : N - 1);
  }

  // The rate stage that followed starts with the next step.
  uniform_column_to_8();
  ISTAGE = 2;
  ISTAGEFLAG = 0;
  stage(2, 3.0, 5.0, 0.125);
  DTLAST = 0.3;
  take(3.3, 0.1);
  const Before old = before();
  call();
  EXPECT_EQ(ISTAGE, 2);
  EXPECT_EQ(ISTAGEFLAG, 1);
  expect_layer(old, 0.2, N - static_cast<std::int32_t>(0.2 * (N - 1) / (0.2 + old.z[N - 1])));
}

// A rise at or below 9.999999717180685e-10 of the top elevation is dropped:
// the column stays, while the flag, the stage and a shortened step stand.
// With DT = DTLAST = 0.5 the rise is 4 FRH, exactly, on a top at exactly 8.
TEST_F(Step, NegligibleRiseLeavesTheColumn) {
  const double just_above = std::nextafter(kThreshold, 1.0);
  struct Case {
    double ratio;  // S / ZNODE(N)
    bool placed;
  };
  for (const Case& c : {Case{kThreshold, false}, Case{kThreshold / 2.0, false},
                        Case{just_above, true}}) {
    SCOPED_TRACE(testing::Message() << c.ratio);
    uniform_column_to_8();
    stage(1, 0.0, 100.0, c.ratio * 2.0);
    ISTAGE = 1;
    ISTAGEFLAG = 0;
    DTLAST = 0.5;
    take(1.0, 0.5);
    const Before old = before();
    call();
    EXPECT_EQ(ISTAGEFLAG, 1);
    if (c.placed) {
      expect_layer(old, c.ratio * 8.0, N - 1);
    } else {
      expect_untouched(old);
    }
  }

  // The end of a stage whose last rise is negligible: the stage still ends.
  const Before old = before();
  stage(1, 0.0, 100.0, kThreshold);
  ISTAGEFLAG = 1;
  DTLAST = 0.5;
  take(99.75, 0.5);
  call();
  EXPECT_EQ(TIME, 100.0);
  EXPECT_EQ(DT, 0.25);
  EXPECT_EQ(DTLAST, 0.25);
  EXPECT_EQ(ISTAGE, 2);
  EXPECT_EQ(ISTAGEFLAG, 0);
  expect_untouched(old);
}

// The number of new elements is the layer's share of the grown height in
// elements of the mean size, at least one; the old column keeps at least 50
// nodes. On the column with its top at 8 (hand-worked counts):
//   S = 1e-6: 1e-6 * 500 / 8.000001 = 6.25e-5 -> 0 -> one element, M = 500
//   S = 0.5:  250 / 8.5 = 29.4 -> 29, M = 472
//   S = 100:  50000 / 108 = 462.96 -> 462, M = 39 -> 50
TEST_F(Step, NewElementCountAndTheOldColumnsLeastNodeCount) {
  struct Case {
    double S;
    std::int32_t M;
  };
  for (const Case& c : {Case{1e-6, 500}, Case{0.5, 472}, Case{100.0, 50}}) {
    SCOPED_TRACE(c.S);
    uniform_column_to_8();
    stage(1, 1.0, 1.0, c.S);
    ISTAGE = 1;
    take(0.0, 0.1);
    const Before old = before();
    call();
    expect_layer(old, c.S, c.M);
  }
}

// A thick layer coarsens the uneven old column onto 50 nodes: each new node
// spans about ten old elements, and the interpolation still finds the line.
TEST_F(Step, ThickLayerOnTheLinearColumn) {
  stage(1, 1.0, 1.0, 120.0);
  take(0.0, 0.1);
  const Before old = before();
  call();
  expect_linear_column_grown(old, 120.0, 50);
}

// The height at E0 of a new node of the old column is the part within its
// old element plus the heights of the old elements below, summed on their
// own from the lowest up and starting at 0. With these elements a running
// sum from the first part, and the closed form (1 + E0) s, give other last
// digits. HREF = 4 divides exactly, so DXI shows every xi to the last bit.
TEST_F(Step, HeightAtE0SumsTheLowerElementsOnTheirOwn) {
  for (std::int32_t i = 1; i <= N - 1; ++i) dxi(i) = 0.001 * (1.0 + 0.9 * std::sin(2.6 * i * i));
  stage(1, 1.0, 1.0, 500.0);  // 500 * 500 / 508 or so: M = 50
  take(0.0, 0.1);

  const std::int32_t M = 50;
  const double o = 1.0 + E0;
  std::vector<double> ws(N), sold(N + 1, 0.0);
  double W = 0.0;
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    ws[i] = HREF * dxi(i) / o;
    W = W + HREF * dxi(i);
    sold[i + 1] = sold[i] + ws[i];
  }
  std::vector<double> xi(M + 1, 0.0);
  xi[M] = W;
  double snew = 0.0;
  std::int32_t other_order = 0, closed_form = 0;
  for (std::int32_t i = 2; i <= M - 1; ++i) {
    snew = snew + sold[N] / (M - 1);
    std::int32_t j = 2;
    while (sold[j] < snew) ++j;
    const double part = (snew - sold[j - 1]) * o;
    double below = 0.0, running = part;
    for (std::int32_t l = 1; l <= j - 2; ++l) {
      below = below + o * ws[l];
      running = running + o * ws[l];
    }
    xi[i] = part + below;
    other_order += xi[i] != running;
    closed_form += xi[i] != snew * o;
  }
  ASSERT_GT(other_order, 0);
  ASSERT_GT(closed_form, 0);

  call();

  ASSERT_EQ(old_top(), M);
  for (std::int32_t i = 1; i <= M - 1; ++i) EXPECT_EQ(dxi(i), (xi[i + 1] - xi[i]) / HREF) << i;
}

// Stages that have nothing more to give are passed over: once the stage
// pointer has passed NS nothing happens; a pause or rate stage whose end lies
// at or before the start of the step is passed over with every such stage
// after it (the flag back to 0, the pointer at most NS + 1), with the step,
// the time and the column left as they are. This is also the repeat of a
// step that had ended the last stage, re-entered with the flag set.
TEST_F(Step, StagesThatHaveEndedArePassedOver) {
  struct Case {
    const char* what;
    std::int32_t stages, stage_in, flag_in;
    double start;
    std::int32_t expected_stage, expected_flag;
  };
  // Stage 1: rate 0..1; 2: pause 1..2; 3: rate 1.5..1.8; 4: pause 2..9;
  // 5: rate 9..10. Entries after NS hold -1.0, as the run control leaves them.
  const Case cases[] = {
      {"past NS", 5, 6, 1, 12.0, 6, 1},
      {"no stage at all", 0, 1, 0, 0.0, 1, 0},
      {"repeat of the step that ended the last stage", 5, 5, 1, 10.0, 6, 0},
      {"a rate stage reached after its end", 5, 3, 0, 2.0, 4, 0},
      {"a pause reached on its end", 5, 2, 0, 2.0, 4, 0},
      {"a pause ended, its flag set", 5, 2, 1, 2.5, 4, 0},
      {"the entries after the last stage", 50, 6, 0, 12.0, 51, 0},
      {"every entry ended before the run", 50, 1, 0, 0.0, 51, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBFN.fill(-1.0);
    TEFN.fill(-1.0);
    FRH.fill(-1.0);
    NS = 0;
    if (c.stages >= 5) {
      stage(1, 0.0, 1.0, 0.125);
      stage(2, 1.0, 2.0, 0.0);
      stage(3, 1.5, 1.8, 0.125);
      stage(4, 2.0, 9.0, 0.0);
      stage(5, 9.0, 10.0, 0.125);
    }
    if (c.stage_in == 1 && c.stages == 50) {
      TBFN.fill(-1.0);
      TEFN.fill(-1.0);
      FRH.fill(-1.0);
    }
    NS = c.stages;
    ISTAGE = c.stage_in;
    ISTAGEFLAG = c.flag_in;
    DTLAST = 0.2;
    take(c.start, 0.35);
    const double time_in = TIME;
    const Before old = before();

    call();

    EXPECT_EQ(ISTAGE, c.expected_stage);
    EXPECT_EQ(ISTAGEFLAG, c.expected_flag);
    EXPECT_EQ(DT, 0.35);
    EXPECT_EQ(TIME, time_in);
    EXPECT_EQ(DTLAST, 0.2);
    expect_untouched(old);
  }
}

// A whole stage table stepped through as the time loop does, with a fixed
// step of 0.05: a rate stage 0..1, a pause 1..2 and a layer of 0.2 at 2.5.
// The rate stage places its rate times its duration (one unit of height at
// E0, within the one negligible rise a rounded last step may drop), the
// layer its height; the time never goes back, the step stays positive, the
// stage pointer ends at NS + 1, and after the table nothing changes.
TEST_F(Step, StageTableRunToItsEnd) {
  stage(1, 0.0, 1.0, 0.125);
  stage(2, 1.0, 2.0, 0.0);
  stage(3, 2.5, 2.5, 0.2);
  const double start_height = height_at_e0();
  double end = 0.0;
  DTLAST = 0.05;
  std::int32_t pause_ended = 0, layer_step = 0;
  for (std::int32_t n = 1; n <= 100; ++n) {
    SCOPED_TRACE(n);
    const double before_call = height_at_e0();
    const std::int32_t stage_in = ISTAGE;
    take(end, 0.05);
    call();
    ASSERT_GT(DT, 0.0);
    ASSERT_GE(TIME, end);
    ASSERT_NEAR(TIME - DT, end, 1e-15);
    ASSERT_LE(ISTAGE, NS + 1);
    ASSERT_GE(ISTAGE, stage_in);
    if (stage_in == 1 && ISTAGE == 2) {
      EXPECT_EQ(TIME, 1.0);
    }
    if (stage_in == 2 && ISTAGE == 3) {
      EXPECT_EQ(TIME, 2.0);
      pause_ended = n;
    }
    if (stage_in == 3) layer_step = n;
    if (stage_in > 3) {
      ASSERT_EQ(DT, 0.05);
      ASSERT_EQ(height_at_e0(), before_call);
    }
    end = TIME;
    DTLAST = DT;
  }
  EXPECT_EQ(ISTAGE, 4);
  // Twenty steps to each stage end, and one more where the sum of the steps
  // falls short of it by rounding; the layer comes with the next step.
  EXPECT_GE(pause_ended, 40);
  EXPECT_LE(pause_ended, 42);
  EXPECT_EQ(layer_step, pause_ended + 1);
  EXPECT_NEAR(end, 2.0 + 0.05 * (100 - pause_ended), 1e-12);
  EXPECT_NEAR(height_at_e0(), start_height + 1.0 + 0.2, 1e-8);
}

// Counts outside the routine's range are programming errors: a column the
// layer could not share with 50 old nodes, a stage table over 50 entries, a
// stage pointer outside 1..NS + 1.
TEST_F(Step, CountsOutsideTheirRangeAreRefused) {
  const auto run = [&](std::int32_t nnode, std::int32_t ns, std::int32_t istage) {
    ISTAGE = istage;
    step(nnode, ISTAGEFLAG, TBFN, TEFN, ZNODE, DT, ERATIO, FRH, E0, K0, TIME, ZBOT, DXI, ISTAGE,
         HREF, DTLAST, DTMAX, ns, *scratch);
  };
  EXPECT_THROW(run(50, 1, 1), std::invalid_argument);
  EXPECT_THROW(run(kNodeCapacity + 1, 1, 1), std::invalid_argument);
  EXPECT_THROW(run(N, 51, 1), std::invalid_argument);
  EXPECT_THROW(run(N, -1, 1), std::invalid_argument);
  EXPECT_THROW(run(N, 3, 0), std::invalid_argument);
  EXPECT_THROW(run(N, 3, 5), std::invalid_argument);
  EXPECT_NO_THROW(run(51, 3, 4));
  EXPECT_NO_THROW(run(kNodeCapacity, 50, 51));
}

}  // namespace
