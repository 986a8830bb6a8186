/*
 * What the C hosts of the tests share: counted checks reported on standard
 * error, a relative comparison of reals, and reading a result file whole.
 * Each host includes it once; `failures` and `checks` are its tally.
 */
#ifndef SLUROX_TESTS_HOST_CHECKS_H
#define SLUROX_TESTS_HOST_CHECKS_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;
static int checks = 0;

static inline void check(int ok, const char* what) {
  ++checks;
  if (!ok) {
    ++failures;
    fprintf(stderr, "FAILED: %s\n", what);
  }
}

static inline int close_to(double a, double b, double relative) {
  return fabs(a - b) <= relative * fabs(b);
}

/* The whole of a file, NUL-terminated (files of text without NUL bytes), or
 * NULL when it does not exist; its size in *size when size is not NULL. */
static inline char* read_file(const char* name, long* size) {
  FILE* f = fopen(name, "rb");
  char* text;
  long n;
  if (f == NULL) return NULL;
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  text = malloc((size_t)n + 1);
  if (text == NULL || fread(text, 1, (size_t)n, f) != (size_t)n) n = 0;
  if (text != NULL) text[n] = '\0';
  fclose(f);
  if (size != NULL) *size = n;
  return text;
}

/* How often part occurs in text; -1 for a file that was not there. */
static inline int count(const char* text, const char* part) {
  int n = 0;
  const char* at = text;
  if (text == NULL) return -1;
  while ((at = strstr(at, part)) != NULL) {
    ++n;
    at += strlen(part);
  }
  return n;
}

#endif
