/*
 * report.c - zrsql's messages on standard error, and the words for the
 * statuses that the library only numbers.
 */
#include "report.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "output.h"
#include "zorvel2.h"

void report(const struct place* at, const char* format, ...) {
  va_list arguments;
  out_flush();
  fputs("zrsql: ", stderr);
  if (at && at->source) fprintf(stderr, "%s:%ld: ", at->source, at->line);
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
  fputc('\n', stderr);
}

/* The library's text for the last status, or zrsql's own for the statuses
 * that the library only numbers. */
static const char* status_text(void) {
  int number = zr_qern();
  const char* text = zr_qerr();
  if (strncmp(text, "Unknown error number", 20) == 0) {
    if (number == ZR_BAD_PARAMETER) return "the library refused an argument";
    if (number == ZR_BUFFER_TOO_SMALL) {
      return "the row does not fit the 4096-byte row buffer";
    }
  }
  return text;
}

int report_call(const struct place* at, const char* call) {
  int number = zr_qern();
  const char* text = status_text();
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) n--;
  report(at, "%s failed: %.*s (status %d)", call, (int)n, text, number);
  return 0;
}
