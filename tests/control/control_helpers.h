// control_helpers.h - helpers of the settings tests: tokens on the test
// databases, whole result sets as row text, the driver manager's own trace
// file, and plain ODBC answers to compare the library with.
#ifndef ZORVEL_TESTS_CONTROL_HELPERS_H
#define ZORVEL_TESTS_CONTROL_HELPERS_H

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>

#include <string>

#include "trace_helpers.h"
#include "zorvel2.h"

// A new token, or 0 (with a test failure) when zr_init refuses.
inline int NewToken() {
  int token = 0;
  if (zr_init("node", "", "ZR_IPC", &token) != 1) {
    ADD_FAILURE() << "zr_init refused: " << zr_qern();
    return 0;
  }
  return token;
}

// A new token connected with hoststring, or 0 (with a test failure).
inline int Connected(const char* hoststring) {
  int token = NewToken();
  if (token == 0) return 0;
  if (zr_connect(token, hoststring) != 1) {
    ADD_FAILURE() << "zr_connect " << hoststring << ": " << zr_qern() << " "
                  << zr_qerr();
    return 0;
  }
  return token;
}

// The header row of zr_result, then every row of zr_fetch until row status
// 0; a failing call ends the list with "<failed N>".
inline Lines ResultRows(int token) {
  Lines rows;
  char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int status = 0, length = 0, delimiter_length = 0;
  if (zr_result(token, row, &status, &length, delimiter, &delimiter_length) !=
      1) {
    rows.push_back("<failed " + std::to_string(status) + ">");
    return rows;
  }
  if (status != ZR_ROW) return rows;
  rows.push_back(std::string(row, static_cast<size_t>(length)));
  for (int guard = 0; guard < 1000; ++guard) {
    if (zr_fetch(token, row, &status, &length, delimiter, &delimiter_length) !=
        1) {
      rows.push_back("<failed " + std::to_string(status) + ">");
      break;
    }
    if (status != ZR_ROW) break;
    rows.push_back(std::string(row, static_cast<size_t>(length)));
  }
  return rows;
}

inline Lines Query(int token, const char* sql) {
  if (zr_send(token, sql) != 1) return {"<send failed>"};
  return ResultRows(token);
}

// A file in the test work directory named after the running test, any
// earlier file of that name removed.
inline std::string TestFile(const char* suffix) {
  std::string path = TestFileOf("control", suffix);
  remove(path.c_str());
  return path;
}

// The driver manager's tracing, set straight through the driver manager on
// a null connection handle: the trace file, then tracing on or off.
inline void DmTraceFile(const std::string& path) {
  ASSERT_EQ(SQLSetConnectAttr(SQL_NULL_HDBC, SQL_ATTR_TRACEFILE,
                              const_cast<char*>(path.c_str()), SQL_NTS),
            SQL_SUCCESS);
}

inline void DmTracing(int on) {
  ASSERT_EQ(
      SQLSetConnectAttr(SQL_NULL_HDBC, SQL_ATTR_TRACE,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(on)),
                        SQL_IS_INTEGER),
      SQL_SUCCESS);
}

// SQL_DRIVER_VER of a data source as plain ODBC reports it ("" without an
// answer).
inline std::string DirectDriverVersion(const std::string& connection_string) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::string version;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (SQL_SUCCEEDED(SQLDriverConnect(
          dbc, nullptr,
          reinterpret_cast<SQLCHAR*>(
              const_cast<char*>(connection_string.c_str())),
          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
    char text[256] = {0};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(
            SQLGetInfo(dbc, SQL_DRIVER_VER, text, sizeof text, &length)))
      version.assign(text, static_cast<size_t>(length));
    SQLDisconnect(dbc);
  } else {
    ADD_FAILURE() << "plain ODBC connect failed: " << connection_string;
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return version;
}

#endif  // ZORVEL_TESTS_CONTROL_HELPERS_H
