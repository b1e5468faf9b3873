/*
 * wine_check.h - what the Windows callers share: the count of failed checks,
 * CHECK, and the row buffer of zr_result and zr_fetch with a check of the
 * row text it holds.  Included once by each caller.
 */
#ifndef ZORVEL_TESTS_WINE_CHECK_H
#define ZORVEL_TESTS_WINE_CHECK_H

#include <stdio.h>
#include <string.h>

#include "zorvel2.h"

static int failures = 0;

#define CHECK(condition)                                             \
  do {                                                               \
    if (!(condition)) {                                              \
      printf("%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                    \
    }                                                                \
  } while (0)

static char row[ROW_BUFFER_SIZE];
static int row_status, row_length;
static char delimiter[3];
static int delimiter_length;

/* 1 when the row buffer holds a row whose text is expected; otherwise 0,
 * with what it holds on stdout. */
static int row_is(const char* expected) {
  int length = (int)strlen(expected);
  if (row_status == ZR_ROW && row_length == length &&
      memcmp(row, expected, (size_t)length) == 0)
    return 1;
  printf("row (status %d): \"%.*s\", expected \"%s\"\n", row_status,
         row_length > 0 && row_length < ROW_BUFFER_SIZE ? row_length : 0, row,
         expected);
  return 0;
}

#endif /* ZORVEL_TESTS_WINE_CHECK_H */
