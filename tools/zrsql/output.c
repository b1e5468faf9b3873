/*
 * output.c - standard output through stdio, each write checked: a full disk
 * or a closed terminal ends the run with its reason instead of going unseen.
 */
#include "output.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

static int failed_errno; /* the reason of the first failed write, or 0 */
static int reported;

static void check(int ok) {
  if (!ok && failed_errno == 0) failed_errno = errno ? errno : EIO;
}

void out_bytes(const char* bytes, size_t length) {
  if (failed_errno || length == 0) return;
  check(fwrite(bytes, 1, length, stdout) == length);
}

void out_char(int c) {
  if (failed_errno) return;
  check(putchar(c) != EOF);
}

void out_text(const char* text) { out_bytes(text, strlen(text)); }

void out_format(const char* format, ...) {
  va_list arguments;
  if (failed_errno) return;
  va_start(arguments, format);
  check(vprintf(format, arguments) >= 0);
  va_end(arguments);
}

int out_failed(void) { return failed_errno != 0; }

int out_flush(void) {
  if (!failed_errno) check(fflush(stdout) == 0);
  if (!failed_errno) return 1;
  /* A reader that has gone (| head) ends the run quietly, as SIGPIPE does
   * where it is not ignored. */
  if (!reported && failed_errno != EPIPE) {
    fprintf(stderr, "zrsql: cannot write the output: %s\n",
            strerror(failed_errno));
  }
  reported = 1;
  return 0;
}
