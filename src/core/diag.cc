// diag.cc - the diagnostic records of the driver manager: printed on
// standard output under TRACE_DIAGNOSTICS, and the message of the last one
// kept in error_text for zr_qerr.
#include "core/diag.h"

#include <stdio.h>
#include <string.h>

#include "core/state.h"
#include "core/trace.h"

namespace {

SQLHANDLE handle_of(int token, SQLSMALLINT handle_type) {
  const token_slot& slot = token_table[token];
  switch (handle_type) {
    case SQL_HANDLE_ENV:
      return slot.henv;
    case SQL_HANDLE_DBC:
      return slot.hdbc;
    case SQL_HANDLE_STMT:
      return slot.hstmt;
    default:
      return SQL_NULL_HANDLE;
  }
}

int is_timeout_state(const char* sqlstate) {
  return strcmp(sqlstate, "HYT00") == 0 || strcmp(sqlstate, "HYT01") == 0 ||
         strcmp(sqlstate, "08S01") == 0;
}

}  // namespace

void zr_show_diagnostics(int token, SQLRETURN result_code,
                         SQLSMALLINT handle_type, const char* function_name) {
  if (!zr_tracing(TRACE_DIAGNOSTICS)) return;
  if (result_code != SQL_ERROR && result_code != SQL_SUCCESS_WITH_INFO) return;
  SQLHANDLE handle = handle_of(token, handle_type);
  printf("Error diagnostics for %s: ", function_name);
  printf(result_code == SQL_SUCCESS_WITH_INFO
             ? "SQL_SUCCESS_WITH_INFO (state code text)\n"
             : "SQL_ERROR (state code text)\n");
  if (handle == SQL_NULL_HANDLE) return;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR sqlstate[6] = {0};
    SQLINTEGER native_error = 0;
    SQLCHAR message[DIAG_MESSAGE_SIZE] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLGetDiagRec(handle_type, handle, record, sqlstate, &native_error,
                      message, DIAG_MESSAGE_SIZE, &length);
    if (!zr_succeeded(rc)) break;
    printf("      %s %d %s\n", reinterpret_cast<char*>(sqlstate),
           static_cast<int>(native_error), reinterpret_cast<char*>(message));
  }
}

int zr_last_diagnostic(SQLSMALLINT handle_type, int token,
                       int report_timeouts) {
  zr_state.error_text[0] = '\0';
  SQLHANDLE handle = handle_of(token, handle_type);
  if (handle == SQL_NULL_HANDLE) return 0;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR sqlstate[6] = {0};
    SQLCHAR message[DIAG_MESSAGE_SIZE] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handle_type, handle, record, sqlstate, nullptr,
                                 message, DIAG_MESSAGE_SIZE, &length);
    if (!zr_succeeded(rc)) return 0;
    snprintf(zr_state.error_text, sizeof zr_state.error_text, "%s",
             reinterpret_cast<char*>(message));
    if (report_timeouts == 1 &&
        is_timeout_state(reinterpret_cast<char*>(sqlstate)))
      return 1;
  }
}
