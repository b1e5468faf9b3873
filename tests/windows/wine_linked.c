/*
 * wine_linked.c - a Windows caller (32- or 64-bit) linked against zorvel2.dll
 * in the ordinary way, through zorvel2.h and an import library: a short
 * query on the SQLite data source zrwine of the test-local odbc.ini, named in
 * the user/password@dsn form.
 *
 * Exits 0 when every check held; each failed check is named on stdout.
 */
#include <stdio.h>
#include <string.h>

#include "wine_check.h"
#include "zorvel2.h"

int main(void) {
  int token = 0;

  CHECK(strcmp(zr_version(), "zrl3B3intel_nt") == 0);
  CHECK(zr_init("wine-node", "", "ZR_IPC", &token) == 1);
  CHECK(zr_connect(token, "@zrwine") == 1);
  CHECK(zr_qern() == ZR_OK && strcmp(zr_qerr(), "OK") == 0);

  CHECK(zr_delimiter(token, "|") == 1);
  CHECK(zr_send(token, "SELECT 40 + 2 AS answer, 'wine' AS host") == 1);
  CHECK(zr_result(token, row, &row_status, &row_length, delimiter,
                  &delimiter_length) == 1);
  CHECK(row_is("answer|host"));
  CHECK(delimiter_length == 1 && delimiter[0] == '|');
  CHECK(zr_fetch(token, row, &row_status, &row_length, delimiter,
                 &delimiter_length) == 1);
  CHECK(row_is("42|wine"));
  CHECK(zr_fetch(token, row, &row_status, &row_length, delimiter,
                 &delimiter_length) == 1);
  CHECK(row_status == ZR_NO_ROW);

  /* The Fortran form of the synonym register. */
  CHECK(ZRSYNM("odbc    ", 8) == -1);

  CHECK(zr_close(token) == 1);
  zr_exit();
  CHECK(zr_send(token, "SELECT 1") == 0);
  CHECK(zr_qern() == ZR_BAD_TOKEN &&
        strcmp(zr_qerr(), "Invalid server token") == 0);

  if (failures) {
    printf("%d checks failed\n", failures);
    return 1;
  }
  printf("wine_linked: the query ran through the import library\n");
  return 0;
}
