// workloads.h - the benchmark data: SQLite files made on first use, the
// PostgreSQL tables when a server is named, and the statement texts.
#ifndef ZORVEL_BENCH_WORKLOADS_H
#define ZORVEL_BENCH_WORKLOADS_H

#include <sql.h>
#include <sqlext.h>

#include <string>

struct Workload {
  std::string name;        // as the table shows it
  std::string connection;  // plain ODBC connection string
  std::string query;
  long rows;
  int columns;
};

// Scale of the row counts (1 = the full sizes; the smoke test uses less).
double BenchScale();

// Connection string of the SQLite benchmark database, made (or refreshed)
// with mixed rows and wide rows for the current scale.
std::string PrepareSqlite();

// Connection string of the PostgreSQL server named by ZR_BENCH_PG (a plain
// ODBC connection string), with its table made; empty when none is named.
std::string PreparePg();

// Connection string of the MariaDB server named by ZR_BENCH_MARIADB (a plain
// ODBC connection string), with the mixed table made as on PostgreSQL;
// empty when none is named.
std::string PrepareMariadb();

// Runs one statement on a fresh connection; aborts the run on failure.
void ExecOrDie(const std::string& connection, const std::string& sql);

// The statements: mixed columns (integer, text, real, text with NULLs,
// date) limited to rows, and the first columns of the wide table.
// rows is the full-scale count; MixedRows gives the scaled one.
std::string MixedQuery(long rows);
long MixedRows(long rows);
std::string WideQuery(int columns);
long WideRows();
// The PostgreSQL table: the mixed columns, all its rows.
std::string PgQuery();
long PgRows();

#endif  // ZORVEL_BENCH_WORKLOADS_H
