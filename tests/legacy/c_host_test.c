/*
 * A host written in C: it links only libslurox.so and its header, fills the
 * 26 arguments of SLUROX as a front end does, and calls it twice in one
 * process in a directory of its own: first a new 10 m slurry, then a run that
 * continues the process of the first from the column the first left in the
 * host's arrays. Both runs write to the same files, the second after the
 * first. The console goes to a file of the directory; the checks report on
 * standard error.
 */
#define _POSIX_C_SOURCE 200809L
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/host_checks.h"
#include "slurox/slurox.h"


/* The host's storage: node arrays of the node capacity, 50 output times and
 * result arrays for NO = 50 (52 columns). */
#define COLUMNS 52
static double ZNODE[SLUROX_NODE_CAPACITY], ERATIO[SLUROX_NODE_CAPACITY], OPT[50];
static double RNODE[SLUROX_RESULT_ROWS * COLUMNS], RELEV[SLUROX_RESULT_ROWS * COLUMNS];
static double RVOID[SLUROX_RESULT_ROWS * COLUMNS], RHEIGHT[COLUMNS], RTIME[COLUMNS];

static void fill(double* a, int n, double value) {
  int i;
  for (i = 0; i < n; ++i) a[i] = value;
}

static void clear_results(void) {
  fill(RNODE, SLUROX_RESULT_ROWS * COLUMNS, -7.0);
  fill(RELEV, SLUROX_RESULT_ROWS * COLUMNS, -7.0);
  fill(RVOID, SLUROX_RESULT_ROWS * COLUMNS, -7.0);
  fill(RHEIGHT, COLUMNS, -7.0);
  fill(RTIME, COLUMNS, -7.0);
}

int main(void) {
  char directory[] = "/tmp/slurox_c_host_XXXXXX";
  /* e = 5 (sigma' + 0.1)^-0.2, k = 1e-5 e^4, solids of 2.65 in water of 9.81. */
  double A1 = 5.0, B1 = -0.2, Z1 = 0.1, C = 1.0e-5, D = 4.0, GS = 2.65, GW = 9.81;
  double H0 = 10.0, ME = 0.5, start = 0.0, MAXDT = 50.0;
  int32_t top = 2, bottom = 4, ND = 0, desiccation = 2, staged = 2, NO = 2, continue_code = 2;
  const double E0 = A1 * pow(Z1, B1);
  double first_top, first_final_height;
  int32_t pairs;
  int i, r, zero_beyond, rows_ok;
  char* text;
  long size;

  check(slurox_version() == SLUROX_VERSION_NUMBER, "the library's version is the header's");

  /* Two of the material functions, called as a host calls them. */
  {
    double eps = 1.0, e0 = 3.0, A = 3.0, B = -0.5, gs = 1.0, d = 4.0;
    check(ev_(&eps, &e0, &A, &B) == 1.0 / B / A, "ev_ with eps*E0 = A");
    check(f_(&gs, &eps, &d, &e0) == 0.0, "f_ of a weightless soil");
  }

  if (mkdtemp(directory) == NULL || chdir(directory) != 0) {
    fprintf(stderr, "no working directory\n");
    return 1;
  }
  if (freopen("console.txt", "w", stdout) == NULL) return 1;

  /* ---- first call: a new column, top code 2, bottom code 4 ---------------- */
  fill(ZNODE, SLUROX_NODE_CAPACITY, 7.0); /* what a host's storage may hold */
  fill(ERATIO, SLUROX_NODE_CAPACITY, 7.0);
  fill(OPT, 50, 99.0);
  OPT[0] = 10.0;
  OPT[1] = 100.0;
  clear_results();
  SLUROX(&A1, &B1, &Z1, &C, &D, &GS, &GW, &H0, &top, &bottom, &ME, &start, &MAXDT, &ND, ZNODE,
         ERATIO, &desiccation, &staged, &NO, OPT, &continue_code, RNODE, RELEV, RVOID, RHEIGHT,
         RTIME);

  check(top == 3, "top code 2 reads 3 after the run");
  check(bottom == 1, "bottom code 4 reads 1 after the run");
  check(H0 == 10.0, "a new column keeps its H0");
  check(OPT[0] == 10.0 && OPT[1] == 100.0, "the output times stay");
  for (i = 2; i < 50; ++i) {
    if (OPT[i] != -1.0) break;
  }
  check(i == 50, "OPT beyond NO is -1.0");

  /* The column: 501 nodes from 0 up, at most E0, nothing beyond. */
  zero_beyond = 1;
  for (i = 501; i < SLUROX_NODE_CAPACITY; ++i) {
    if (ZNODE[i] != 0.0 || ERATIO[i] != 0.0) zero_beyond = 0;
  }
  check(zero_beyond, "ZNODE and ERATIO are 0.0 beyond the column");
  check(ZNODE[0] == 0.0, "the column starts at 0");
  for (i = 1; i < 501; ++i) {
    if (!(ZNODE[i] > ZNODE[i - 1]) || !(ERATIO[i] > 0.0 && ERATIO[i] <= 1.0)) break;
  }
  check(i == 501, "elevations increase and void ratios lie in (0, E0]");

  /* Three columns of results: the start, 10 and the end at 100. */
  check(RTIME[0] == 0.0, "RTIME(1) is the starting time");
  check(close_to(RTIME[1], 10.0, 1e-12) && close_to(RTIME[2], 100.0, 1e-12), "RTIME at the output times");
  check(RTIME[3] == -7.0 && RHEIGHT[3] == -7.0, "nothing beyond the last column");
  check(RHEIGHT[0] == 10.000000474974513, "RHEIGHT(1) is the top of the new column");
  check(RHEIGHT[1] < RHEIGHT[0] && RHEIGHT[2] < RHEIGHT[1], "the top settles");
  check(RHEIGHT[2] == ZNODE[500], "RHEIGHT of the end is the top of the final column");
  rows_ok = 1;
  for (r = 1; r <= SLUROX_RESULT_ROWS; ++r) {
    int column;
    for (column = 1; column <= 3; ++column) {
      const int at = (column - 1) * SLUROX_RESULT_ROWS + r - 1;
      if (RNODE[at] != 52.0 - r || !(RVOID[at] > 0.0 && RVOID[at] <= E0 * (1.0 + 1e-12))) {
        rows_ok = 0;
      }
    }
    if (!close_to(RVOID[r - 1], E0, 1e-14)) rows_ok = 0;
  }
  check(rows_ok, "labels 51 down to 1 in every column, void ratios at most E0, E0 at the start");
  check(RELEV[0] == RHEIGHT[0] && RELEV[SLUROX_RESULT_ROWS - 1] == 0.0,
        "the listing runs from the top node down to the base");
  check(RELEV[2 * SLUROX_RESULT_ROWS] == ZNODE[500], "the last listing starts at the final top");
  first_top = RHEIGHT[0];
  first_final_height = RHEIGHT[2];

  /* ---- second call: continue from the final column ----------------------- */
  /* The host passes the column back as pairs of elevation and void ratio e
   * (not normalised), from the bottom up: the nodes up to the first zero
   * elevation above the base. */
  for (pairs = 1; pairs < SLUROX_NODE_CAPACITY && ZNODE[pairs] > 0.0; ++pairs) {
  }
  for (i = 0; i < pairs; ++i) ERATIO[i] *= E0;
  ND = pairs;
  continue_code = 1;
  start = 100.0;
  NO = 1;
  OPT[0] = 200.0;
  H0 = 10.0; /* the host's own figure: the run replaces it */
  clear_results();
  SLUROX(&A1, &B1, &Z1, &C, &D, &GS, &GW, &H0, &top, &bottom, &ME, &start, &MAXDT, &ND, ZNODE,
         ERATIO, &desiccation, &staged, &NO, OPT, &continue_code, RNODE, RELEV, RVOID, RHEIGHT,
         RTIME);

  check(pairs == 501, "the first run left 501 nodes");
  /* The solids are those of the first column, so its height at E0 is too. */
  check(close_to(H0, first_top, 1e-9), "H0 becomes the height at E0 of the given column");
  check(RTIME[0] == 100.0 && close_to(RTIME[1], 200.0, 1e-12) && RTIME[2] == -7.0,
        "RTIME of the continued run");
  check(RHEIGHT[0] == first_final_height, "the continued column keeps the given top");
  check(RHEIGHT[1] < RHEIGHT[0], "the continued column settles on");
  for (i = 1; i < 50; ++i) {
    if (OPT[i] != -1.0) break;
  }
  check(i == 50, "OPT beyond NO is -1.0 after the second call");

  /* ---- the files, with the second run's records after the first's --------- */
  text = read_file("input", &size);
  check(count(text, "\tA1,B1,C,D,Z1\r\n") == 2, "\"input\" holds two echo blocks");
  check(count(text, "\t\tFINAL HEIGHT OF SOIL\r\n") == 2, "two final heights");
  check(count(text, "\t\tSTOPPING TIME\r\n") == 2, "two stopping times");
  check(count(text, "   NUMBER OF NODAL VOID RATIO-ELEVATION\r\n") == 1,
        "the second run is echoed as a continued run");
  check(text != NULL && strstr(text, " 4\t        BOTTOM BOUNDARY CONDITION\r\n") != NULL &&
            strstr(text, " 1\t        BOTTOM BOUNDARY CONDITION\r\n") != NULL,
        "the echo shows bottom code 4 as passed, and 1 on the second call");
  check(text != NULL && strstr(text, "\t\tSTOPPING TIME\r\n") <
                            strstr(text, "   NUMBER OF NODAL VOID RATIO-ELEVATION\r\n"),
        "the second block follows the first");
  check(text != NULL && size >= 17 && strcmp(text + size - 17, "\t\tSTOPPING TIME\r\n") == 0,
        "\"input\" ends with the second stopping time");
  free(text);

  text = read_file("ts.out", NULL);
  check(count(text, "-TIME-    -HEIGHT-") == 2, "\"ts.out\" holds two headings");
  check(count(text, "THE TOTAL HEIGHT OF SOIL SOLID IS") == 2, "and two summaries");
  check(count(text, "\r\n") == 2 * 3 + 3 + 2 + 2, "and a row per output");
  free(text);
  text = read_file("vd.out", NULL);
  check(count(text, "INITIAL STATE") == 2, "\"vd.out\" holds two initial listings");
  check(count(text, "TIME = ") == 3 + 2, "and a listing per output");
  check(count(text, "  0.1000E-19") == 51, "the continued run lists no steady state");
  free(text);
  text = read_file("tc.out", NULL);
  check(count(text, "-DEPTH-") == 2, "\"tc.out\" holds two headings");
  free(text);
  text = read_file("heights.out", &size);
  check(text != NULL && size == 0, "\"heights.out\" exists and is empty");
  free(text);
  text = read_file("voids.out", &size);
  check(text != NULL && size == 0, "\"voids.out\" exists and is empty");
  free(text);
  fflush(stdout);
  text = read_file("console.txt", NULL);
  check(count(text, " E0 = ") == 2, "the console shows both runs");
  free(text);

  fprintf(stderr, "%d passed, %d failed\n", checks - failures, failures);
  if (failures == 0) {
    const char* files[] = {"input",  "vd.out", "heights.out", "voids.out",
                           "ts.out", "tc.out", "console.txt"};
    for (i = 0; i < 7; ++i) remove(files[i]);
    if (chdir("/") == 0) rmdir(directory);
  }
  return failures == 0 ? 0 : 1;
}
