// send.cc - zr_send: runs one statement, or chooses a catalogue list.
//
// A timeout or broken link fails at once; every other failure of the
// statement is kept as the pending error that the next zr_result reports.
#include <string.h>

#include "core/diag.h"
#include "core/state.h"
#include "core/trace.h"

namespace {

// The match is case-sensitive and needs the leading space: "LIST DSN" picks the data sources,
// "DSN" alone picks nothing. A command with both words gets the data sources, as that test comes
// first. No match still returns ZR_OK, with CATALOG_NONE.
int choose_catalogue(token_slot& slot, const char* command) {
  if (strstr(command, " DSN") != nullptr)
    slot.catalog_kind = CATALOG_DATA_SOURCES;
  else if (strstr(command, " Driver") != nullptr)
    slot.catalog_kind = CATALOG_DRIVERS;
  else
    slot.catalog_kind = CATALOG_NONE;
  // Restarts the list, even when the same one is chosen again.
  slot.fetch_direction = SQL_FETCH_FIRST;
  return zr_leave("zr_send (OK)", ZR_OK, 0);
}

int send_statement(int token, const char* command) {
  zr_enter("zr_send");
  if (zr_token_refused("zr_send", token)) return 0;
  // Tested before the slot is touched, so a null command leaves the previous result and its
  // pending error in place.
  if (command == nullptr)
    return zr_leave("zr_send (ERR=null command)", ZR_BAD_PARAMETER, 0);
  token_slot& slot = token_table[token];
  slot.pending_error = 0;
  slot.result_lost = 0;
  if (zr_token_state(token) == TOKEN_SPECIAL)
    return choose_catalogue(slot, command);
  if (slot.hstmt == SQL_NULL_HSTMT)
    return zr_leave("zr_send (ERR=not connected)", ZR_BAD_TOKEN, 0);
  // Zeroed before the statement runs, so that after a failure zr_fetch finds no columns of the
  // previous result. The old cursor has to be closed too, or SQLExecDirect would fail with an
  // invalid cursor state.
  slot.column_count = 0;
  SQLFreeStmt(slot.hstmt, SQL_CLOSE);
  if (zr_tracing(TRACE_DATA))
    zr_trace_echo(TRACE_DATA, "Send", token, command, strlen(command));
  SQLRETURN rc = zr_checked(
      token, SQL_HANDLE_STMT, "SQLExecDirect",
      SQLExecDirect(slot.hstmt,
                    reinterpret_cast<SQLCHAR*>(const_cast<char*>(command)),
                    SQL_NTS));
  // SQL_SUCCESS_WITH_INFO and SQL_NO_DATA also take this branch, so a mere warning becomes a
  // pending error.
  if (rc != SQL_SUCCESS) {
    // Read before SQLFreeStmt below, since the next ODBC call on the handle discards its
    // diagnostic records.
    int lost_link = zr_last_diagnostic(SQL_HANDLE_STMT, token, 1);
    zr_name_silent_failure(
        rc == SQL_NO_DATA ? "the statement affected no rows"
        : rc == SQL_SUCCESS_WITH_INFO
            ? "the statement gave a warning without a message"
            : "the statement failed without a message");
    SQLFreeStmt(slot.hstmt, SQL_CLOSE);
    if (lost_link)
      return zr_leave("zr_send (ERR=Cannot execute SQL command)", ZR_ODBC_ERROR,
                      ZR_DETAIL_EXECUTE);
    slot.pending_error = 1;
    return zr_leave("zr_send (OK) pending error", ZR_OK, 0);
  }
  SQLSMALLINT count = 0;
  rc = zr_checked(token, SQL_HANDLE_STMT, "SQLNumResultCols",
                  SQLNumResultCols(slot.hstmt, &count));
  // A SELECT of two columns stores 2, an UPDATE 0. The -1 of a failed enquiry makes zr_fetch
  // answer "no data", as its test is column_count < 1.
  slot.column_count = zr_succeeded(rc) ? count : -1;
  if (zr_tracing(TRACE_DATA))
    zr_trace(TRACE_DATA, "Number of Columns[%d]: %d\n", token,
             slot.column_count);
  // "results columns" is the exit text exactly as trace readers know it.
  if (!zr_succeeded(rc))
    return zr_leave("zr_send (ERR=Cannot enquire about the results columns)",
                    ZR_ODBC_ERROR, ZR_DETAIL_COLUMNS);
  return zr_leave("zr_send (OK)", ZR_OK, 0);
}

}  // namespace

extern "C" {

ZR_API int ZR_CALL zr_send(int token, const char* command) {
  return zr_ended(token, send_statement(token, command));
}

}  // extern "C"
