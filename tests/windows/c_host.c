/*
 * A host written in C that loads the library at run time as a front end
 * does (LoadLibrary and GetProcAddress on Windows, dlopen and dlsym
 * elsewhere), fills the 26 arguments of SLUROX and checks what comes back:
 *
 *   c_host LIBRARY CASE
 *
 *   typical  a new 10 m slurry (top code 2, bottom code 4, output times 10
 *            and 100), then a second call that continues the process of the
 *            first from the column left in the host's arrays;
 *   stop     a pervious base that falls below the minimum void ratio in the
 *            first step: the process ends inside SLUROX with status 4.
 *
 * The library writes its files in the working directory and its console to
 * standard output; the checks report on standard error. The same source
 * built for Linux and for Windows runs the same cases, so that the files of
 * the two builds can be compared byte for byte. On Windows the host also
 * counts the library's AllocConsole and FreeConsole calls: built as a console
 * program (the host has a console, so allocation fails) it expects no
 * release; built for the GUI subsystem (SLUROX_GUI_HOST) it expects every
 * allocation to succeed and to be released at the end of its run.
 */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/host_checks.h"
#include "slurox/slurox.h"

#if defined(_WIN32)
#include <windows.h>

#include "console_calls.h"
#else
#include <dlfcn.h>
#endif

/* The host's view of the binary interface: 8-byte reals, 4-byte codes. */
_Static_assert(sizeof(double) == 8, "reals are 8-byte doubles");
_Static_assert(sizeof(int32_t) == 4, "codes are 32-bit integers");

/* The routines the host calls, typed by the library's own declarations. */
static struct {
  __typeof__(&SLUROX) SLUROX;
  __typeof__(&ev_) ev;
  __typeof__(&tridag_) tridag;
} lib;


/* Every routine of the interface is found under its own, undecorated name. */
static void* routine(void* library, const char* name) {
  void* address;
#if defined(_WIN32)
  FARPROC found = GetProcAddress((HMODULE)library, name);
  memcpy(&address, &found, sizeof address);
#else
  address = dlsym(library, name);
#endif
  if (address == NULL) {
    fprintf(stderr, "FAILED: %s is not exported\n", name);
    exit(1);
  }
  return address;
}

static void* load(const char* path) {
#if defined(_WIN32)
  void* library = (void*)LoadLibraryA(path);
#else
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
  if (library == NULL) {
    fprintf(stderr, "FAILED: cannot load %s\n", path);
    exit(1);
  }
  {
    void* address = routine(library, "SLUROX");
    memcpy(&lib.SLUROX, &address, sizeof address);
    address = routine(library, "ev_");
    memcpy(&lib.ev, &address, sizeof address);
    address = routine(library, "tridag_");
    memcpy(&lib.tridag, &address, sizeof address);
  }
  return library;
}

/* ---- the files ------------------------------------------------------------ */

static long file_size(const char* name) {
  long size = -1;
  free(read_file(name, &size));
  return size;
}


/* ---- the host's storage and the arguments of a run ----------------------- */

#define COLUMNS 52 /* result columns for NO = 50 */
static double ZNODE[SLUROX_NODE_CAPACITY], ERATIO[SLUROX_NODE_CAPACITY], OPT[50];
static double RNODE[SLUROX_RESULT_ROWS * COLUMNS], RELEV[SLUROX_RESULT_ROWS * COLUMNS];
static double RVOID[SLUROX_RESULT_ROWS * COLUMNS], RHEIGHT[COLUMNS], RTIME[COLUMNS];

/* e = 5 (sigma' + 0.1)^-0.2, k = 1e-5 e^4, solids of 2.65 in water of 9.81. */
struct run_case {
  double A1, B1, Z1, C, D, GS, GW, H0;
  int32_t top, bottom;
  double ME, start, MAXDT;
  int32_t ND, desiccation, staged, NO, continue_code;
};

static struct run_case slurry(void) {
  struct run_case c = {5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, 9.81, 10.0, 2, 4, 0.5, 0.0, 50.0,
                       0,   2,    2,   0,      2};
  return c;
}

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

static void call(struct run_case* c) {
  lib.SLUROX(&c->A1, &c->B1, &c->Z1, &c->C, &c->D, &c->GS, &c->GW, &c->H0, &c->top, &c->bottom,
             &c->ME, &c->start, &c->MAXDT, &c->ND, ZNODE, ERATIO, &c->desiccation, &c->staged,
             &c->NO, OPT, &c->continue_code, RNODE, RELEV, RVOID, RHEIGHT, RTIME);
}

static int opt_cleared_from(int first) {
  int i;
  for (i = first; i < 50; ++i) {
    if (OPT[i] != -1.0) return 0;
  }
  return 1;
}

/* ---- two routines called on their own ------------------------------------ */

/* ev_ = (eps E0 / A)^(1/B - 1) / B / A, worked from the law itself. */
static void check_ev(void) {
  const double slurry_E0 = 5.0 * pow(0.1, -0.2);
  const struct {
    double eps, E0, A, B, expected;
    const char* what;
  } cases[] = {
      {1.0, 3.0, 3.0, -0.5, 1.0 / -0.5 / 3.0, "ev_ where eps E0 = A"},
      /* eps E0 / A = 2 and 1/B - 1 = 3: 2^3 / B / A */
      {0.5, 8.0, 2.0, 0.25, 8.0 / 0.25 / 2.0, "ev_ with an integral exponent"},
      /* at E0 = A1 Z1^B1, (Z1^B1)^(1/B1 - 1) = Z1^(1 - B1) */
      {1.0, slurry_E0, 5.0, -0.2, pow(0.1, 1.2) / -0.2 / 5.0, "ev_ at E0 of the slurry"},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    double eps = cases[i].eps, E0 = cases[i].E0, A = cases[i].A, B = cases[i].B;
    check(close_to(lib.ev(&eps, &E0, &A, &B), cases[i].expected, 1e-13), cases[i].what);
  }
}

/* A system with the known solution x(j) = j, whose rows the solver takes as
 * the codes say: every node with two flux boundaries, or the interior nodes
 * handed over from node 2 with two prescribed ones. */
static void check_tridag(void) {
  static double A[SLUROX_NODE_CAPACITY], B[SLUROX_NODE_CAPACITY], C[SLUROX_NODE_CAPACITY];
  static double R[SLUROX_NODE_CAPACITY], U[SLUROX_NODE_CAPACITY];
  static const struct {
    int32_t N, top, bottom, rows, first;
    const char* what;
  } cases[] = {
      {5, 1, 1, 5, 0, "tridag_ solves every row with two flux boundaries"},
      {7, 3, 3, 5, 1, "tridag_ leaves out both prescribed boundaries"},
      {6, 3, 1, 5, 0, "tridag_ leaves out a prescribed top"},
  };
  size_t k;
  for (k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
    const int n = cases[k].rows, first = cases[k].first;
    int32_t N = cases[k].N, top = cases[k].top, bottom = cases[k].bottom;
    int j, ok = 1;
    fill(A, SLUROX_NODE_CAPACITY, 99.0); /* A(1) and C(n) are never read */
    fill(C, SLUROX_NODE_CAPACITY, 99.0);
    fill(U, SLUROX_NODE_CAPACITY, -7.0);
    for (j = 1; j <= n; ++j) {
      if (j > 1) A[first + j - 1] = -1.0;
      B[first + j - 1] = 4.0;
      if (j < n) C[first + j - 1] = -1.5;
      R[first + j - 1] = 4.0 * j - (j > 1 ? j - 1.0 : 0.0) - (j < n ? 1.5 * (j + 1.0) : 0.0);
    }
    lib.tridag(A + first, B + first, C + first, R + first, U, &N, &top, &bottom);
    for (j = 1; j <= n; ++j) {
      if (!close_to(U[j - 1], j, 1e-14)) ok = 0;
    }
    if (U[n] != -7.0) ok = 0;
    check(ok, cases[k].what);
  }
}

/* ---- the console flag, seen through the library's console calls ---------- */

#if defined(_WIN32)
static void check_console_calls(int runs) {
  const struct console_calls seen = console_calls_so_far();
  check(seen.allocations == runs, "one AllocConsole per call while the flag is 0");
#if defined(SLUROX_GUI_HOST)
  check(seen.allocated == runs, "a host without a console gets one allocated");
  check(seen.releases == runs, "a normal end releases the console it allocated");
#else
  check(seen.allocated == 0, "a host with a console: AllocConsole fails");
  check(seen.releases == 0, "a host with a console keeps it: no FreeConsole");
#endif
}

/* Called on the way out of a stop: the console stays to the end. */
static void report_console_at_stop(void) {
  const struct console_calls seen = console_calls_so_far();
  fprintf(stderr, "console at the stop: %d allocation(s), %d succeeded, %d release(s)\n",
          seen.allocations, seen.allocated, seen.releases);
}
#endif

/* ---- the cases ------------------------------------------------------------ */

static void typical(void) {
  struct run_case c = slurry();
  const double E0 = c.A1 * pow(c.Z1, c.B1);
  double first_top, first_final_height;
  long first_sizes[4];
  static const char* const grown[] = {"input", "vd.out", "ts.out", "tc.out"};
  int32_t pairs;
  int i, r, rows_ok, zero_beyond;
  char* text;

  fill(ZNODE, SLUROX_NODE_CAPACITY, 7.0); /* what a host's storage may hold */
  fill(ERATIO, SLUROX_NODE_CAPACITY, 7.0);
  fill(OPT, 50, 99.0);
  c.NO = 2;
  OPT[0] = 10.0;
  OPT[1] = 100.0;
  clear_results();
  call(&c);

  check(c.top == 3 && c.bottom == 1, "codes 2 and 4 read 3 and 1 after the call");
  check(c.H0 == 10.0 && c.desiccation == 2, "H0 and the desiccation code of a new column stay");
  check(OPT[0] == 10.0 && OPT[1] == 100.0 && opt_cleared_from(2), "OPT beyond NO is -1.0");
  zero_beyond = 1;
  for (i = 501; i < SLUROX_NODE_CAPACITY; ++i) {
    if (ZNODE[i] != 0.0 || ERATIO[i] != 0.0) zero_beyond = 0;
  }
  check(zero_beyond && ZNODE[0] == 0.0, "a 501-node column from 0, nothing beyond it");
  check(RTIME[0] == 0.0 && close_to(RTIME[1], 10.0, 1e-12) && close_to(RTIME[2], 100.0, 1e-12) &&
            RTIME[3] == -7.0,
        "RTIME: the start and both output times");
  check(close_to(RHEIGHT[0], c.H0, 1e-6) && RHEIGHT[1] < RHEIGHT[0] && RHEIGHT[2] < RHEIGHT[1],
        "the top starts at H0 and settles");
  check(RHEIGHT[2] == ZNODE[500], "the last height is the top of the final column");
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
  check(rows_ok, "51 rows a column, labels 51 down to 1, void ratios at most E0");
  check(RELEV[0] == RHEIGHT[0] && RELEV[SLUROX_RESULT_ROWS - 1] == 0.0 &&
            RELEV[2 * SLUROX_RESULT_ROWS] == ZNODE[500],
        "each listing runs from the top down to the base");
  first_top = RHEIGHT[0];
  first_final_height = RHEIGHT[2];
  for (i = 0; i < 4; ++i) first_sizes[i] = file_size(grown[i]);

  /* The second call continues from the final column, given as elevation and
   * void ratio e pairs from the bottom up. */
  for (pairs = 1; pairs < SLUROX_NODE_CAPACITY && ZNODE[pairs] > 0.0; ++pairs) {
  }
  for (i = 0; i < pairs; ++i) ERATIO[i] *= E0;
  c.ND = pairs;
  c.continue_code = 1;
  c.start = 100.0;
  c.NO = 1;
  OPT[0] = 200.0;
  clear_results();
  call(&c);

  check(pairs == 501, "the first call left 501 nodes");
  check(close_to(c.H0, first_top, 1e-9), "H0 becomes the height at E0 of the given column");
  check(RTIME[0] == 100.0 && close_to(RTIME[1], 200.0, 1e-12) && RTIME[2] == -7.0,
        "RTIME of the continued run");
  check(RHEIGHT[0] == first_final_height && RHEIGHT[1] < RHEIGHT[0],
        "the continued column starts at the given top and settles on");
  check(opt_cleared_from(1), "OPT beyond NO is -1.0 after the second call");
  for (i = 0; i < 4; ++i) {
    check(first_sizes[i] > 0 && file_size(grown[i]) > first_sizes[i], "the second call appends");
  }
  text = read_file("input", NULL);
  check(count(text, "\tA1,B1,C,D,Z1\r\n") == 2 && count(text, "\t\tSTOPPING TIME\r\n") == 2,
        "\"input\" holds both runs");
  free(text);
  text = read_file("vd.out", NULL);
  check(count(text, "INITIAL STATE") == 2 && count(text, "TIME = ") == 3 + 2,
        "\"vd.out\" lists every output of both runs");
  free(text);
  check(file_size("heights.out") == 0 && file_size("voids.out") == 0,
        "\"heights.out\" and \"voids.out\" exist and stay empty");
#if defined(_WIN32)
  check_console_calls(2);
#endif
}

/* A pervious base takes at once the void ratio of the whole buoyant weight,
 * 5 (16.19 x 1.12 + 0.1)^-0.2 = 2.80, below ME = 3. */
static void stop(void) {
  struct run_case c = slurry();
  c.bottom = 3;
  c.ME = 3.0;
  c.NO = 1;
  fill(OPT, 50, 10.0);
  clear_results();
#if defined(_WIN32)
  atexit(report_console_at_stop);
#endif
  call(&c);
  check(0, "SLUROX returned from the minimum void ratio");
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[2], "typical") != 0 && strcmp(argv[2], "stop") != 0)) {
    fprintf(stderr, "usage: c_host LIBRARY typical|stop\n");
    return 2;
  }
#if defined(_WIN32)
  if (!watch_console_calls((HMODULE)load(argv[1]))) {
    fprintf(stderr, "FAILED: the library does not import AllocConsole and FreeConsole\n");
    return 1;
  }
#else
  load(argv[1]);
#endif
  check_ev();
  check_tridag();
  if (strcmp(argv[2], "typical") == 0) {
    typical();
  } else {
    stop();
  }
  fflush(stdout);
  fprintf(stderr, "c_host %s: %d checks, %d failed\n", argv[2], checks, failures);
  return failures == 0 ? 0 : 1;
}
