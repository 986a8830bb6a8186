// The constitutive functions through the shared library's C interface.
#include "slurox/slurox.h"

#include <gtest/gtest.h>

namespace {

// Takes a velocity through the soil functions and back: the slope from ev_ feeds m_, and v_ must
// turn the gradient m_ returns into the same velocity.
TEST(MaterialExports, ReadEveryArgumentByReference) {
  const double eps = 0.8, E0 = 6.0, A1 = 3.0, B1 = -0.2, GS = 2.65, D = 4.0;
  const double K0 = 1e-6, GW = 9.81, HREF = 10.0;
  const double S = ev_(&eps, &E0, &A1, &B1);
  EXPECT_LT(S, 0.0);
  const double v = 2e-7;
  const double gradient = m_(&v, &eps, &GS, &D, &E0, &K0, &S, &GW, &HREF);
  // The ends differ by gradient over one step, so (upper - lower) / dxi gives the gradient back.
  const double dxi = 0.002, lower = eps, upper = eps + dxi * gradient;
  EXPECT_NEAR(v_(&upper, &lower, &GS, &E0, &S, &dxi, &D, &K0, &eps, &GW, &HREF), v, 1e-15);
  const double zero = 0.0;
  EXPECT_EQ(al_(&zero, &zero, &E0), 1.0);
}

TEST(MaterialExports, StatusesHaveTheirDescriptions) {
  EXPECT_STREQ(slurox_status_text(SLUROX_STATUS_MINIMUM_VOID_RATIO), "minimum void ratio reached");
  EXPECT_STREQ(slurox_status_text(SLUROX_STATUS_REFUSED_INPUT), "input refused");
  // Zero has no description of its own and gets the fallback text.
  EXPECT_STREQ(slurox_status_text(0), "unknown status");
}

}  // namespace
