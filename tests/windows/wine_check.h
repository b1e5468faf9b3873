/*
 * wine_check.h - what the Windows callers share: the count of failed checks,
 * CHECK, the row buffer of zr_result and zr_fetch with a check of the row
 * text it holds, and a capture of standard error.  Included once by each
 * caller.
 */
#ifndef ZORVEL_TESTS_WINE_CHECK_H
#define ZORVEL_TESTS_WINE_CHECK_H

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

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

/* ---- Standard error, caught ---------------------------------------------- */

/* While a capture runs, descriptor 2 (the standard error that the DLL and
 * the caller share through msvcrt) writes to a file named after the
 * process, so that callers run side by side in one folder never meet. */
static char capture_path[64];
static int saved_stderr = -1;

static inline void capture_start(void) {
  int fd;
  snprintf(capture_path, sizeof capture_path, "capture-%lu.stderr",
           (unsigned long)GetCurrentProcessId());
  fflush(stderr);
  saved_stderr = _dup(2);
  fd = _open(capture_path, _O_WRONLY | _O_CREAT | _O_TRUNC, 0600);
  _dup2(fd, 2);
  _close(fd);
}

/* Restores standard error and answers what was written (text mode: line
 * ends read back as "\n"). */
static inline const char* capture_stop(void) {
  static char text[16384];
  size_t length;
  FILE* file;
  fflush(stderr);
  _dup2(saved_stderr, 2);
  _close(saved_stderr);
  text[0] = '\0';
  file = fopen(capture_path, "r");
  if (file) {
    length = fread(text, 1, sizeof text - 1, file);
    text[length] = '\0';
    fclose(file);
  }
  remove(capture_path);
  return text;
}

#endif /* ZORVEL_TESTS_WINE_CHECK_H */
