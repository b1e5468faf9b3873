// bench_fetch.cc - the library's row loop against the floor: a loop written
// straight against ODBC that makes exactly the calls the library must make
// per row (SQLFetch, one SQLGetData as SQL_C_CHAR per column into a
// 4095-byte buffer, the values joined with "~" into a 4096-byte buffer).
// Both run on the same statement text in the same process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "alloc_count.h"
#include "workloads.h"
#include "zorvel2.h"

namespace {

struct FloorConnection {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
};

const SQLUSMALLINT kProbed[] = {54, 40, 53, 65, 60, 70, 56, 52, 67, 66};

// What zr_init + zr_connect make of calls, and what zr_close releases.
FloorConnection FloorOpen(const std::string& connection) {
  FloorConnection c;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c.env);
  SQLSetEnvAttr(c.env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
  SQLAllocHandle(SQL_HANDLE_DBC, c.env, &c.dbc);
  SQLCHAR completed[256];
  SQLSMALLINT length = 0;
  SQLDriverConnect(c.dbc, nullptr, (SQLCHAR*)connection.c_str(),
                   static_cast<SQLSMALLINT>(connection.size()), completed,
                   sizeof completed, &length, SQL_DRIVER_COMPLETE);
  char name[1025];
  SQLGetInfo(c.dbc, SQL_USER_NAME, name, sizeof name, &length);
  SQLGetInfo(c.dbc, SQL_DATA_SOURCE_NAME, name, sizeof name, nullptr);
  SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &c.stmt);
  for (SQLUSMALLINT function : kProbed) {
    SQLUSMALLINT flag = 0;
    SQLGetFunctions(c.dbc, function, &flag);
  }
  return c;
}

void FloorClose(FloorConnection& c) {
  SQLFreeHandle(SQL_HANDLE_STMT, c.stmt);
  SQLDisconnect(c.dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, c.dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, c.env);
}

// Statement and header row, as zr_send and zr_result make them.
SQLSMALLINT FloorExecute(FloorConnection& c, const std::string& query,
                         char* header) {
  SQLFreeStmt(c.stmt, SQL_CLOSE);
  SQLExecDirect(c.stmt, (SQLCHAR*)query.c_str(), SQL_NTS);
  SQLSMALLINT columns = 0;
  SQLNumResultCols(c.stmt, &columns);
  char name[4095];
  int length = 0;
  for (SQLSMALLINT col = 1; col <= columns; ++col) {
    SQLSMALLINT n = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(c.stmt, col, (SQLCHAR*)name, sizeof name, &n, &type, &size,
                   &digits, &nullable);
    if (col > 1) header[length++] = '~';
    memcpy(header + length, name, n);
    length += n;
  }
  return columns;
}

long FloorRows(FloorConnection& c, SQLSMALLINT columns, long* allocations) {
  char row[4096];
  char column[4095];
  long rows = 0;
  AllocCountStart();
  for (;;) {
    SQLRETURN rc = SQLFetch(c.stmt);
    if (rc == SQL_NO_DATA || rc == SQL_ERROR) break;
    int length = 0;
    for (SQLSMALLINT col = 1; col <= columns; ++col) {
      SQLLEN indicator = 0;
      SQLGetData(c.stmt, col, SQL_C_CHAR, column, sizeof column, &indicator);
      if (col > 1) row[length++] = '~';
      if (indicator > 0) {
        memcpy(row + length, column, indicator);
        length += static_cast<int>(indicator);
      }
    }
    benchmark::DoNotOptimize(row);
    ++rows;
  }
  *allocations += AllocCountStop();
  return rows;
}

struct LibraryToken {
  int token = 0;
};

LibraryToken LibraryOpen(const std::string& connection) {
  LibraryToken t;
  if (!zr_init("bench", "", "", &t.token) ||
      !zr_connect(t.token, (connection + ";ODBC_VERSION=ODBC3").c_str())) {
    fprintf(stderr, "bench: %s\n", zr_qerr());
    exit(1);
  }
  return t;
}

long LibraryRows(LibraryToken& t, const std::string& query, long* allocations) {
  char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int status = 0, length = 0, delimiter_length = 0;
  zr_send(t.token, query.c_str());
  zr_result(t.token, row, &status, &length, delimiter, &delimiter_length);
  long rows = 0;
  AllocCountStart();
  while (
      zr_fetch(t.token, row, &status, &length, delimiter, &delimiter_length) &&
      status == 1) {
    benchmark::DoNotOptimize(row);
    ++rows;
  }
  *allocations += AllocCountStop();
  return rows;
}

long ResidentKb() {
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (status && fgets(line, sizeof line, status))
    if (sscanf(line, "VmRSS: %ld", &kb) == 1) break;
  if (status) fclose(status);
  return kb;
}

void Report(benchmark::State& state, long rows, long allocations, int columns) {
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["values"] = static_cast<double>(rows) * columns;
  state.counters["allocs_per_run"] = benchmark::Counter(
      static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["rss_kb"] = static_cast<double>(ResidentKb());
}

void Floor(benchmark::State& state, Workload w) {
  FloorConnection c = FloorOpen(w.connection);
  char header[4096];
  long rows = 0, allocations = 0;
  for (auto _ : state) {
    SQLSMALLINT columns = FloorExecute(c, w.query, header);
    rows = FloorRows(c, columns, &allocations);
  }
  Report(state, rows, allocations, w.columns);
  FloorClose(c);
}

void Library(benchmark::State& state, Workload w, bool trace_data) {
  LibraryToken t = LibraryOpen(w.connection);
  long rows = 0, allocations = 0;
  int saved_err = -1;
  if (trace_data) {
    fflush(stderr);
    saved_err = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    zr_traceon(TRACE_DATA);
  }
  for (auto _ : state) rows = LibraryRows(t, w.query, &allocations);
  if (trace_data) {
    zr_traceoff();
    fflush(stderr);
    dup2(saved_err, 2);
    close(saved_err);
  }
  Report(state, rows, allocations, w.columns);
  zr_close(t.token);
  zr_exit();
}

// One statement and its header row.
void FloorRoundTrip(benchmark::State& state, std::string connection) {
  FloorConnection c = FloorOpen(connection);
  char header[4096];
  for (auto _ : state)
    benchmark::DoNotOptimize(FloorExecute(c, "SELECT 1", header));
  FloorClose(c);
}

void LibraryRoundTrip(benchmark::State& state, std::string connection) {
  LibraryToken t = LibraryOpen(connection);
  char row[ROW_BUFFER_SIZE], delimiter[3];
  int status = 0, length = 0, delimiter_length = 0;
  for (auto _ : state) {
    zr_send(t.token, "SELECT 1");
    zr_result(t.token, row, &status, &length, delimiter, &delimiter_length);
  }
  zr_close(t.token);
  zr_exit();
}

// One whole connection: set-up, connect, release.
void FloorConnect(benchmark::State& state, std::string connection) {
  for (auto _ : state) {
    FloorConnection c = FloorOpen(connection);
    FloorClose(c);
  }
}

void LibraryConnect(benchmark::State& state, std::string connection) {
  std::string hoststring = connection + ";ODBC_VERSION=ODBC3";
  for (auto _ : state) {
    int token = 0;
    zr_init("bench", "", "", &token);
    zr_connect(token, hoststring.c_str());
    zr_close(token);
  }
  zr_exit();
}

void Register(const Workload& w, bool with_trace) {
  benchmark::RegisterBenchmark(("floor/" + w.name).c_str(), Floor, w)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("library/" + w.name).c_str(), Library, w, false)
      ->Unit(benchmark::kMillisecond);
  if (with_trace)
    benchmark::RegisterBenchmark(("library_trace_data/" + w.name).c_str(),
                                 Library, w, true)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  std::string sqlite = PrepareSqlite();
  const long mixed_rows[] = {10000, 100000, 1000000};
  for (long rows : mixed_rows) {
    std::string query = MixedQuery(rows);
    Register({"sqlite_mixed5_" + std::to_string(rows), sqlite, query, rows, 5},
             rows == 100000);
  }
  const int widths[] = {1, 8, 64};
  for (int columns : widths)
    Register({"sqlite_cols" + std::to_string(columns) + "_100000", sqlite,
              WideQuery(columns), WideRows(), columns},
             false);
  std::string pg = PreparePg();
  if (!pg.empty())
    Register({"pg_mixed5_100000", pg, MixedQuery(100000), 100000, 5}, false);
  benchmark::RegisterBenchmark("floor/sqlite_round_trip", FloorRoundTrip,
                               sqlite)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("library/sqlite_round_trip", LibraryRoundTrip,
                               sqlite)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("floor/sqlite_connect", FloorConnect, sqlite)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("library/sqlite_connect", LibraryConnect, sqlite)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
