// bench_threads.cc - throughput with threads: N threads (1, 2, 4, 8), each
// on a token of its own, reading the mixed table of PostgreSQL or MariaDB
// whole, statement after statement, beside a floor of N threads making the
// same ODBC calls on connections of their own (SQLExecDirect, then per row
// SQLFetch and one SQLGetData as SQL_C_CHAR per column into a 4095-byte
// buffer, the values joined with "~" into a 4096-byte buffer).  Each
// benchmark gives the rows per second of all its threads together over wall
// time (items_per_second); scripts/bench (run_bench.py, part "threads")
// takes the medians of the repetitions and the ratios.
//
//   zr_bench_threads [Google Benchmark flags]
//
// Environment: ZR_BENCH_PG and ZR_BENCH_MARIADB (plain ODBC connection
// strings of the servers; a server not named is left out), ZR_BENCH_SCALE
// (1 = 100,000 rows a statement), ZR_BENCH_STATEMENTS (statements per
// thread and benchmark, default 30).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "floor.h"
#include "workloads.h"
#include "zorvel2.h"

namespace {

// ---- The floor ----------------------------------------------------------------

// One statement read to its end: its rows.
long FloorStatement(FloorConnection& f, const char* query, char* row) {
  SQLFreeStmt(f.stmt, SQL_CLOSE);
  if (SQLExecDirect(f.stmt, (SQLCHAR*)query, SQL_NTS) != SQL_SUCCESS)
    Fail("floor execute", Diagnostic(SQL_HANDLE_STMT, f.stmt));
  SQLSMALLINT columns = 0;
  SQLNumResultCols(f.stmt, &columns);
  char value[4095];
  long rows = 0;
  for (;;) {
    const SQLRETURN rc = SQLFetch(f.stmt);
    if (rc == SQL_NO_DATA) return rows;
    if (rc == SQL_ERROR)
      Fail("floor fetch", Diagnostic(SQL_HANDLE_STMT, f.stmt));
    int length = 0;
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      SQLLEN n = 0;
      SQLGetData(f.stmt, c, SQL_C_CHAR, value, sizeof value, &n);
      if (n >= static_cast<SQLLEN>(sizeof value) || length + 1 + n >= 4096)
        Fail("floor row", "does not fit");
      if (c > 1) row[length++] = '~';
      if (n > 0) {
        memcpy(row + length, value, static_cast<size_t>(n));
        length += static_cast<int>(n);
      }
    }
    benchmark::DoNotOptimize(row);
    ++rows;
  }
}

// ---- The library ----------------------------------------------------------------

// One statement through the library, read to its end: its rows.
long LibraryStatement(int token, const char* query, char* row) {
  char delimiter[3];
  int status = 0, length = 0, delimiter_length = 0;
  if (!zr_send(token, query) ||
      !zr_result(token, row, &status, &length, delimiter, &delimiter_length))
    Fail("zr_send", zr_qerr());
  long rows = 0;
  while (zr_fetch(token, row, &status, &length, delimiter, &delimiter_length) &&
         status == ZR_ROW) {
    benchmark::DoNotOptimize(row);
    ++rows;
  }
  if (status != ZR_NO_ROW) Fail("zr_fetch", zr_qerr());
  return rows;
}

// ---- The benchmarks -----------------------------------------------------------------

// Each thread connects before the timed loop and reads whole statements in
// it; the rows of all threads count.
void Throughput(benchmark::State& state, const Workload& w, bool library) {
  alignas(64) char row[ROW_BUFFER_SIZE];
  FloorConnection floor;
  int token = 0;
  if (library) {
    if (!zr_init("bench", "", "", &token) ||
        !zr_connect(token, (w.connection + ";ODBC_VERSION=ODBC3").c_str()))
      Fail("zr_connect", zr_qerr());
  } else {
    floor = FloorOpen(w.connection);
  }
  long rows = 0;
  for (auto _ : state)
    rows += library ? LibraryStatement(token, w.query.c_str(), row)
                    : FloorStatement(floor, w.query.c_str(), row);
  if (rows != state.iterations() * w.rows)
    Fail("rows", std::to_string(rows) + " read, " +
                     std::to_string(state.iterations() * w.rows) + " expected");
  state.SetItemsProcessed(rows);
  if (library)
    zr_close(token);
  else
    FloorClose(floor);
}

long Statements() {
  const char* text = getenv("ZR_BENCH_STATEMENTS");
  const long n = text ? atol(text) : 30;
  return n > 0 ? n : 30;
}

}  // namespace

int main(int argc, char** argv) {
  Workload workloads[2];
  int count = 0;
  const std::string pg = PreparePg();
  if (!pg.empty()) workloads[count++] = {"pg", pg, PgQuery(), PgRows(), 5};
  const std::string maria = PrepareMariadb();
  if (!maria.empty())
    workloads[count++] = {"mariadb", maria, PgQuery(), PgRows(), 5};
  if (count == 0) Fail("servers", "neither ZR_BENCH_PG nor ZR_BENCH_MARIADB");
  for (int i = 0; i < count; ++i)
    for (int library = 0; library <= 1; ++library)
      benchmark::RegisterBenchmark(
          ("threads/" + workloads[i].name + (library ? "/library" : "/floor"))
              .c_str(),
          Throughput, workloads[i], library != 0)
          ->Threads(1)
          ->Threads(2)
          ->Threads(4)
          ->Threads(8)
          ->Iterations(Statements())
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zr_exit();
  return 0;
}
