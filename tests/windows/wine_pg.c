/*
 * wine_pg.c - a Windows caller linked against zorvel2.dll that runs a whole
 * query on the suite's private PostgreSQL server (the DSN zrpg of the
 * test-local odbc.ini, psqlODBC of the DLL's width under Wine's odbc32):
 * the connect with its masked trace, rows, a row count, a failing statement,
 * and a server process ended under the token by pg_terminate_backend.
 *
 *   wine_pg.exe USER/PASSWORD@zrpg PASSWORD
 *
 * Exits 0 when every check held; each failed check is named on stdout.
 */
#include <stdio.h>
#include <string.h>

#include "wine_check.h"
#include "zorvel2.h"

static int result(int token) {
  row_status = 99;
  return zr_result(token, row, &row_status, &row_length, delimiter,
                   &delimiter_length);
}

static int fetch(int token) {
  row_status = 99;
  return zr_fetch(token, row, &row_status, &row_length, delimiter,
                  &delimiter_length);
}

/* Sends a statement and checks its header row and every data row. */
static void check_rows(int token, const char* sql, const char* header,
                       const char* const* rows, int count) {
  int i;
  CHECK(zr_send(token, sql) == 1);
  CHECK(result(token) == 1);
  CHECK(row_is(header));
  for (i = 0; i < count; ++i) {
    CHECK(fetch(token) == 1);
    CHECK(row_is(rows[i]));
  }
  CHECK(fetch(token) == 1);
  CHECK(row_status == ZR_NO_ROW);
}

/* Connects a new token; with the trace on, checks that the hoststring shows
 * masked and that the password shows nowhere. */
static int connect_token(const char* hoststring, const char* password,
                         int traced) {
  static char masked[1100];
  const char* caught;
  const char* slash = strchr(hoststring, '/');
  const char* at = strchr(hoststring, '@');
  int token = 0, sw;

  CHECK(zr_init("wine-node", "", "ZR_IPC", &token) == 1);
  if (!traced) {
    CHECK(zr_connect(token, hoststring) == 1);
    return token;
  }
  capture_start();
  for (sw = TRACE_CALLS; sw <= TRACE_VERSIONS; ++sw) zr_traceon(sw);
  CHECK(zr_connect(token, hoststring) == 1);
  zr_traceoff();
  caught = capture_stop();
  CHECK(zr_qern() == ZR_OK && strcmp(zr_qerr(), "OK") == 0);
  if (slash && at) {
    snprintf(masked, sizeof masked, "   Hoststring[%d]: %.*s/********%s\n",
             token, (int)(slash - hoststring), hoststring, at);
    CHECK(strstr(caught, masked) != NULL);
  }
  CHECK(strstr(caught, "Returned Connection string") != NULL);
  CHECK(strstr(caught, password) == NULL);
  if (!strstr(caught, masked) || strstr(caught, password)) {
    printf("---- trace of zr_connect:\n%s----\n", caught);
  }
  return token;
}

int main(int argc, char** argv) {
  static const char* const fruit[] = {"1~apple~1.5", "2~~2.25", "3~a b~0.75"};
  static const char *const ended[] = {"1"}, *const three[] = {"3"};
  static char pid_query[128];
  char pid[32];
  int token, killer;

  if (argc != 3) {
    printf("usage: wine_pg.exe USER/PASSWORD@zrpg PASSWORD\n");
    return 2;
  }
  token = connect_token(argv[1], argv[2], 1);
  CHECK(strcmp(zr_server_vsn(token), " ") != 0);

  CHECK(zr_send(token, "DROP TABLE IF EXISTS wine_fruit") == 1);
  CHECK(zr_send(token,
                "CREATE TABLE wine_fruit (id integer, name text, "
                "price float8)") == 1);
  CHECK(zr_send(token,
                "INSERT INTO wine_fruit VALUES (1, 'apple', 1.5), "
                "(2, NULL, 2.25), (3, 'a b', 0.75)") == 1);
  CHECK(result(token) == 1);
  CHECK(row_is("3"));
  check_rows(token, "SELECT id, name, price FROM wine_fruit ORDER BY id",
             "id~name~price", fruit, 3);

  /* A failing statement: zr_send defers it, zr_result reports it with the
   * server's words. */
  CHECK(zr_send(token, "SELECT x FROM no_such_table") == 1);
  CHECK(result(token) == 0);
  CHECK(row_status == ZR_ROW_FAILED);
  CHECK(zr_qern() == ZR_ODBC_ERROR);
  CHECK(strstr(zr_qerr(), "no_such_table") != NULL);

  /* The token's server process, ended from a second token, which waits
   * until it is gone.  psqlODBC hands on the server's farewell first (the
   * statement fails the ordinary way), then knows the link is gone: zr_send
   * fails at once.  The token is still released cleanly. */
  CHECK(zr_send(token, "SELECT pg_backend_pid() AS pid") == 1);
  CHECK(result(token) == 1);
  CHECK(fetch(token) == 1 && row_status == ZR_ROW && row_length > 0 &&
        row_length < (int)sizeof pid);
  snprintf(pid, sizeof pid, "%.*s", row_length, row);
  killer = connect_token(argv[1], argv[2], 0);
  snprintf(pid_query, sizeof pid_query,
           "SELECT pg_terminate_backend(%s, 600000) AS ended", pid);
  check_rows(killer, pid_query, "ended", ended, 1);

  CHECK(zr_send(token, "SELECT 1") == 1);
  CHECK(result(token) == 0);
  CHECK(zr_qern() == ZR_ODBC_ERROR);
  CHECK(strstr(zr_qerr(), "terminating connection") != NULL);
  CHECK(zr_send(token, "SELECT 1") == 0);
  CHECK(zr_qern() == ZR_ODBC_ERROR);
  CHECK(zr_close(token) == 1);
  CHECK(zr_qern() == ZR_OK);

  /* The other token still works. */
  check_rows(killer, "SELECT count(*) AS n FROM wine_fruit", "n", three, 1);
  CHECK(zr_send(killer, "DROP TABLE wine_fruit") == 1);
  CHECK(zr_close(killer) == 1);
  zr_exit();

  if (failures) {
    printf("%d checks failed\n", failures);
    return 1;
  }
  printf(
      "wine_pg: the query, the failing statement and the ended server "
      "process ran through the DLL\n");
  return 0;
}
