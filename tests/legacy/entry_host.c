/*
 * A host of the shared library, as a front end calls it: it reads the values
 * of the entry's arguments from a text file, moves into a folder and calls
 * SLUROX once there. The console is this process's standard output (and its
 * standard input, for a run that asks its console); nothing else is written
 * to either. A run that stops ends this process with the stop's status.
 *
 *   entry_host VALUES FOLDER
 *
 * VALUES holds the inputs of the 26 arguments in calling order, separated by
 * blanks or line ends; the arrays are given by their counts:
 *
 *   A1 B1 Z1 C D GS GW H0 top bottom ME start MAXDT
 *   ND  elevation(1..ND)  void-ratio(1..ND)
 *   desiccation staged  NO  time(1..NO)  continue
 *
 * A '#' starts a comment that runs to the end of its line, so that a stored
 * case can say what it is for and name its values.
 */
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "slurox/slurox.h"

#define COLUMNS 52
static double ZNODE[SLUROX_NODE_CAPACITY], ERATIO[SLUROX_NODE_CAPACITY], OPT[50];
static double RNODE[SLUROX_RESULT_ROWS * COLUMNS], RELEV[SLUROX_RESULT_ROWS * COLUMNS];
static double RVOID[SLUROX_RESULT_ROWS * COLUMNS], RHEIGHT[COLUMNS], RTIME[COLUMNS];

static FILE* values;

/* Moves past blanks, line ends and comments to the next value. */
static void skip_to_value(void) {
  int c;
  while ((c = fgetc(values)) != EOF) {
    if (c == '#') {
      while ((c = fgetc(values)) != EOF && c != '\n') {
      }
    } else if (!isspace(c)) {
      ungetc(c, values);
      return;
    }
  }
}

static double real_value(void) {
  double x;
  skip_to_value();
  if (fscanf(values, "%lf", &x) != 1) {
    fprintf(stderr, "entry_host: a real is missing\n");
    exit(100);
  }
  return x;
}

static int32_t integer_value(void) {
  long x;
  skip_to_value();
  if (fscanf(values, "%ld", &x) != 1) {
    fprintf(stderr, "entry_host: an integer is missing\n");
    exit(100);
  }
  return (int32_t)x;
}

static int32_t count_value(int32_t most) {
  const int32_t n = integer_value();
  if (n < 0 || n > most) {
    fprintf(stderr, "entry_host: a count of %ld is out of range\n", (long)n);
    exit(100);
  }
  return n;
}

int main(int argc, char** argv) {
  double A1, B1, Z1, C, D, GS, GW, H0, ME, start, MAXDT;
  int32_t top, bottom, ND, desiccation, staged, NO, continue_code, i;

  if (argc != 3 || (values = fopen(argv[1], "r")) == NULL) {
    fprintf(stderr, "usage: entry_host VALUES FOLDER\n");
    return 100;
  }
  A1 = real_value();
  B1 = real_value();
  Z1 = real_value();
  C = real_value();
  D = real_value();
  GS = real_value();
  GW = real_value();
  H0 = real_value();
  top = integer_value();
  bottom = integer_value();
  ME = real_value();
  start = real_value();
  MAXDT = real_value();
  ND = count_value(SLUROX_NODE_CAPACITY);
  for (i = 0; i < ND; ++i) ZNODE[i] = real_value();
  for (i = 0; i < ND; ++i) ERATIO[i] = real_value();
  desiccation = integer_value();
  staged = integer_value();
  NO = count_value(50);
  for (i = 0; i < NO; ++i) OPT[i] = real_value();
  continue_code = integer_value();
  fclose(values);

  if (chdir(argv[2]) != 0) {
    fprintf(stderr, "entry_host: cannot work in %s\n", argv[2]);
    return 100;
  }
  SLUROX(&A1, &B1, &Z1, &C, &D, &GS, &GW, &H0, &top, &bottom, &ME, &start, &MAXDT, &ND, ZNODE,
         ERATIO, &desiccation, &staged, &NO, OPT, &continue_code, RNODE, RELEV, RVOID, RHEIGHT,
         RTIME);
  return fflush(stdout) == 0 ? 0 : 101;
}
