// floor.cc - the plain ODBC connection of the benchmarks' floors.
#include "floor.h"

#include <stdio.h>
#include <stdlib.h>

void Fail(const char* what, const std::string& detail) {
  fprintf(stderr, "bench: %s: %s\n", what, detail.c_str());
  exit(1);
}

namespace {

// The catalogue functions zr_connect probes.
const SQLUSMALLINT kProbed[] = {54, 40, 53, 65, 60, 70, 56, 52, 67, 66};

}  // namespace

// Both buffers start zero-filled, so a handle with no record gives a single blank, and a message
// longer than 511 characters comes back cut.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0}, message[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message,
                &length);
  return std::string(reinterpret_cast<char*>(state)) + " " +
         reinterpret_cast<char*>(message);
}

FloorConnection FloorOpen(const std::string& connection) {
  FloorConnection c;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c.env);
  // The version must be set before the next call: the driver manager refuses a connection handle
  // on an environment that has none.
  SQLSetEnvAttr(c.env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
  SQLAllocHandle(SQL_HANDLE_DBC, c.env, &c.dbc);
  SQLCHAR completed[256];
  SQLSMALLINT length = 0;
  SQLRETURN rc =
      SQLDriverConnect(c.dbc, nullptr, (SQLCHAR*)connection.c_str(),
                       static_cast<SQLSMALLINT>(connection.size()), completed,
                       sizeof completed, &length, SQL_DRIVER_NOPROMPT);
  // A connect that succeeds with a warning passes. The record is read while the connection handle
  // still exists, and Fail ends the process without releasing it.
  if (!SQL_SUCCEEDED(rc))
    Fail("floor connect", Diagnostic(SQL_HANDLE_DBC, c.dbc));
  char name[1025];
  // Both names land in the same buffer and go unread, as do the probe flags below; only the calls
  // themselves matter.
  SQLGetInfo(c.dbc, SQL_USER_NAME, name, sizeof name, &length);
  SQLGetInfo(c.dbc, SQL_DATA_SOURCE_NAME, name, sizeof name, nullptr);
  SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &c.stmt);
  for (SQLUSMALLINT function : kProbed) {
    SQLUSMALLINT flag = 0;
    SQLGetFunctions(c.dbc, function, &flag);
  }
  return c;
}

// Children go before parents, since a handle still connected cannot be freed. The fields keep
// their old values, so close each connection once.
void FloorClose(FloorConnection& c) {
  SQLFreeHandle(SQL_HANDLE_STMT, c.stmt);
  SQLDisconnect(c.dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, c.dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, c.env);
}
