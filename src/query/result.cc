// result.cc - zr_result: the header row, the row count or the pending
// error of the last statement; zr_startfetch.
#include <stdio.h>
#include <string.h>

#include "core/diag.h"
#include "core/state.h"
#include "core/trace.h"
#include "query/rows.h"

namespace {

// The cases are tried in a fixed order: pending error, catalogue token, missing handle, columns,
// row count. A failed zr_send leaves column_count at 0, so without the pending_error test the call
// would go on to SQLRowCount instead of reporting the failure.
int header_or_count(int token, char* row_buffer, int* row_status,
                    int* row_length, char* delimiter_copy,
                    int* delimiter_copy_length) {
  zr_enter("zr_result");
  if (zr_row_arguments_missing("zr_result", row_buffer, row_status, row_length,
                               delimiter_copy, delimiter_copy_length))
    return 0;
  *row_status = ZR_ROW;
  if (zr_token_refused("zr_result", token)) {
    *row_status = ZR_ROW_TOKEN;
    return 0;
  }
  token_slot& slot = token_table[token];
  zr_copy_delimiter(slot, delimiter_copy, delimiter_copy_length);
  if (slot.pending_error == 1) {
    *row_status = ZR_ROW_FAILED;
    return zr_leave("zr_result (ERR_ODBCLB)", ZR_ODBC_ERROR, ZR_DETAIL_EXECUTE);
  }
  if (zr_token_state(token) == TOKEN_SPECIAL)
    return zr_catalogue_header(token, row_buffer, row_length, delimiter_copy,
                               *delimiter_copy_length);
  // Has to follow the catalogue branch: a catalogue token has no statement handle either, yet it
  // is valid.
  if (slot.hstmt == SQL_NULL_HSTMT) {
    *row_status = ZR_ROW_TOKEN;
    return zr_leave("zr_result (ERR=not connected)", ZR_BAD_TOKEN, 0);
  }
  // Both 0 (no result columns) and -1 (SQLNumResultCols failed in zr_send) fall through to the row
  // count.
  if (slot.column_count > 0) {
    *row_length = 0;
    if (!zr_get_row(token, ROW_HEADER, row_buffer, ROW_BUFFER_SIZE,
                    row_length)) {
      *row_status = ZR_ROW_FAILED;
      return zr_leave_as_is("zr_result (ERR_ODBCLB from zr_get_row)");
    }
    zr_trace_echo(TRACE_DATA, "Results", token, row_buffer,
                  static_cast<size_t>(*row_length));
    return zr_leave("zr_result (OK)", ZR_OK, 0);
  }
  SQLLEN count = 0;
  SQLRETURN rc = zr_checked(token, SQL_HANDLE_STMT, "SQLRowCount",
                            SQLRowCount(slot.hstmt, &count));
  // A count the driver cannot give is no error here: the caller gets ZR_NO_ROW with ZR_OK, and
  // row_length keeps its old value.
  if (!zr_succeeded(rc)) {
    *row_status = ZR_NO_ROW;
    return zr_leave("zr_result (OK - no data)", ZR_OK, 0);
  }
  // The count in full signed decimal: SQLLEN is 64 bits wide on 64-bit Linux.
  char text[24];
  // The longest text, -9223372036854775808, needs 20 characters and the NUL, within the 24. The
  // NUL is not copied to the caller: a count of 3 gives "3" with row_length 1.
  int length =
      snprintf(text, sizeof text, "%lld", static_cast<long long>(count));
  memcpy(row_buffer, text, static_cast<size_t>(length));
  *row_length = length;
  if (zr_tracing(TRACE_DATA))
    zr_trace(TRACE_DATA, "Number of Rows[%d]: %s\n", token, text);
  return zr_leave("zr_result (OK)", ZR_OK, 0);
}

// Checks the token and nothing more; the cursor does not move, and zr_fetch does not depend on
// this call.
int start_fetch(int token) {
  zr_enter("zr_startfetch");
  if (zr_token_refused("zr_startfetch", token)) return 0;
  return zr_leave("zr_startfetch (OK)", ZR_OK, 0);
}

}  // namespace

extern "C" {

ZR_API int ZR_CALL zr_result(int token, char* row_buffer, int* row_status,
                             int* row_length, char* delimiter_copy,
                             int* delimiter_copy_length) {
  return zr_ended(token,
                  header_or_count(token, row_buffer, row_status, row_length,
                                  delimiter_copy, delimiter_copy_length));
}

ZR_API int ZR_CALL zr_startfetch(int token) {
  return zr_ended(token, start_fetch(token));
}

}  // extern "C"
