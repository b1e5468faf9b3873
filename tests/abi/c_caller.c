/*
 * c_caller.c - a C99 program that calls every entry point of zorvel2.h once,
 * first all of them before zr_init, and checks the documented answers.
 */
#include <stdio.h>
#include <string.h>

#include "zorvel2.h"

static int failures = 0;

#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

/* The status register holds the refusal of a bad token. */
static void expect_bad_token(const char* call) {
  if (zr_qern() != ZR_BAD_TOKEN ||
      strcmp(zr_qerr(), "Invalid server token") != 0) {
    fprintf(stderr, "%s before zr_init: status %d \"%s\"\n", call, zr_qern(),
            zr_qerr());
    ++failures;
  }
}

int main(void) {
  char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int row_status = 99, row_length = 0, delimiter_length = 0;
  int token = 0;

  /* Nothing recorded yet. */
  CHECK(zr_qern() == ZR_OK);
  CHECK(strcmp(zr_qerr(), "OK") == 0);
  CHECK(strcmp(zr_version(), "zrl3B3intel_nt") == 0);
  CHECK(zr_qern() == ZR_OK);

  /* The trace switches need no zr_init; an unknown switch changes nothing. */
  zr_traceon(-1);
  zr_traceon(5);
  zr_traceoff();

  /* Every token operation refuses before zr_init. */
  CHECK(zr_connect(1, "DSN=none") == 0);
  expect_bad_token("zr_connect");
  CHECK(zr_send(1, "select 1") == 0);
  expect_bad_token("zr_send");
  CHECK(zr_result(1, row, &row_status, &row_length, delimiter,
                  &delimiter_length) == 0);
  expect_bad_token("zr_result");
  CHECK(row_status == ZR_ROW_TOKEN);
  CHECK(zr_startfetch(1) == 0);
  expect_bad_token("zr_startfetch");
  row_status = 99;
  CHECK(zr_fetch(1, row, &row_status, &row_length, delimiter,
                 &delimiter_length) == 0);
  expect_bad_token("zr_fetch");
  CHECK(row_status == ZR_ROW_TOKEN);
  CHECK(zr_delimiter(1, "|") == 0);
  expect_bad_token("zr_delimiter");
  CHECK(zr_tog_comp(1) == 0);
  expect_bad_token("zr_tog_comp");
  CHECK(zr_tog_trace(1) == 0);
  expect_bad_token("zr_tog_trace");
  CHECK(strcmp(zr_server_vsn(1), " ") == 0);
  expect_bad_token("zr_server_vsn");
  CHECK(zr_close(1) == 0);
  expect_bad_token("zr_close");

  /* zr_exit outside an initialised period does nothing. */
  zr_exit();
  expect_bad_token("zr_exit");

  /* The registers need no zr_init and record no status. */
  zr_set_synonym("ODBC");
  zr_set_hoststring("scott/tiger@db");
  CHECK(ZRSYNM("odbc    ", 8) == -1);
  CHECK(ZRSYNM("Daemon", 6) == -1);
  CHECK(ZRSYNM("ODBCX", 5) == 0);
  CHECK(ZRSYNM("DAEMON", 4) == 0); /* only "DAEM" is taken */
  ZRHSTR("scott/tiger@db  ", 16);
  expect_bad_token("the registers");

  /* A token of the C caller's own, and its release. */
  CHECK(zr_init("node", "", "ZR_IPC", &token) == 1);
  CHECK(zr_qern() == ZR_OK);
  CHECK(token == 1);
  CHECK(zr_close(token) == 1);
  CHECK(zr_qern() == ZR_OK);
  zr_exit();

  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
