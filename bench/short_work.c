/* short_work.c - short work as whole processes: the library's side
 * (ZR_SHORT_LIBRARY defined, linked with libzorvel2) and the floor's side
 * (plain ODBC, making the same driver-manager calls and releasing the same
 * handles as the library does).  Written in C, as the library's callers
 * are, so that neither process carries a C++ run time.
 *
 *   short_work query CONNECTION QUERY    one query read to its end
 *   short_work statements CONNECTION N   N single-row statements on one token
 *   short_work cycles CONNECTION N       N connect-query-close cycles
 *
 * Built a third time with ZR_SHORT_EMPTY_LIBRARY: the floor, linked with a
 * shared library that does nothing (bench/empty_library.c) and calling it
 * once, for what loading one more shared library costs by itself.
 *
 * CONNECTION is a plain ODBC connection string.  On standard output: the
 * rows read ("rows N"), the last row ("last TEXT"), the resident size just
 * before the first connect ("rss_before_connect_kb N") with the part of it
 * that the library's own segments hold ("library_before_connect_kb N", only
 * with ZR_SHORT_OWN_PAGES set; 0 on the floor, -1 when not asked), and the peak
 * resident size at the end ("rss_peak_kb N"). Exits 1 on any failure, with the
 * reason on standard error. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifdef ZR_SHORT_LIBRARY
#include "zorvel2.h"
#else
#include <sql.h>
#include <sqlext.h>
#endif

/* The statement of every single-row statement. */
static const char kSingleRow[] = "SELECT 1";

static long rows_read;
static char last_row[4096];
static int last_length;
static long rss_before_connect = -1;
static long library_before_connect = -1;

static void fail(const char* what, const char* detail) {
  fprintf(stderr, "short_work: %s: %s\n", what, detail);
  exit(1);
}

/* A field of /proc/self/status in kB (VmRSS, VmHWM), read without stdio or
 * the heap. */
static long status_kb(const char* field) {
  char text[4096];
  int fd = open("/proc/self/status", O_RDONLY);
  if (fd < 0) return -1;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* at = strstr(text, field);
  return at ? atol(at + strlen(field)) : -1;
}

/* The resident kB of the segments of the loaded object whose name holds
 * name: its pages present in this process's page table (/proc/self/pagemap,
 * bit 63), its zero-initialised data included.  What the library itself
 * holds resident; 0 when no such object is loaded. */
struct object_pages {
  const char* name;
  long pages;
};

static int count_pages(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  struct object_pages* want = (struct object_pages*)data;
  if (info->dlpi_name == NULL || strstr(info->dlpi_name, want->name) == NULL)
    return 0;
  int pagemap = open("/proc/self/pagemap", O_RDONLY);
  if (pagemap < 0) return 1;
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  static uint64_t entries[4096];
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD) continue;
    uintptr_t first = (info->dlpi_addr + segment->p_vaddr) / page;
    uintptr_t end = info->dlpi_addr + segment->p_vaddr + segment->p_memsz;
    size_t count = (end + page - 1) / page - first;
    if (count > sizeof entries / sizeof entries[0]) return 1;
    ssize_t n = pread(pagemap, entries, count * sizeof entries[0],
                      (off_t)(first * sizeof entries[0]));
    for (ssize_t e = 0; e < n / (ssize_t)sizeof entries[0]; ++e)
      if ((entries[e] >> 63) != 0) ++want->pages;
  }
  close(pagemap);
  return 1;
}

static long object_kb(const char* name) {
  struct object_pages want = {name, 0};
  dl_iterate_phdr(count_pages, &want);
  return want.pages * (sysconf(_SC_PAGESIZE) / 1024);
}

static void note_first_connect(void) {
  if (rss_before_connect >= 0) return;
  rss_before_connect = status_kb("VmRSS:");
  /* Only on request: the count is work that the floor does not do. */
  if (getenv("ZR_SHORT_OWN_PAGES") != NULL)
    library_before_connect = object_kb("libzorvel2");
}

#ifdef ZR_SHORT_LIBRARY

/* ---- The library's side ------------------------------------------------ */

static char hoststring[2048];

static int open_token(void) {
  int token = 0;
  if (!zr_init("bench", "", "", &token)) fail("zr_init", zr_qerr());
  note_first_connect();
  if (!zr_connect(token, hoststring)) fail("zr_connect", zr_qerr());
  return token;
}

/* zr_send, zr_result, then zr_fetch to the end of the rows. */
static void query(int token, const char* statement) {
  char row[ROW_BUFFER_SIZE], delimiter[3];
  int status = 0, length = 0, delimiter_length = 0;
  if (!zr_send(token, statement)) fail("zr_send", zr_qerr());
  if (!zr_result(token, row, &status, &length, delimiter, &delimiter_length) ||
      status != ZR_ROW)
    fail("zr_result", zr_qerr());
  for (;;) {
    if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length))
      fail("zr_fetch", zr_qerr());
    if (status != ZR_ROW) break;
    ++rows_read;
    memcpy(last_row, row, (size_t)length);
    last_length = length;
  }
}

static void close_token(int token) {
  if (!zr_close(token)) fail("zr_close", zr_qerr());
}

static void start(const char* connection) {
  /* The version keyword first: the connection string that the library
   * builds from it is then the floor's, byte for byte. */
  snprintf(hoststring, sizeof hoststring, "ODBC_VERSION=ODBC3;%s", connection);
}

static void finish(void) { zr_exit(); }

#else

/* ---- The floor --------------------------------------------------------- */

typedef struct {
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
} floor_token;

static const char* connection_string;
static floor_token tokens[1];

static const SQLUSMALLINT kProbed[] = {
    SQL_API_SQLTABLES,           SQL_API_SQLCOLUMNS,
    SQL_API_SQLSTATISTICS,       SQL_API_SQLPRIMARYKEYS,
    SQL_API_SQLFOREIGNKEYS,      SQL_API_SQLTABLEPRIVILEGES,
    SQL_API_SQLCOLUMNPRIVILEGES, SQL_API_SQLSPECIALCOLUMNS,
    SQL_API_SQLPROCEDURES,       SQL_API_SQLPROCEDURECOLUMNS};

static void fail_on(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0}, message[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message,
                &length);
  fail(what, (const char*)message);
}

/* zr_init and zr_connect: environment, version, connection handle, connect,
 * the two names, the statement handle, the ten function probes. */
static int open_token(void) {
  floor_token* t = &tokens[0];
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &t->env) != SQL_SUCCESS)
    fail("SQLAllocHandle", "environment");
  note_first_connect();
  if (SQLSetEnvAttr(t->env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3,
                    SQL_IS_INTEGER) != SQL_SUCCESS)
    fail("SQLSetEnvAttr", "version");
  if (SQLAllocHandle(SQL_HANDLE_DBC, t->env, &t->dbc) != SQL_SUCCESS)
    fail("SQLAllocHandle", "connection");
  SQLCHAR completed[1025];
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLDriverConnect(t->dbc, NULL, (SQLCHAR*)connection_string,
                                  (SQLSMALLINT)strlen(connection_string),
                                  completed, 256, &length, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) fail_on("SQLDriverConnect", SQL_HANDLE_DBC, t->dbc);
  char name[1025];
  SQLGetInfo(t->dbc, SQL_USER_NAME, name, sizeof name, &length);
  SQLGetInfo(t->dbc, SQL_DATA_SOURCE_NAME, name, sizeof name, NULL);
  if (SQLAllocHandle(SQL_HANDLE_STMT, t->dbc, &t->stmt) != SQL_SUCCESS)
    fail("SQLAllocHandle", "statement");
  for (size_t i = 0; i < sizeof kProbed / sizeof kProbed[0]; ++i) {
    SQLUSMALLINT flag = 0;
    SQLGetFunctions(t->dbc, kProbed[i], &flag);
  }
  return 0;
}

/* One column of the current row, or its name, into the row at *at. */
static void put_column(char* row, int* at, SQLSMALLINT column,
                       const char* value, SQLLEN n) {
  if (n >= 4096 - 1 - *at) fail("row", "does not fit");
  if (column > 1) row[(*at)++] = '~';
  if (n > 0) {
    memcpy(row + *at, value, (size_t)n);
    *at += (int)n;
  }
}

/* zr_send (close, execute, column count), zr_result (the names), zr_fetch
 * (fetch, one SQLGetData per column) to the end of the rows. */
static void query(int token, const char* statement) {
  SQLHSTMT stmt = tokens[token].stmt;
  char row[4096], column[4095];
  SQLFreeStmt(stmt, SQL_CLOSE);
  if (SQLExecDirect(stmt, (SQLCHAR*)statement, SQL_NTS) != SQL_SUCCESS)
    fail_on("SQLExecDirect", SQL_HANDLE_STMT, stmt);
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)))
    fail_on("SQLNumResultCols", SQL_HANDLE_STMT, stmt);
  int length = 0;
  for (SQLSMALLINT c = 1; c <= columns; ++c) {
    SQLSMALLINT n = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (SQLDescribeCol(stmt, (SQLUSMALLINT)c, (SQLCHAR*)column, sizeof column,
                       &n, &type, &size, &digits, &nullable) != SQL_SUCCESS)
      fail_on("SQLDescribeCol", SQL_HANDLE_STMT, stmt);
    put_column(row, &length, c, column, n);
  }
  if (columns < 1) return;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    if (rc == SQL_ERROR) fail_on("SQLFetch", SQL_HANDLE_STMT, stmt);
    length = 0;
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      SQLLEN indicator = 0;
      if (SQLGetData(stmt, (SQLUSMALLINT)c, SQL_C_CHAR, column, sizeof column,
                     &indicator) != SQL_SUCCESS)
        fail_on("SQLGetData", SQL_HANDLE_STMT, stmt);
      put_column(row, &length, c, column,
                 indicator == SQL_NULL_DATA ? 0 : indicator);
    }
    ++rows_read;
    memcpy(last_row, row, (size_t)length);
    last_length = length;
  }
}

/* zr_close: statement handle, disconnect, connection handle, environment. */
static void close_token(int token) {
  floor_token* t = &tokens[token];
  SQLFreeHandle(SQL_HANDLE_STMT, t->stmt);
  SQLDisconnect(t->dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, t->dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, t->env);
}

#ifdef ZR_SHORT_EMPTY_LIBRARY
int zr_bench_empty(void);
static void start(const char* connection) {
  if (zr_bench_empty() != 0) fail("zr_bench_empty", "not 0");
  connection_string = connection;
}
#else
static void start(const char* connection) { connection_string = connection; }
#endif

static void finish(void) {}

#endif

static long count_of(const char* text) {
  long n = atol(text);
  if (n < 1) fail("count", text);
  return n;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr,
            "usage: short_work query|statements|cycles CONNECTION "
            "QUERY|COUNT\n");
    return 2;
  }
  const char* workload = argv[1];
  start(argv[2]);
  if (strcmp(workload, "query") == 0) {
    int token = open_token();
    query(token, argv[3]);
    close_token(token);
  } else if (strcmp(workload, "statements") == 0) {
    long n = count_of(argv[3]);
    int token = open_token();
    for (long i = 0; i < n; ++i) query(token, kSingleRow);
    close_token(token);
  } else if (strcmp(workload, "cycles") == 0) {
    long n = count_of(argv[3]);
    for (long i = 0; i < n; ++i) {
      int token = open_token();
      query(token, kSingleRow);
      close_token(token);
    }
  } else {
    fail("workload", workload);
  }
  finish();
  printf(
      "rows %ld\nlast %.*s\nrss_before_connect_kb %ld\n"
      "library_before_connect_kb %ld\nrss_peak_kb %ld\n",
      rows_read, last_length, last_row, rss_before_connect,
      library_before_connect, status_kb("VmHWM:"));
  return 0;
}
