// connect.cc - zr_connect: connects a token to a data source, or makes it a
// catalogue token; probes the driver's catalogue functions and reports the
// database and driver versions.
#include "connect/connect.h"

#include <string.h>

#include "control/control.h"
#include "core/diag.h"
#include "core/state.h"
#include "core/trace.h"

namespace {

// The catalogue functions probed at connect; the position is the bit of
// function_support.
const SQLUSMALLINT kProbedFunctions[PROBED_FUNCTIONS] = {
    SQL_API_SQLTABLES,           SQL_API_SQLCOLUMNS,
    SQL_API_SQLSTATISTICS,       SQL_API_SQLPRIMARYKEYS,
    SQL_API_SQLFOREIGNKEYS,      SQL_API_SQLTABLEPRIVILEGES,
    SQL_API_SQLCOLUMNPRIVILEGES, SQL_API_SQLSPECIALCOLUMNS,
    SQL_API_SQLPROCEDURES,       SQL_API_SQLPROCEDURECOLUMNS};

void probe_functions(int token) {
  const token_slot& slot = token_table[token];
  unsigned int& support = token_text[token].function_support;
  support = 0;
  for (int i = 0; i < PROBED_FUNCTIONS; ++i) {
    SQLUSMALLINT flag = 0;
    SQLRETURN rc =
        zr_checked(token, SQL_HANDLE_DBC, "SQLGetFunctions",
                   SQLGetFunctions(slot.hdbc, kProbedFunctions[i], &flag));
    if (!zr_succeeded(rc)) flag = 0;
    if (flag != 0) support |= 1u << i;
  }
}

void read_names(int token) {
  SQLHDBC hdbc = token_table[token].hdbc;
  token_texts& texts = token_text[token];
  SQLSMALLINT length = 0;
  SQLRETURN rc = zr_checked(token, SQL_HANDLE_DBC, "SQLGetInfo",
                            SQLGetInfo(hdbc, SQL_USER_NAME, texts.user_name,
                                       sizeof texts.user_name, &length));
  if (rc == SQL_ERROR || length == 0) texts.user_name[0] = '\0';
  zr_checked(token, SQL_HANDLE_DBC, "SQLGetInfo",
             SQLGetInfo(hdbc, SQL_DATA_SOURCE_NAME, texts.data_source_name,
                        sizeof texts.data_source_name, nullptr));
}

}  // namespace

void zr_report_server(int token) {
  char* buffer = zr_call.server_info_text;
  zr_report_info(token, SQL_DBMS_NAME, buffer, "ODBC DBMS Name: %s\n");
  zr_report_info(token, SQL_DBMS_VER, buffer, "ODBC DBMS Version: %s\n");
  zr_report_info(token, SQL_DRIVER_NAME, buffer, "ODBC Driver Name: %s\n");
  zr_report_info(token, SQL_DRIVER_VER, buffer, "ODBC Driver Version: %s\n");
}

namespace {

int connect_token(int token, const char* hoststring) {
  zr_enter("zr_connect");
  zr_trace_masked("Hoststring", token, hoststring ? hoststring : "");
  if (zr_token_refused("zr_connect", token)) return 0;
  // The exit text has no closing bracket, exactly as callers' trace readers
  // know it.
  if (hoststring == nullptr || hoststring[0] == '\0')
    return zr_leave("zr_connect (ERR=empty hoststring", ZR_BAD_PARAMETER, 0);
  // A connection string cut to its field would connect to another data
  // source than the one named (the rest of a path, a later DSN segment).
  if (!zr_connection_string_fits(hoststring))
    return zr_leave(
        "zr_connect (ERR=hoststring too long for the connection "
        "string)",
        ZR_BAD_PARAMETER, 0);
  token_slot& slot = token_table[token];
  // A token that is set up already is released first and connected anew;
  // its state then follows the new connect.
  if (slot.hdbc != SQL_NULL_HDBC) zr_release_connection(token);
  zr_set_token_state(token, TOKEN_OPEN);
  slot.column_count = 0;
  slot.odbc_version = 0;
  slot.pending_error = 0;
  slot.result_lost = 0;
  zr_build_connection_string(token, hoststring);
  if (!zr_init_op(token)) return zr_leave_as_is("zr_connect (ERR)");
  if (zr_check_adminspecial(hoststring)) {
    zr_set_token_state(token, TOKEN_SPECIAL);
    slot.catalog_kind = CATALOG_NONE;
    slot.fetch_direction = SQL_FETCH_FIRST;
    return zr_leave("zr_connect (OK) special", ZR_OK, 0);
  }
  token_texts& texts = token_text[token];
  zr_trace_masked("Connection string", token, texts.connection_string);
  // The library has no window to show a dialog in: the driver is told not
  // to prompt, so that a refused connect comes back with the driver's own
  // reason.  It is made once; a retry would be one more failed login.
  SQLSMALLINT length = 0;
  SQLRETURN rc = zr_checked(
      token, SQL_HANDLE_DBC, "SQLDriverConnect",
      SQLDriverConnect(
          slot.hdbc, nullptr,
          reinterpret_cast<SQLCHAR*>(texts.connection_string),
          static_cast<SQLSMALLINT>(strlen(texts.connection_string)),
          reinterpret_cast<SQLCHAR*>(texts.completed_connection_string),
          COMPLETED_OFFERED, &length, SQL_DRIVER_NOPROMPT));
  zr_trace_masked("Returned Connection string", token,
                  texts.completed_connection_string);
  if (rc == SQL_NO_DATA) return zr_leave("zr_connect (ERR)", ZR_NO_DATA_YET, 0);
  if (rc == SQL_ERROR) {
    zr_last_diagnostic(SQL_HANDLE_DBC, token, 0);
    zr_name_silent_failure("the connect failed without a message");
    return zr_leave("zr_connect (ERR)", ZR_ODBC_ERROR, ZR_DETAIL_CONNECT);
  }
  slot.connected = 1;
  if (zr_succeeded(rc)) read_names(token);
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  rc = zr_checked(token, SQL_HANDLE_STMT, ZR_NO_DIAGNOSTICS,
                  SQLAllocHandle(SQL_HANDLE_STMT, slot.hdbc, &hstmt));
  if (rc != SQL_SUCCESS) {
    if (hstmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    return zr_leave("zr_connect (ERR)", ZR_ODBC_ERROR, ZR_DETAIL_ALLOC);
  }
  slot.hstmt = hstmt;
  // Every statement of the token runs on this handle: the timeout, set once
  // here, bounds each of them.  The driver's answer changes nothing.
  if (zr_state.timeout_value > 0)
    zr_checked(token, SQL_HANDLE_STMT, "SQLSetStmtAttr",
               SQLSetStmtAttr(hstmt, SQL_ATTR_QUERY_TIMEOUT,
                              reinterpret_cast<SQLPOINTER>(
                                  static_cast<SQLULEN>(zr_state.timeout_value)),
                              SQL_IS_UINTEGER));
  probe_functions(token);
  if (zr_tracing(TRACE_VERSIONS)) zr_report_server(token);
  return zr_leave("zr_connect (OK)", ZR_OK, 0);
}

}  // namespace

extern "C" {

ZR_API int ZR_CALL zr_connect(int token, const char* hoststring) {
  return zr_ended(token, connect_token(token, hoststring));
}

}  // extern "C"
