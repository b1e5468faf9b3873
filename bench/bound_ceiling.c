/* bound_ceiling.c - for the record only: what a row loop would cost with
 * bound columns and a row array of 64, beside the per-column floor (one
 * SQLGetData per column per row, as the library reads), both making the same
 * row texts (values as SQL_C_CHAR in 4095-byte slots, joined by "~" into a
 * 4096-byte row).  The library does not read this way: it would change which
 * calls it makes.
 *
 *   bound_ceiling CONNECTION QUERY [PAIRS]
 *
 * Runs the statement PAIRS times (default 7) in each form, in ABBA order on
 * two connections of one process, each run timed by the process CPU clock
 * (execute and every row), and prints the medians and the median of the
 * per-pair ratios (bound / per-column). */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { ARRAY_ROWS = 64, SLOT = 4095, ROW = 4096, MAX_COLUMNS = 64 };

typedef struct {
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  long rows;
  int length;
  char last[ROW];
} side;

static char* bound[MAX_COLUMNS];
static SQLLEN* indicators[MAX_COLUMNS];

static void fail(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0}, message[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (handle != NULL)
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message,
                  &length);
  fprintf(stderr, "bound_ceiling: %s: %s %s\n", what, state, message);
  exit(1);
}

static double cpu_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void open_side(side* s, const char* connection) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &s->env);
  SQLSetEnvAttr(s->env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3,
                SQL_IS_INTEGER);
  SQLAllocHandle(SQL_HANDLE_DBC, s->env, &s->dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(s->dbc, NULL, (SQLCHAR*)connection,
                                      SQL_NTS, NULL, 0, NULL,
                                      SQL_DRIVER_NOPROMPT)))
    fail("connect", SQL_HANDLE_DBC, s->dbc);
  SQLAllocHandle(SQL_HANDLE_STMT, s->dbc, &s->stmt);
}

static SQLSMALLINT execute(side* s, const char* query) {
  SQLFreeStmt(s->stmt, SQL_CLOSE);
  if (SQLExecDirect(s->stmt, (SQLCHAR*)query, SQL_NTS) != SQL_SUCCESS)
    fail("execute", SQL_HANDLE_STMT, s->stmt);
  SQLSMALLINT columns = 0;
  SQLNumResultCols(s->stmt, &columns);
  if (columns < 1 || columns > MAX_COLUMNS) fail("columns", 0, NULL);
  s->rows = 0;
  return columns;
}

static void put(char* row, int* at, int column, const char* value, SQLLEN n) {
  if (n == SQL_NULL_DATA) n = 0;
  if (n >= SLOT || *at + 1 + n >= ROW) fail("row does not fit", 0, NULL);
  if (column > 1) row[(*at)++] = '~';
  memcpy(row + *at, value, (size_t)n);
  *at += (int)n;
}

/* The floor: SQLFetch, then one SQLGetData per column. */
static void per_column(side* s, const char* query) {
  SQLSMALLINT columns = execute(s, query);
  char column[SLOT];
  for (;;) {
    SQLRETURN rc = SQLFetch(s->stmt);
    if (rc == SQL_NO_DATA) break;
    if (rc == SQL_ERROR) fail("fetch", SQL_HANDLE_STMT, s->stmt);
    int at = 0;
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      SQLLEN n = 0;
      if (SQLGetData(s->stmt, (SQLUSMALLINT)c, SQL_C_CHAR, column, SLOT, &n) !=
          SQL_SUCCESS)
        fail("get data", SQL_HANDLE_STMT, s->stmt);
      put(s->last, &at, c, column, n);
    }
    s->length = at;
    ++s->rows;
  }
}

/* The ceiling: every column bound, 64 rows a fetch, the texts made from the
 * bound slots.  The bindings are made anew with each statement. */
static void bound_rows(side* s, const char* query) {
  SQLULEN fetched = 0;
  SQLSetStmtAttr(s->stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)ARRAY_ROWS, 0);
  SQLSetStmtAttr(s->stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  SQLSMALLINT columns = execute(s, query);
  for (SQLSMALLINT c = 1; c <= columns; ++c)
    if (!SQL_SUCCEEDED(SQLBindCol(s->stmt, (SQLUSMALLINT)c, SQL_C_CHAR,
                                  bound[c - 1], SLOT, indicators[c - 1])))
      fail("bind", SQL_HANDLE_STMT, s->stmt);
  for (;;) {
    SQLRETURN rc = SQLFetch(s->stmt);
    if (rc == SQL_NO_DATA) break;
    if (rc != SQL_SUCCESS) fail("fetch", SQL_HANDLE_STMT, s->stmt);
    for (SQLULEN r = 0; r < fetched; ++r) {
      int at = 0;
      for (SQLSMALLINT c = 1; c <= columns; ++c)
        put(s->last, &at, c, bound[c - 1] + r * SLOT, indicators[c - 1][r]);
      s->length = at;
      ++s->rows;
    }
  }
  SQLFreeStmt(s->stmt, SQL_UNBIND);
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static double median(double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, by_value);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: bound_ceiling CONNECTION QUERY [PAIRS]\n");
    return 2;
  }
  int pairs = argc > 3 ? atoi(argv[3]) : 7;
  if (pairs < 1 || pairs > 100) pairs = 7;
  for (int c = 0; c < MAX_COLUMNS; ++c) {
    bound[c] = malloc((size_t)ARRAY_ROWS * SLOT);
    indicators[c] = malloc(sizeof(SQLLEN) * ARRAY_ROWS);
    if (bound[c] == NULL || indicators[c] == NULL) fail("memory", 0, NULL);
  }
  side column_side, bound_side;
  memset(&column_side, 0, sizeof column_side);
  memset(&bound_side, 0, sizeof bound_side);
  open_side(&column_side, argv[1]);
  open_side(&bound_side, argv[1]);
  /* One unmeasured run of each, then the pairs in ABBA order. */
  per_column(&column_side, argv[2]);
  bound_rows(&bound_side, argv[2]);
  double column_ms[100], bound_ms[100], ratio[100];
  for (int i = 0; i < pairs; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      int bound_turn = (turn == 0) == (i % 2 == 1);
      double start = cpu_ms();
      if (bound_turn)
        bound_rows(&bound_side, argv[2]);
      else
        per_column(&column_side, argv[2]);
      (bound_turn ? bound_ms : column_ms)[i] = cpu_ms() - start;
    }
    ratio[i] = bound_ms[i] / column_ms[i];
    if (column_side.rows != bound_side.rows ||
        column_side.length != bound_side.length ||
        memcmp(column_side.last, bound_side.last, (size_t)bound_side.length))
      fail("the two forms read different rows", 0, NULL);
  }
  printf("rows %ld\nper_column_ms %.3f\nbound_ms %.3f\nratio %.4f\n",
         column_side.rows, median(column_ms, pairs), median(bound_ms, pairs),
         median(ratio, pairs));
  return 0;
}
