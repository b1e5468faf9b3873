/*
 * wine_rowcount.c - a 64-bit Windows caller that reads row counts beyond
 * 32 bits.  On Win64 SQLLEN has 64 bits while long has 32: a count of
 * 5,000,000,000 squeezed through a long anywhere on the way (the DLL, Wine's
 * odbc32, the amd64 unixODBC) comes back cut.  The scripted driver of the
 * Linux suite, which Wine's odbc32 reaches through the amd64 unixODBC, makes
 * SQLRowCount answer the counts given.
 *
 * Exits 0 when every check held; each failed check is named on stdout.
 */
#include <stdio.h>
#include <string.h>

#include "wine_check.h"
#include "zorvel2.h"

int main(void) {
  static const char* const counts[] = {"5000000000",          "-5000000000",
                                       "4294967296",          "2147483648",
                                       "9223372036854775807", "0"};
  char statement[64];
  size_t i;
  int token = 0;

  CHECK(zr_init("wine-node", "", "ZR_IPC", &token) == 1);
  CHECK(zr_connect(token, "DSN=zrscript") == 1);
  CHECK(zr_qern() == ZR_OK);
  for (i = 0; i < sizeof counts / sizeof counts[0]; ++i) {
    snprintf(statement, sizeof statement, "ROWCOUNT %s", counts[i]);
    CHECK(zr_send(token, statement) == 1);
    CHECK(zr_result(token, row, &row_status, &row_length, delimiter,
                    &delimiter_length) == 1);
    CHECK(row_is(counts[i]));
  }
  CHECK(zr_close(token) == 1);
  zr_exit();

  if (failures) {
    printf("%d checks failed\n", failures);
    return 1;
  }
  printf("wine_rowcount: %d row counts came through whole\n",
         (int)(sizeof counts / sizeof counts[0]));
  return 0;
}
