#include "material/constitutive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace mat = slurox::material;

TEST(ConstitutiveSlope, PowerOfOneAndExponentZero) {
  // eps*E0 = A: the power of 1 is 1, so ev = 1/(B A).
  EXPECT_EQ(mat::ev(2.0, 1.5, 3.0, -0.2), 1.0 / -0.2 / 3.0);
  // B = 1: exponent 0, ev = 1/A whatever eps.
  for (double eps : {0.1, 0.7, 1.0, 5.0}) EXPECT_EQ(mat::ev(eps, 2.0, 4.0, 1.0), 0.25);
}

TEST(ConstitutiveFlux, WeightlessSoilHasNoSelfWeightAndFlatImperviousBoundary) {
  for (double eps : {0.2, 0.5, 1.0}) {
    EXPECT_EQ(mat::f(1.0, eps, 4.0, 3.0), 0.0);
    const double S = mat::ev(eps, 3.0, 2.0, -0.2);
    EXPECT_EQ(mat::m(0.0, eps, 1.0, 4.0, 3.0, 1e-7, S, 10.0, 5.0), 0.0);
  }
}

struct InverseCase {
  double eps;
  double B1;
  double dxi;
  double v;
};

// m inverts v: the gradient m gives across an element makes v return the
// velocity m was asked for.
TEST(ConstitutiveFlux, GradientAndVelocityAreInverse) {
  const double GS = 2.65, D = 4.3, E0 = 6.0, K0 = 2.5e-6, GW = 9.81, HREF = 10.0, A1 = 3.0;
  const InverseCase cases[] = {
      {1.0, -0.2, 0.002, 0.0},      {0.6, -0.2, 0.002, 1.0e-7},
      {0.35, -0.18, 0.05, -3.0e-6}, {0.9, -0.5, 1.0e-4, 2.0e-8},
      {0.2, -0.1, 0.3, 5.0e-7},
  };
  for (const auto& c : cases) {
    const double S = mat::ev(c.eps, E0, A1, c.B1);
    const double gradient = mat::m(c.v, c.eps, GS, D, E0, K0, S, GW, HREF);
    const double lower = c.eps;
    const double upper = lower + c.dxi * gradient;
    const double back = mat::v(upper, lower, GS, E0, S, c.dxi, D, K0, c.eps, GW, HREF);
    EXPECT_NEAR(back, c.v, 1e-9 * K0) << "eps=" << c.eps << " v=" << c.v;
  }
}

TEST(ConstitutiveCrust, GeometryFactor) {
  EXPECT_EQ(mat::al(0.0, 0.0, 5.0), 1.0);
  const double alpha = mat::al(1.0, 1.0, 1.0);  // e = ec = 1
  EXPECT_EQ(alpha, 2.0 / (1.0 / 3.0 + (1.0 + mat::kTwoThirds)));
  EXPECT_LT(alpha, 1.0);  // q is a little above 2/3
  EXPECT_GT(alpha, 0.9999999);
  EXPECT_GT(mat::al(2.0, 0.0, 1.0), 1.0);  // not clamped
}

TEST(ConstitutiveCrust, CrackingFunction) {
  EXPECT_EQ(mat::vc(3.0, 0.0, 0.0, 0.0, 0.0), INFINITY);  // 1/0^0 + 1/0
  EXPECT_EQ(mat::vc(3.0, 4.0, 2.0, 1.0, 0.0), 1.0 + 0.25);
  const double zero_b = mat::vct(2.0, 0.0, 1.5, 3.0);
  EXPECT_EQ(zero_b, 0.0);
  EXPECT_TRUE(std::signbit(zero_b));
  const double zero_c = mat::vct(2.0, 1.0, 0.0, 3.0);
  EXPECT_EQ(zero_c, 0.0);
  EXPECT_TRUE(std::signbit(zero_c));
  EXPECT_EQ(mat::dvct(1.0, 2.0, 3.0, 4.0), -2.0 * 3.0 / (3.0 * 2.0 + 4.0));
}

TEST(ConstitutiveCrust, SameLawsCancelAndZeroShrinkageConstantsHaveNoFiniteValue) {
  for (double ec : {0.3, 1.0, 2.5}) EXPECT_EQ(mat::evc(2.0, -0.2, ec, 2.0, -0.2), 0.0);
  EXPECT_EQ(mat::devc(2.0, -0.2, 1.2, 2.0, -0.2), 0.0);
  EXPECT_FALSE(std::isfinite(mat::ev(0.5, 3.0, 0.0, 0.0)));
  EXPECT_FALSE(std::isfinite(mat::evc(2.0, -0.2, 1.0, 0.0, 0.0)));
  EXPECT_FALSE(std::isfinite(mat::g1(1.0, 0.5, 3.0, 4.0, 1.0, mat::ev(0.5, 3.0, 0.0, 0.0), 10.0, 5.0)));
  const double Sc = mat::evc(2.0, -0.2, 1.0, 0.0, 0.0);
  const double Kc = mat::vct(0.0, 0.0, 0.0, 5.0);
  EXPECT_FALSE(std::isfinite(mat::m1(10.0, 5.0, 1.0, 3.0, 1.0, mat::ev(0.5, 3.0, 0.0, 0.0), 0.0, 0.5,
                                     1e-7, 4.0, 2.6, Sc, Kc)));
}

TEST(ConstitutiveCrust, CrustFluxReducesToSoilFluxWithoutCracking) {
  // alpha = 1 and no cracking correction (Kc = 0): f1 is f, and
  // g1 equals g when the crust void ratio is E0 and the shrinkage slope is S.
  const double eps = 0.7, D = 4.0, E0 = 3.0, GS = 2.7, GW = 10.0, HREF = 2.0;
  EXPECT_EQ(mat::f1(1.0, eps, D, E0, GS, 5.0, 0.0), mat::f(GS, eps, D, E0));
  const double S = mat::ev(eps, E0, 1.7, -0.25);
  EXPECT_NEAR(mat::g1(1.0, eps, E0, D, E0, S, GW, HREF), mat::g(eps, D, E0, GW, HREF, S),
              1e-15 * std::fabs(mat::g(eps, D, E0, GW, HREF, S)));
}

}  // namespace
