/*
 * Reaches the databases through the ODBC driver manager alone, so that tests can prepare data and
 * obtain results to compare with the library's. ConnectHandles makes the handles both for
 * DirectSession, which holds its connection, and for DirectConnect, which closes it at once.
 * DirectExec and DirectQuery each open a DirectSession for one call, so nothing tied to a
 * connection lasts from one call to the next. Failures are reported to gtest with the first
 * diagnostic record, except in DirectConnect, which returns the outcome for the test to judge.
 */
#include "odbc_direct.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <unistd.h>

#include "trace_helpers.h"

namespace {

// Reads record 1 only, enough for a failure message; DirectRecords reads them all.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0};
  SQLCHAR message[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message,
                &length);
  return std::string(reinterpret_cast<char*>(state)) + " " +
         reinterpret_cast<char*>(message);
}

// An ODBC 3 environment and a connection handle on it, and one
// SQLDriverConnect with the completion mode given; the completed string into
// out (out_size bytes, none when 0).
SQLRETURN ConnectHandles(const std::string& text, int completion, char* out,
                         SQLSMALLINT out_size, SQLHENV* env, SQLHDBC* dbc) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env);
  // The version must be set before a connection handle can be allocated on the environment.
  SQLSetEnvAttr(*env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, *env, dbc);
  SQLSMALLINT length = 0;
  // Both handles are left to the caller to free, also when the connection fails, since the
  // diagnostics are read from dbc.
  return SQLDriverConnect(
      *dbc, nullptr,
      reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS,
      reinterpret_cast<SQLCHAR*>(out), out_size, &length,
      static_cast<SQLUSMALLINT>(completion));
}

}  // namespace

DirectSession::DirectSession(const std::string& connection_string) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLRETURN rc = ConnectHandles(connection_string, SQL_DRIVER_NOPROMPT, nullptr,
                                0, &env, &dbc);
  env_ = env;
  dbc_ = dbc;
  open_ = SQL_SUCCEEDED(rc);
  if (!open_) ADD_FAILURE() << "connect: " << Diagnostic(SQL_HANDLE_DBC, dbc);
}

DirectSession::~DirectSession() {
  // Only a connection that was made is closed, and the order is fixed: the driver manager refuses
  // to free a connected handle, or an environment that still has a connection handle.
  if (open_) SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::string FreshSqliteDb(const char* tag) {
  std::string name = RunningTestName();
  if (tag) name += std::string(".") + tag;
  std::string path = TestWorkDir() + "/" + name;
  path += ".db";
  // Fails harmlessly when there is no earlier file. Only the path is returned; no file is created
  // here.
  unlink(path.c_str());
  return path;
}

std::string SqliteConnection(const std::string& path) {
  return "DRIVER=SQLite3;Database=" + path;
}

std::string PgConnection() {
  // The server name is the directory of the Unix socket, and the port selects the file in it,
  // .s.PGSQL.5432.
  return std::string("DRIVER=PostgreSQL;Servername=") + ZR_PG_SOCKET_DIR +
         ";Port=5432;Database=" + ZR_PG_DATABASE + ";UID=" + ZR_PG_USER +
         ";PWD=" + ZR_PG_PASSWORD;
}

std::string MariaConnection() {
  return std::string("DRIVER=MariaDB;SERVER=localhost;SOCKET=") +
         ZR_MARIA_SOCKET + ";DATABASE=" + ZR_MARIA_DATABASE +
         ";UID=" + ZR_MARIA_USER + ";PWD=" + ZR_MARIA_PASSWORD;
}

std::vector<std::string> DirectRecords(short handle_type, void* handle) {
  std::vector<std::string> records;
  // Records are numbered from 1, and the first call that does not succeed ends the list. A message
  // too long for the buffer gives SQL_SUCCESS_WITH_INFO, which still counts as success, so it is
  // kept in its cut form.
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {0};
    SQLCHAR message[120] = {0};  // the library's 120 bytes
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handle_type, handle, record, state,
                                     nullptr, message, sizeof message,
                                     &length)))
      break;
    records.push_back(std::string(reinterpret_cast<char*>(state)) + " " +
                      reinterpret_cast<char*>(message));
  }
  return records;
}

DirectConnectResult DirectConnect(const std::string& connection_string,
                                  int completion) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  DirectConnectResult result;
  char completed[256] = {0};
  result.rc = ConnectHandles(connection_string, completion, completed,
                             sizeof completed, &env, &dbc);
  result.completed = completed;
  // Read before the disconnect, since a further call on the handle replaces its records. A
  // successful connection can leave records too, such as warnings.
  result.records = DirectRecords(SQL_HANDLE_DBC, dbc);
  if (SQL_SUCCEEDED(result.rc)) SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return result;
}

bool DirectExec(const std::string& connection_string,
                const std::vector<std::string>& statements) {
  // One connection serves the whole list in order, so a later statement sees the temporary tables
  // and session settings of an earlier one.
  DirectSession connection(connection_string);
  if (!connection.open()) return false;
  for (const std::string& sql : statements) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc(), &stmt);
    SQLRETURN rc = SQLExecDirect(
        stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
        SQL_NTS);
    // In ODBC 3 an UPDATE or DELETE that matches no row answers SQL_NO_DATA, which is no failure
    // for a set-up statement.
    bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    if (!ok) ADD_FAILURE() << sql << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // The statements after the failed one are not run.
    if (!ok) return false;
  }
  return true;
}

// A failure and a query without rows both give an empty vector; the gtest failure tells them
// apart.
std::vector<std::string> DirectQuery(const std::string& connection_string,
                                     const std::string& query) {
  std::vector<std::string> rows;
  DirectSession connection(connection_string);
  if (!connection.open()) return rows;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc(), &stmt);
  SQLRETURN rc = SQLExecDirect(
      stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())),
      SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) {
    ADD_FAILURE() << query << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
  } else {
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
      std::string row;
      for (SQLSMALLINT c = 1; c <= columns; ++c) {
        char value[8192];
        SQLLEN indicator = 0;
        SQLGetData(stmt, c, SQL_C_CHAR, value, sizeof value, &indicator);
        // The separator depends on the column number, not on the text so far, so empty values keep
        // their place: 1, NULL, x gives "1~~x".
        if (c > 1) row += "~";
        // SQL_NULL_DATA is negative and an empty text gives 0, so neither adds anything.
        if (indicator > 0) row.append(value, static_cast<size_t>(indicator));
      }
      rows.push_back(row);
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return rows;
}
