/*
 * soak.c - a long run of the same work, with the process's resident memory
 * and open descriptors sampled as it goes, so that growth per cycle shows.
 *
 *   zr_soak cycles N EVERY HOSTSTRING SQL   connect, query, fetch, close
 *   zr_soak tokens N EVERY HOSTSTRING       255 tokens connected, zr_exit
 *   zr_soak raw N EVERY CONNSTRING SQL      the same as cycles in plain ODBC
 *
 * With ZR_SOAK_KEEP set to a connection string, one plain ODBC connection
 * to it stays open for the whole run.  Prints one line per sample, "cycle
 * resident_bytes descriptors", and at the end the growth per cycle from the
 * first sample (taken after EVERY cycles, once the drivers are loaded and
 * warm) to the last.  Exits 1 when a call failed.
 */
#define _POSIX_C_SOURCE 200809L

#include <dirent.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zorvel2.h"

static long resident_bytes(void) {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == NULL) return -1;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
  fclose(statm);
  return resident * sysconf(_SC_PAGESIZE);
}

static int descriptors(void) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  struct dirent* entry;
  if (dir == NULL) return -1;
  while ((entry = readdir(dir)) != NULL)
    if (entry->d_name[0] != '.') count++;
  closedir(dir);
  return count - 1; /* the directory's own */
}

static int library_cycle(const char* hoststring, const char* sql) {
  char row[ROW_BUFFER_SIZE], delimiter[3];
  int token, status, length, delimiter_length;
  if (!zr_init("soak", "", "", &token)) return 0;
  if (!zr_connect(token, hoststring)) return 0;
  if (!zr_send(token, sql)) return 0;
  if (!zr_result(token, row, &status, &length, delimiter, &delimiter_length))
    return 0;
  do {
    if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length))
      return 0;
  } while (status == ZR_ROW);
  return zr_close(token);
}

static int token_round(const char* hoststring) {
  int i, token;
  for (i = 0; i < 255; i++) {
    if (!zr_init("soak", "", "", &token)) return 0;
    if (!zr_connect(token, hoststring)) return 0;
  }
  zr_exit();
  return zr_qern() == ZR_OK;
}

static int raw_cycle(const char* connection, const char* sql) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  char value[4096];
  SQLLEN indicator;
  SQLRETURN rc;
  int ok = 0;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC2, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)connection, SQL_NTS, NULL, 0, NULL,
                        SQL_DRIVER_NOPROMPT);
  if (SQL_SUCCEEDED(rc)) {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    if (SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS) == SQL_SUCCESS) {
      while (SQL_SUCCEEDED(SQLFetch(stmt)))
        SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator);
      ok = 1;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return ok;
}

/* One plain ODBC connection kept open for the life of the process. */
static void keep_connection(const char* connection) {
  static SQLHENV env;
  static SQLHDBC dbc;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, NULL, (SQLCHAR*)connection, SQL_NTS,
                                      NULL, 0, NULL, SQL_DRIVER_NOPROMPT))) {
    fprintf(stderr, "zr_soak: the kept connection failed\n");
    exit(1);
  }
}

int main(int argc, char** argv) {
  const char* mode;
  long n, every, cycle, first_cycle = 0, first_rss = 0, rss = 0;
  int first_fds = 0, fds = 0;
  const char* keep = getenv("ZR_SOAK_KEEP");
  if (argc < 5) {
    fprintf(stderr, "usage: zr_soak cycles|tokens|raw N EVERY TEXT [SQL]\n");
    return 2;
  }
  mode = argv[1];
  n = atol(argv[2]);
  every = atol(argv[3]);
  if (keep != NULL && keep[0] != '\0') keep_connection(keep);
  for (cycle = 1; cycle <= n; cycle++) {
    int ok;
    if (strcmp(mode, "cycles") == 0)
      ok = argc > 5 && library_cycle(argv[4], argv[5]);
    else if (strcmp(mode, "tokens") == 0)
      ok = token_round(argv[4]);
    else
      ok = argc > 5 && raw_cycle(argv[4], argv[5]);
    if (!ok) {
      fprintf(stderr, "zr_soak: cycle %ld failed: %s (%d)\n", cycle, zr_qerr(),
              zr_qern());
      return 1;
    }
    if (cycle % every == 0) {
      rss = resident_bytes();
      fds = descriptors();
      printf("%ld %ld %d\n", cycle, rss, fds);
      fflush(stdout);
      if (first_cycle == 0) {
        first_cycle = cycle;
        first_rss = rss;
        first_fds = fds;
      }
    }
  }
  if (cycle - 1 > first_cycle && first_cycle > 0)
    printf("growth %.1f bytes/cycle, %d descriptors over %ld cycles\n",
           (double)(rss - first_rss) / (double)(n - first_cycle),
           fds - first_fds, n - first_cycle);
  return 0;
}
