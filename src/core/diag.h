// diag.h - ODBC diagnostics, and the one checked path of every ODBC call
// whose result the library examines.
#ifndef ZORVEL_CORE_DIAG_H
#define ZORVEL_CORE_DIAG_H

#include "core/state.h"

// Under TRACE_DIAGNOSTICS, for SQL_ERROR and SQL_SUCCESS_WITH_INFO: the
// line "Error diagnostics for <function_name>: ..." and the records of the
// token's handle of handle_type on standard output.
void zr_show_diagnostics(int token, SQLRETURN result_code,
                         SQLSMALLINT handle_type, const char* function_name);
// The message of the handle's last record into error_text ("" without a
// record); with report_timeouts 1, returns 1 when a record carries "HYT00",
// "HYT01" or "08S01", else 0.
int zr_last_diagnostic(SQLSMALLINT handle_type, int token, int report_timeouts);
// After zr_last_diagnostic found no record (error_text empty): cause in its
// place, so that zr_qerr never answers a failure with an empty text.
void zr_name_silent_failure(const char* cause);

// The one path for every ODBC call whose result the library examines: the
// result goes to zr_show_diagnostics under function_name and comes back.
// ZR_NO_DIAGNOSTICS marks the few calls whose records are never shown (an
// allocation whose handle does not exist, the driver manager's tracing).
#define ZR_NO_DIAGNOSTICS nullptr
inline SQLRETURN zr_checked(int token, SQLSMALLINT handle_type,
                            const char* function_name, SQLRETURN result) {
  // Only these two answers have records to show.
  if (function_name != ZR_NO_DIAGNOSTICS &&
      (result == SQL_ERROR || result == SQL_SUCCESS_WITH_INFO))
    zr_show_diagnostics(token, result, handle_type, function_name);
  return result;
}

inline int zr_succeeded(SQLRETURN result) {
  return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

#endif  // ZORVEL_CORE_DIAG_H
