// init_op.cc - the connection handle of a token: ODBC version, the driver
// manager's own tracing, the handle itself and the timeouts; and the driver
// manager's version report.
#include <string.h>

#include "connect/connect.h"
#include "core/diag.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/threads.h"
#include "core/trace.h"

namespace {

SQLPOINTER integer_value(int value) {
  return reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(value));
}

}  // namespace

// Asks the driver manager one version text into buffer (30 bytes offered)
// and writes its trace line; "?" when there is no answer.
void zr_report_info(int token, SQLUSMALLINT item, char* buffer,
                    const char* format) {
  SQLSMALLINT length = 0;
  SQLRETURN rc = zr_checked(
      token, SQL_HANDLE_DBC, "SQLGetInfo",
      SQLGetInfo(token_table[token].hdbc, item, buffer, INFO_OFFERED, &length));
  if (!zr_succeeded(rc) || length == 0) strcpy(buffer, "?");
  zr_trace(TRACE_VERSIONS, format, buffer);
}

// The driver manager by name first, as the library was built for it: its
// version answers do not say which one it is.
void zr_report_manager(int token) {
  char* buffer = zr_call.manager_info_text;
  zr_trace(TRACE_VERSIONS, "ODBC Driver Manager: %s\n", ZR_DRIVER_MANAGER);
  zr_report_info(token, SQL_DM_VER, buffer,
                 "ODBC Driver Manager Version: %s\n");
  zr_report_info(token, SQL_ODBC_VER, buffer,
                 "ODBC Driver Manager Conformance Version: %s\n");
}

int zr_init_op(int token) {
  token_slot& slot = token_table[token];
  if (zr_tracing(TRACE_CALLS)) zr_trace_entry("zr_init_op");
  int odbc3 = slot.odbc_version == 3;
  if (zr_tracing(TRACE_DATA))
    zr_trace(TRACE_DATA, odbc3 ? "Selecting version ODBC3 for driver\n"
                               : "Selecting version ODBC2 for driver\n");
  SQLRETURN rc = zr_checked(
      token, SQL_HANDLE_ENV, "SQLSetEnvAttr",
      SQLSetEnvAttr(slot.henv, SQL_ATTR_ODBC_VERSION,
                    integer_value(odbc3 ? SQL_OV_ODBC3 : SQL_OV_ODBC2),
                    SQL_IS_INTEGER));
  if (rc != SQL_SUCCESS)
    return zr_leave("zr_init_op (ERR=Cannot set ODBC version)", ZR_ODBC_ERROR,
                    ZR_DETAIL_ODBC_VERSION);
  // The driver manager's tracing as a whole; its answers change nothing.
  // driver_tracing is 1 at the start-up only with a file named.  The flag
  // and the driver manager's switch change together (zr_tog_trace).
  if (zr_load(&zr_state.first_init) == 1) {
    zr_lock_driver_tracing();
    if (zr_load(&zr_state.driver_tracing) == 1 && zr_name_driver_trace_file())
      zr_set_driver_trace(token, 1);
    zr_unlock_driver_tracing();
  }
  SQLHDBC hdbc = SQL_NULL_HDBC;
  rc = zr_checked(token, SQL_HANDLE_DBC, ZR_NO_DIAGNOSTICS,
                  SQLAllocHandle(SQL_HANDLE_DBC, slot.henv, &hdbc));
  if (rc != SQL_SUCCESS) {
    if (hdbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    return zr_leave("zr_init_op (ERR=Cannot allocate DBC handle)",
                    ZR_ODBC_ERROR, ZR_DETAIL_ALLOC);
  }
  slot.hdbc = hdbc;
  // The timeouts bound the connect in both ODBC versions: the driver
  // manager hands them to an ODBC 2 driver as connect options.
  if (zr_state.timeout_value > 0) {
    const SQLINTEGER timeouts[] = {SQL_ATTR_LOGIN_TIMEOUT,
                                   SQL_ATTR_CONNECTION_TIMEOUT};
    for (SQLINTEGER attribute : timeouts)
      zr_checked(token, SQL_HANDLE_DBC, "SQLSetConnectAttr",
                 SQLSetConnectAttr(slot.hdbc, attribute,
                                   integer_value(zr_state.timeout_value),
                                   SQL_IS_INTEGER));
  }
  if (zr_tracing(TRACE_VERSIONS)) zr_report_manager(token);
  return zr_leave("zr_init_op (OK)", ZR_OK, 0);
}
