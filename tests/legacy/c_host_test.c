/* A host written in C: it links only libslurox.so and its header. */
#include <math.h>
#include <stdio.h>

#include "slurox/slurox.h"

static int failures = 0;
static int checks = 0;

static void check(int ok, const char* what) {
  ++checks;
  if (!ok) {
    ++failures;
    fprintf(stderr, "FAILED: %s\n", what);
  }
}

int main(void) {
  double eps = 1.0, E0 = 3.0, A = 3.0, B = -0.5;
  check(ev_(&eps, &E0, &A, &B) == 1.0 / B / A, "ev_ with eps*E0 = A");

  double GS = 1.0, D = 4.0;
  check(f_(&GS, &eps, &D, &E0) == 0.0, "f_ of a weightless soil");

  printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? 0 : 1;
}
