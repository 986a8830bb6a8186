/* The legacy C library through its installed header: ev_, the slope of the
 * compression law, at E0 (eps = 1): 1/(A B) (E0/A)^(1/B - 1). */
#include <math.h>
#include <stdio.h>
#include <slurox/slurox.h>

int main(void) {
  const double eps = 1.0, E0 = 5.0, A = 5.0, B = -0.5;
  const double slope = ev_(&eps, &E0, &A, &B);
  const double expected = pow(E0 / A, 1.0 / B - 1.0) / B / A;
  printf("ev_ = %g, %d nodes at most\n", slope, SLUROX_NODE_CAPACITY);
  return fabs(slope - expected) <= 1e-15 ? 0 : 1;
}
