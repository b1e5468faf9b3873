/*
 * query.c - the shortest whole query through ZORVEL: take a token, connect,
 * send one statement, print the header row and the data rows, and release
 * everything.  Every call is checked; a failure prints the library's text
 * and status number.
 *
 *   query [HOSTSTRING [SQL]]    (default: @demo "select * from books", the
 *                               data source of scripts/demo)
 */
#include <stdio.h>

#include "zorvel2.h"

static int failed(const char* call) {
  fprintf(stderr, "%s failed: %s (status %d)\n", call, zr_qerr(), zr_qern());
  zr_exit();
  return 1;
}

int main(int argc, char** argv) {
  const char* hoststring = argc > 1 ? argv[1] : "@demo";
  const char* sql = argc > 2 ? argv[2] : "select * from books";
  char row[ROW_BUFFER_SIZE]; /* row text is counted, not terminated */
  char delimiter[3];
  int delimiter_length, row_status, row_length, token;

  if (!zr_init("", "", "", &token)) return failed("zr_init");
  if (!zr_connect(token, hoststring)) return failed("zr_connect");
  if (!zr_send(token, sql)) return failed("zr_send");

  /* The header row, or the row count for a statement without rows. */
  if (!zr_result(token, row, &row_status, &row_length, delimiter,
                 &delimiter_length)) {
    return failed("zr_result");
  }
  if (row_status == ZR_ROW) printf("%.*s\n", row_length, row);

  /* The data rows, until row_status is ZR_NO_ROW. */
  for (;;) {
    if (!zr_fetch(token, row, &row_status, &row_length, delimiter,
                  &delimiter_length)) {
      return failed("zr_fetch");
    }
    if (row_status != ZR_ROW) break;
    printf("%.*s\n", row_length, row);
  }

  if (!zr_close(token)) return failed("zr_close");
  zr_exit();
  return 0;
}
