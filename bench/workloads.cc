// workloads.cc - makes the benchmark data through plain ODBC.
#include "workloads.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace {

// Benchmark tables are built through plain ODBC and reused while their row counts still match the
// scaled sizes; otherwise they are dropped and refilled. These constants are full-scale sizes.
// Scaled turns them into the counts used for filling, checking and reporting, so the three agree
// as long as ZR_BENCH_SCALE stays the same during a run. CountRows and ExecOrDie each open and
// release a connection of their own.
const long kMixedRows = 1000000;
const long kWideRows = 100000;
// The wide table has columns c1 to c64, so WideQuery must not be asked for more.
const int kWideColumns = 64;
const long kPgRows = 100000;

long Scaled(long rows) {
  long n = static_cast<long>(rows * BenchScale());
  return n < 10 ? 10 : n;
}

// Reads the first diagnostic record, so call it while the failed handle is still allocated. It
// does not return, which is why callers need no else branch.
void Die(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0}, message[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message,
                &length);
  fprintf(stderr, "bench: %s: %s %s\n", what, state, message);
  exit(1);
}

std::string WideColumnList(int columns) {
  std::string list;
  for (int c = 1; c <= columns; ++c) {
    if (c > 1) list += ", ";
    list += "c" + std::to_string(c);
  }
  return list;
}

// A failed connect, a missing table and a failed fetch all give -1. No scaled count is below 10,
// so -1 never matches one and the caller rebuilds.
long CountRows(const std::string& connection, const char* table) {
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  long count = -1;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.c_str(),
                                     SQL_NTS, nullptr, 0, nullptr,
                                     SQL_DRIVER_NOPROMPT))) {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLFetch(stmt))) {
      SQLBIGINT value = 0;
      SQLGetData(stmt, 1, SQL_C_SBIGINT, &value, 0, nullptr);
      count = static_cast<long>(value);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return count;
}

}  // namespace

double BenchScale() {
  const char* scale = getenv("ZR_BENCH_SCALE");
  // atof gives 0 for text that is not a number, so such text falls back to 1.0 just as zero and
  // negative values do.
  double value = scale ? atof(scale) : 1.0;
  return value > 0 ? value : 1.0;
}

void ExecOrDie(const std::string& connection, const std::string& sql) {
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(
          SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS,
                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
    Die("connect", SQL_HANDLE_DBC, dbc);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS);
  // SQL_SUCCEEDED does not cover SQL_NO_DATA, which ODBC 3 answers when an update or delete
  // touches no row; here that counts as done.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
    Die(sql.c_str(), SQL_HANDLE_STMT, stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// The ids run from 1 without gaps, so the WHERE limit yields exactly MixedRows(rows) rows,
// provided rows is at most kMixedRows.
std::string MixedQuery(long rows) {
  return "SELECT id, name, price, note, day FROM mixed WHERE id <= " +
         std::to_string(Scaled(rows));
}

std::string WideQuery(int columns) {
  return "SELECT " + WideColumnList(columns) + " FROM wide";
}

long MixedRows(long rows) { return Scaled(rows); }

long WideRows() { return Scaled(kWideRows); }

// The table made by PreparePg has no key, and SQL promises no row order without ORDER BY.
std::string PgQuery() {
  return "SELECT id, name, price, note, day FROM mixed ORDER BY id";
}

long PgRows() { return Scaled(kPgRows); }

std::string PrepareSqlite() {
  const char* dir = getenv("ZR_BENCH_DIR");
  std::string base = dir ? dir : ".";
  mkdir(base.c_str(), 0755);
  char scale[32];
  // Each scale gets its own file: 1 gives bench-1.db and 0.01 gives bench-0.01.db.
  snprintf(scale, sizeof scale, "%g", BenchScale());
  std::string path = base + "/bench-" + scale + ".db";
  // StepAPI=1: the driver steps through the result instead of loading it
  // whole, so that memory stays flat however many rows come.
  std::string connection = "DRIVER=SQLite3;StepAPI=1;Database=" + path;
  if (CountRows(connection, "mixed") == Scaled(kMixedRows) &&
      CountRows(connection, "wide") == Scaled(kWideRows))
    return connection;
  // Removing the whole file clears both tables, so the CREATE TABLE statements below meet no
  // leftovers.
  remove(path.c_str());
  std::string mixed =
      "CREATE TABLE mixed (id INTEGER PRIMARY KEY, name TEXT, price REAL, "
      "note TEXT, day DATE)";
  ExecOrDie(connection, mixed);
  // The recursion counts x from 1 to the scaled size. Row 3 is name-3, 0.75, NULL, 2020-01-04; row
  // 4 has note 4 and price 1.0.
  ExecOrDie(connection,
            "INSERT INTO mixed WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
            "SELECT x + 1 FROM c WHERE x < " +
                std::to_string(Scaled(kMixedRows)) +
                ") SELECT x, 'name-' || x, x * 0.25, "
                "CASE WHEN x % 3 = 0 THEN NULL ELSE 'note ' || (x % 97) END, "
                "date('2020-01-01', '+' || (x % 1000) || ' days') FROM c");
  std::string wide = "CREATE TABLE wide (";
  std::string values;
  for (int c = 1; c <= kWideColumns; ++c) {
    if (c > 1) {
      wide += ", ";
      values += ", ";
    }
    wide += "c" + std::to_string(c) + " INTEGER";
    // Every cell differs: row 1 holds 65 to 128, and row 2 starts at 129.
    values += "x * 64 + " + std::to_string(c);
  }
  ExecOrDie(connection, wide + ")");
  ExecOrDie(connection,
            "INSERT INTO wide WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
            "SELECT x + 1 FROM c WHERE x < " +
                std::to_string(Scaled(kWideRows)) + ") SELECT " + values +
                " FROM c");
  return connection;
}

std::string PrepareMariadb() {
  const char* maria = getenv("ZR_BENCH_MARIADB");
  if (maria == nullptr || maria[0] == '\0') return "";
  std::string connection = maria;
  long rows = Scaled(kPgRows);
  // The row count alone decides reuse, so after changing the columns or values below, drop the old
  // table by hand.
  if (CountRows(connection, "mixed") == rows) return connection;
  ExecOrDie(connection, "DROP TABLE IF EXISTS mixed");
  // The rows come from the server's sequence engine (seq_1_to_N).
  ExecOrDie(connection,
            "CREATE TABLE mixed (id INTEGER PRIMARY KEY, name TEXT, "
            "price DOUBLE, note TEXT, day DATE)");
  ExecOrDie(
      connection,
      "INSERT INTO mixed SELECT seq, CONCAT('name-', seq), seq * 0.25, "
      "CASE WHEN seq % 3 = 0 THEN NULL ELSE CONCAT('note ', seq % 97) "
      "END, DATE_ADD('2020-01-01', INTERVAL seq % 1000 DAY) FROM seq_1_to_" +
          std::to_string(rows));
  return connection;
}

std::string PreparePg() {
  const char* pg = getenv("ZR_BENCH_PG");
  if (pg == nullptr || pg[0] == '\0') return "";
  std::string connection = pg;
  long rows = Scaled(kPgRows);
  if (CountRows(connection, "mixed") == rows) return connection;
  ExecOrDie(connection, "DROP TABLE IF EXISTS mixed");
  // Creates and fills the table in one statement. Adding an integer to a DATE moves it by that
  // many days.
  ExecOrDie(connection,
            "CREATE TABLE mixed AS SELECT x AS id, 'name-' || x AS name, "
            "x * 0.25 AS price, CASE WHEN x % 3 = 0 THEN NULL ELSE 'note ' || "
            "(x % 97) END AS note, DATE '2020-01-01' + (x % 1000) AS day "
            "FROM generate_series(1, " +
                std::to_string(rows) + ") AS x");
  return connection;
}
