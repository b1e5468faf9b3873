// bench_fetch.cc - the library's row loop against the floor: a loop written
// straight against ODBC that makes exactly the calls the library must make
// per row (SQLFetch, one SQLGetData as SQL_C_CHAR per column into a
// 4095-byte buffer, the values joined with "~" into a 4096-byte buffer).
//
// A fetch benchmark runs the floor and the library on the same statement
// text in the same process at the same time: the two cursors take turns of
// 1000 rows, in ABBA order, each turn timed by the CPU clock of the process,
// so that whatever else the machine does falls on both alike.  One statement
// of each side is a pair, the side that starts alternating from pair to pair.
// The round trip and connect benchmarks run a pass of each side in turn.  The
// counters give the mean time of each side per pair and their ratio, the
// heap allocations of the row loops (the floor's, and the library's beyond
// them) per pair, and the peak resident size; every pair goes to
// ZR_BENCH_SAMPLES, from which scripts/bench (run_bench.py) takes the
// medians and quartiles.
//
//   zr_bench [--list-workloads] [Google Benchmark flags]
//
// Environment: ZR_BENCH_DIR (data directory), ZR_BENCH_SCALE (1 = the full
// row counts), ZR_BENCH_PAIRS (pairs per benchmark, default 7), ZR_BENCH_PG
// (a plain ODBC connection string of a PostgreSQL server; none: no
// PostgreSQL benchmarks), ZR_BENCH_VERBOSE (set: every pair's times on
// standard error), ZR_BENCH_SAMPLES (a file: every pair appended as "floor-ms
// library-ms floor-allocations library-allocations"), ZR_BENCH_AA (set: a
// second floor in the library's place, to see the harness's own bias).
// --list-workloads makes the data and prints one JSON line per benchmark (its
// statement and connection string) instead.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "floor.h"
#include "workloads.h"
#include "zorvel2.h"

namespace {

// Statements per pass of the round trip, cycles per pass of the connect
// benchmark: enough for a pass of some milliseconds.
const int kRoundTrips = 2000;
const int kConnects = 20;

double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long StatusKb(const char* field) {
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  size_t n = strlen(field);
  while (status && fgets(line, sizeof line, status))
    if (strncmp(line, field, n) == 0 && line[n] == ':') {
      kb = atol(line + n + 1);
      break;
    }
  if (status) fclose(status);
  return kb;
}

// Starts the peak resident size (VmHWM) afresh from the current size.
void ResetPeakResident() {
  int fd = open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return;
  ssize_t written = write(fd, "5", 1);
  (void)written;  // an older kernel without it: the peak since the start
  close(fd);
}

// ---- The floor --------------------------------------------------------------

// Statement and header row, as zr_send and zr_result make them.
SQLSMALLINT FloorExecute(FloorConnection& c, const char* query, char* header) {
  SQLFreeStmt(c.stmt, SQL_CLOSE);
  SQLRETURN rc = SQLExecDirect(c.stmt, (SQLCHAR*)query, SQL_NTS);
  if (rc != SQL_SUCCESS)
    Fail("floor execute", Diagnostic(SQL_HANDLE_STMT, c.stmt));
  SQLSMALLINT columns = 0;
  SQLNumResultCols(c.stmt, &columns);
  char name[4095];
  int length = 0;
  for (SQLSMALLINT col = 1; col <= columns; ++col) {
    SQLSMALLINT n = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(c.stmt, col, (SQLCHAR*)name, sizeof name, &n, &type, &size,
                   &digits, &nullable);
    if (length + 1 + n >= 4096) Fail("floor header", "does not fit");
    if (col > 1) header[length++] = '~';
    memcpy(header + length, name, n);
    length += n;
  }
  return columns;
}

struct Pass {
  long units;        // rows, statements or connect cycles
  long allocations;  // heap allocations in the row loop
};

// An open statement of the floor: its column count and the last row read.
struct FloorCursor {
  FloorConnection* connection;
  SQLSMALLINT columns;
  bool done;
  int length;
  alignas(64) char row[4096];  // both sides alike aligned
};

// Execute and header row.
__attribute__((noinline)) void FloorStart(FloorCursor& f, const char* query) {
  char header[4096];
  f.columns = FloorExecute(*f.connection, query, header);
  f.done = false;
  f.length = 0;
}

// Up to limit rows of the statement; done at its end.
__attribute__((noinline)) Pass FloorRows(FloorCursor& f, long limit) {
  SQLHSTMT stmt = f.connection->stmt;
  char* row = f.row;
  char column[4095];
  long rows = 0;
  int length = f.length;
  AllocCountStart();
  while (rows < limit) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) {
      f.done = true;
      break;
    }
    if (rc == SQL_ERROR) Fail("floor fetch", Diagnostic(SQL_HANDLE_STMT, stmt));
    length = 0;
    for (SQLSMALLINT col = 1; col <= f.columns; ++col) {
      SQLLEN indicator = 0;
      SQLGetData(stmt, col, SQL_C_CHAR, column, sizeof column, &indicator);
      if (indicator >= static_cast<SQLLEN>(sizeof column) ||
          length + 1 + indicator >= 4096)
        Fail("floor row", "does not fit");
      if (col > 1) row[length++] = '~';
      if (indicator > 0) {
        memcpy(row + length, column, indicator);
        length += static_cast<int>(indicator);
      }
    }
    benchmark::DoNotOptimize(row);
    ++rows;
  }
  long allocations = AllocCountStop();
  f.length = length;
  return {rows, allocations};
}

__attribute__((noinline)) Pass FloorRoundTrips(FloorConnection& c) {
  char header[4096];
  for (int i = 0; i < kRoundTrips; ++i)
    benchmark::DoNotOptimize(FloorExecute(c, "SELECT 1", header));
  return {kRoundTrips, 0};
}

__attribute__((noinline)) Pass FloorConnects(const std::string& connection) {
  for (int i = 0; i < kConnects; ++i) {
    FloorConnection c = FloorOpen(connection);
    FloorClose(c);
  }
  return {kConnects, 0};
}

// ---- The library ------------------------------------------------------------

int LibraryOpen(const std::string& connection) {
  int token = 0;
  if (!zr_init("bench", "", "", &token) ||
      !zr_connect(token, (connection + ";ODBC_VERSION=ODBC3").c_str()))
    Fail("zr_connect", zr_qerr());
  return token;
}

// An open statement of the library and the last row read.
struct LibraryCursor {
  int token;
  bool done;
  int length;
  alignas(64) char row[ROW_BUFFER_SIZE];  // both sides alike aligned
};

// zr_send and zr_result: the statement and its header row.
__attribute__((noinline)) void LibraryStart(LibraryCursor& l,
                                            const char* query) {
  char delimiter[3];
  int status = 0, delimiter_length = 0;
  if (!zr_send(l.token, query) || !zr_result(l.token, l.row, &status, &l.length,
                                             delimiter, &delimiter_length))
    Fail("zr_send", zr_qerr());
  l.done = false;
  l.length = 0;
}

// zr_fetch up to limit rows; done at the end of the rows.
__attribute__((noinline)) Pass LibraryRows(LibraryCursor& l, long limit) {
  char delimiter[3];
  int status = ZR_ROW, delimiter_length = 0;
  int length = l.length;
  long rows = 0;
  AllocCountStart();
  while (rows < limit) {
    if (!zr_fetch(l.token, l.row, &status, &length, delimiter,
                  &delimiter_length) ||
        status != ZR_ROW)
      break;
    benchmark::DoNotOptimize(l.row);
    ++rows;
  }
  long allocations = AllocCountStop();
  if (rows < limit) {
    if (status != ZR_NO_ROW) Fail("zr_fetch", zr_qerr());
    l.done = true;
  }
  l.length = length;
  return {rows, allocations};
}

__attribute__((noinline)) Pass LibraryRoundTrips(int token) {
  char row[ROW_BUFFER_SIZE], delimiter[3];
  int status = 0, length = 0, delimiter_length = 0;
  for (int i = 0; i < kRoundTrips; ++i)
    if (!zr_send(token, "SELECT 1") ||
        !zr_result(token, row, &status, &length, delimiter, &delimiter_length))
      Fail("zr_send", zr_qerr());
  return {kRoundTrips, 0};
}

__attribute__((noinline)) Pass LibraryConnects(const std::string& hoststring) {
  for (int i = 0; i < kConnects; ++i) {
    int token = 0;
    if (!zr_init("bench", "", "", &token) ||
        !zr_connect(token, hoststring.c_str()))
      Fail("zr_connect", zr_qerr());
    zr_close(token);
  }
  return {kConnects, 0};
}

// ---- Pairs ------------------------------------------------------------------

struct Side {
  std::vector<double> ms;
  std::vector<long> allocations;
  long units = 0;
};

// One pass of each side; library_first chooses the order.
using PairPass =
    std::function<void(Side& floor, Side& library, bool library_first)>;

// The pairs of one benchmark (one per iteration, the order alternating);
// values is the number of values per unit.
void RunPairs(benchmark::State& state, const PairPass& pass, int values) {
  Side f, l;
  long resident = StatusKb("VmRSS");
  ResetPeakResident();
  int pair = 0;
  for (auto _ : state) pass(f, l, pair++ % 2 == 1);
  const bool verbose = getenv("ZR_BENCH_VERBOSE") != nullptr;
  const char* samples_path = getenv("ZR_BENCH_SAMPLES");
  FILE* samples = samples_path ? fopen(samples_path, "a") : nullptr;
  for (size_t i = 0; i < f.ms.size(); ++i) {
    if (verbose)
      fprintf(stderr, "pair %zu: floor %.3f ms, library %.3f ms, %.4f\n", i,
              f.ms[i], l.ms[i], l.ms[i] / f.ms[i]);
    if (samples)
      fprintf(samples, "%.6f %.6f %ld %ld\n", f.ms[i], l.ms[i],
              f.allocations[i], l.allocations[i]);
  }
  if (samples) fclose(samples);
  // Means per pair, by Google Benchmark's own averaging; the medians and
  // quartiles of the pairs are run_bench.py's, from the samples.
  auto sum = [](const auto& v) {
    double total = 0;
    for (auto x : v) total += static_cast<double>(x);
    return total;
  };
  const auto per_pair = benchmark::Counter::kAvgIterations;
  state.counters["units"] = static_cast<double>(l.units);
  state.counters["values"] = static_cast<double>(l.units) * values;
  state.counters["floor_ms"] = benchmark::Counter(sum(f.ms), per_pair);
  state.counters["library_ms"] = benchmark::Counter(sum(l.ms), per_pair);
  state.counters["ratio"] = sum(l.ms) / sum(f.ms);
  state.counters["floor_allocs"] =
      benchmark::Counter(sum(f.allocations), per_pair);
  state.counters["extra_allocs"] =
      benchmark::Counter(sum(l.allocations) - sum(f.allocations), per_pair);
  state.counters["rss_kb"] = static_cast<double>(StatusKb("VmHWM"));
  state.counters["rss_growth_kb"] =
      static_cast<double>(StatusKb("VmHWM") - resident);
}

// Whole passes one after the other, for the short operations.
PairPass Sequential(std::function<Pass()> floor,
                    std::function<Pass()> library) {
  return [floor, library](Side& f, Side& l, bool library_first) {
    for (int turn = 0; turn < 2; ++turn) {
      bool is_library = (turn == 0) == library_first;
      Side& side = is_library ? l : f;
      double start = CpuMs();
      Pass p = is_library ? library() : floor();
      side.ms.push_back(CpuMs() - start);
      side.allocations.push_back(p.allocations);
      side.units = p.units;
    }
  };
}

// Rows per turn of the interleaved passes: a few milliseconds of work.
const long kChunkRows = 1000;

// One statement of each side, run together: the two cursors take turns of
// kChunkRows rows, so that whatever else the machine does falls on both
// alike.  Each side's time is its execute and its turns.
// With ZR_BENCH_AA set, a second floor stands in for the library (an A/A
// run: the ratio shows what the harness itself makes of two equal sides).
struct Interleaved {
  FloorCursor* floor;
  LibraryCursor* library;
  FloorCursor* second;  // the stand-in of an A/A run, else null
  const char* query;
  Pass floor_pass, library_pass;
  double floor_ms, library_ms;

  bool LibraryDone() const { return second ? second->done : library->done; }

  void Run(bool library_first) {
    floor_pass = library_pass = {0, 0};
    floor_ms = library_ms = 0;
    Step(library_first, true);
    Step(!library_first, true);
    // The order of the turns goes ABBA: the side that reads a chunk second
    // finds its pages warm, so each side is second in half its turns.
    bool library_next = !library_first;
    while (!floor->done || !LibraryDone()) {
      Step(library_next, false);
      Step(!library_next, false);
      library_next = !library_next;
    }
  }

  // A side's statement (start) or its next turn of rows.
  void Step(bool is_library, bool start) {
    double begin = CpuMs();
    if (is_library) {
      if (second && start)
        FloorStart(*second, query);
      else if (second && !second->done)
        Add(library_pass, FloorRows(*second, kChunkRows));
      else if (start)
        LibraryStart(*library, query);
      else if (!LibraryDone())
        Add(library_pass, LibraryRows(*library, kChunkRows));
      library_ms += CpuMs() - begin;
    } else {
      if (start)
        FloorStart(*floor, query);
      else if (!floor->done)
        Add(floor_pass, FloorRows(*floor, kChunkRows));
      floor_ms += CpuMs() - begin;
    }
  }

  static void Add(Pass& total, const Pass& p) {
    total.units += p.units;
    total.allocations += p.allocations;
  }
};

// Both sides must have read the same rows.
void CheckSame(const Interleaved& run) {
  if (run.floor_pass.units != run.library_pass.units)
    Fail("rows differ", std::to_string(run.floor_pass.units) + " against " +
                            std::to_string(run.library_pass.units));
  std::string f(run.floor->row, run.floor->length);
  std::string l = run.second
                      ? std::string(run.second->row, run.second->length)
                      : std::string(run.library->row, run.library->length);
  if (f != l) Fail("last rows differ", f + " | " + l);
}

void FetchPairs(benchmark::State& state, Workload w, bool trace_data) {
  FloorConnection c = FloorOpen(w.connection);
  static FloorCursor floor;
  static LibraryCursor library;
  floor.connection = &c;
  library.token = LibraryOpen(w.connection);
  static FloorCursor second;
  FloorConnection second_connection;
  const bool aa = getenv("ZR_BENCH_AA") != nullptr;
  if (aa) {
    second_connection = FloorOpen(w.connection);
    second.connection = &second_connection;
  }
  Interleaved run = {
      &floor, &library, aa ? &second : nullptr, w.query.c_str(), {0, 0}, {0, 0},
      0,      0};
  // A first pair, unmeasured: caches filled, results compared.
  run.Run(false);
  CheckSame(run);
  int saved_err = -1;
  if (trace_data) {
    fflush(stderr);
    saved_err = dup(2);
    // The trace into a file, as a user who keeps it writes it.
    const char* dir = getenv("ZR_BENCH_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/trace-data.log";
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) Fail("trace file", path);
    dup2(file, 2);
    close(file);
    zr_traceon(TRACE_DATA);
  }
  RunPairs(
      state,
      [&run](Side& f, Side& l, bool library_first) {
        run.Run(library_first);
        f.ms.push_back(run.floor_ms);
        f.allocations.push_back(run.floor_pass.allocations);
        f.units = run.floor_pass.units;
        l.ms.push_back(run.library_ms);
        l.allocations.push_back(run.library_pass.allocations);
        l.units = run.library_pass.units;
      },
      w.columns);
  if (trace_data) {
    zr_traceoff();
    fflush(stderr);
    dup2(saved_err, 2);
    close(saved_err);
  }
  CheckSame(run);
  if (aa) FloorClose(second_connection);
  zr_close(library.token);
  zr_exit();
  FloorClose(c);
}

void RoundTripPairs(benchmark::State& state, Workload w) {
  FloorConnection c = FloorOpen(w.connection);
  int token = LibraryOpen(w.connection);
  FloorRoundTrips(c);
  LibraryRoundTrips(token);
  RunPairs(state,
           Sequential([&] { return FloorRoundTrips(c); },
                      [&] { return LibraryRoundTrips(token); }),
           1);
  zr_close(token);
  zr_exit();
  FloorClose(c);
}

void ConnectPairs(benchmark::State& state, Workload w) {
  std::string hoststring = w.connection + ";ODBC_VERSION=ODBC3";
  FloorConnects(w.connection);
  LibraryConnects(hoststring);
  RunPairs(state,
           Sequential([&] { return FloorConnects(w.connection); },
                      [&] { return LibraryConnects(hoststring); }),
           1);
  zr_exit();
}

// ---- The benchmarks ---------------------------------------------------------

struct Entry {
  std::string benchmark;
  Workload workload;
  std::string kind;  // fetch, fetch_trace_data, round_trip, connect
};

long Pairs() {
  const char* pairs = getenv("ZR_BENCH_PAIRS");
  long n = pairs ? atol(pairs) : 7;
  return n > 0 ? n : 7;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

std::vector<Entry> Entries() {
  std::vector<Entry> entries;
  auto add_source = [&](const std::string& source,
                        const std::string& connection,
                        const std::vector<Workload>& fetches) {
    for (const Workload& w : fetches) {
      entries.push_back({"fetch/" + w.name, w, "fetch"});
      if (w.name == source + "_mixed5_100000")
        entries.push_back(
            {"fetch_trace_data/" + w.name, w, "fetch_trace_data"});
    }
    entries.push_back(
        {"round_trip/" + source,
         {source + "_round_trip", connection, "SELECT 1", kRoundTrips, 1},
         "round_trip"});
    entries.push_back({"connect/" + source,
                       {source + "_connect", connection, "", kConnects, 0},
                       "connect"});
  };
  std::string sqlite = PrepareSqlite();
  std::vector<Workload> lite;
  for (long rows : {10000L, 100000L, 1000000L})
    lite.push_back({"sqlite_mixed5_" + std::to_string(rows), sqlite,
                    MixedQuery(rows), MixedRows(rows), 5});
  for (int columns : {1, 8, 64})
    lite.push_back({"sqlite_cols" + std::to_string(columns) + "_100000", sqlite,
                    WideQuery(columns), WideRows(), columns});
  add_source("sqlite", sqlite, lite);
  std::string pg = PreparePg();
  if (!pg.empty())
    add_source("pg", pg, {{"pg_mixed5_100000", pg, PgQuery(), PgRows(), 5}});
  std::string maria = PrepareMariadb();
  if (!maria.empty())
    add_source("mariadb", maria,
               {{"mariadb_mixed5_100000", maria, PgQuery(), PgRows(), 5}});
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Entry> entries = Entries();
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--list-workloads") == 0) {
      for (const Entry& e : entries)
        printf(
            "{\"benchmark\": %s, \"kind\": %s, \"workload\": %s, "
            "\"connection\": %s, \"query\": %s, \"rows\": %ld, "
            "\"columns\": %d}\n",
            JsonText(e.benchmark).c_str(), JsonText(e.kind).c_str(),
            JsonText(e.workload.name).c_str(),
            JsonText(e.workload.connection).c_str(),
            JsonText(e.workload.query).c_str(), e.workload.rows,
            e.workload.columns);
      return 0;
    }
  long pairs = Pairs();
  for (const Entry& e : entries) {
    benchmark::internal::Benchmark* b;
    if (e.kind == "fetch" || e.kind == "fetch_trace_data")
      b = benchmark::RegisterBenchmark(e.benchmark.c_str(), FetchPairs,
                                       e.workload, e.kind != "fetch");
    else if (e.kind == "round_trip")
      b = benchmark::RegisterBenchmark(e.benchmark.c_str(), RoundTripPairs,
                                       e.workload);
    else
      b = benchmark::RegisterBenchmark(e.benchmark.c_str(), ConnectPairs,
                                       e.workload);
    b->Iterations(pairs)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
