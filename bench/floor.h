// floor.h - what the benchmarks' floors share: a plain ODBC connection made
// with the calls zr_init and zr_connect make, released with those of
// zr_close, and the end of a run that went wrong.
#ifndef ZORVEL_BENCH_FLOOR_H
#define ZORVEL_BENCH_FLOOR_H

#include <sql.h>
#include <sqlext.h>

#include <string>

// Ends the benchmark run: "bench: <what>: <detail>" on standard error.
[[noreturn]] void Fail(const char* what, const std::string& detail);

// The first diagnostic record of a handle, as "SQLSTATE message".
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle);

struct FloorConnection {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// What zr_init + zr_connect make of calls (ODBC 3), and what zr_close
// releases.
FloorConnection FloorOpen(const std::string& connection);
void FloorClose(FloorConnection& c);

#endif  // ZORVEL_BENCH_FLOOR_H
