// fetch.cc - zr_fetch: the next data row of the open cursor, or the next
// catalogue entry.  The row loop: the work is expanded in zr_fetch, which
// ends the mark of the call (core/state.h) through the slot it holds.
#include <stdio.h>

#include "core/diag.h"
#include "core/state.h"
#include "core/trace.h"
#include "query/rows.h"

namespace {

// A zr_fetch after a failed fetch on the same cursor: the rows after the
// failure never came, so the result may not end as if complete.
int fetch_lost(int* row_status) {
  snprintf(zr_call.error_text, sizeof zr_call.error_text, "%s",
           "the rest of the result was lost when a fetch failed");
  *row_status = ZR_ROW_FAILED;
  return zr_leave("zr_fetch (ERR_ODBCLB)", ZR_ODBC_ERROR, ZR_DETAIL_FETCH);
}

// After the preamble: the row, the end of the result or a failure.
ZR_ROW_INLINE int fetch_row(int token, token_slot& slot, char* row_buffer,
                            int* row_status, int* row_length,
                            char* delimiter_copy, int* delimiter_copy_length,
                            unsigned switches) {
  zr_copy_delimiter(slot, delimiter_copy, delimiter_copy_length);
  if (zr_token_state(token) == TOKEN_SPECIAL)
    return zr_catalogue_fetch(token, row_buffer, row_status, row_length);
  if (slot.column_count < 1 || slot.result_lost) {
    if (slot.result_lost) return fetch_lost(row_status);
    *row_status = ZR_NO_ROW;
    return zr_leave("zr_fetch (OK - no data)", ZR_OK, 0);
  }
  // A result column count (set by zr_send on the token's statement handle)
  // goes back to 0 whenever that handle is released: the handle is there.
  SQLRETURN rc =
      zr_checked(token, SQL_HANDLE_STMT, "SQLFetch", SQLFetch(slot.hstmt));
  if (rc == SQL_ERROR) {
    zr_last_diagnostic(SQL_HANDLE_STMT, token, 0);
    zr_name_silent_failure("the row could not be fetched, without a message");
    slot.result_lost = 1;
    *row_status = ZR_ROW_FAILED;
    return zr_leave("zr_fetch (ERR_ODBCLB)", ZR_ODBC_ERROR, ZR_DETAIL_FETCH);
  }
  if (rc == SQL_NO_DATA) {
    *row_status = ZR_NO_ROW;
    return zr_leave("zr_fetch (OK - no data)", ZR_OK, 0);
  }
  if (!zr_read_row(token, ROW_DATA, row_buffer, ROW_BUFFER_SIZE, row_length,
                   switches)) {
    *row_status = ZR_ROW_FAILED;
    return zr_leave_as_is("zr_fetch (ERR_ODBCLB)");
  }
  if (zr_traced(switches, TRACE_DATA))
    zr_trace_echo(TRACE_DATA, "Fetch", token, row_buffer,
                  static_cast<size_t>(*row_length));
  return zr_leave_traced(switches, "zr_fetch (OK)", ZR_OK, 0);
}

}  // namespace

extern "C" {

// The mark of the call is ended through the slot, which the work holds
// already, rather than by the token number.
ZR_API int ZR_CALL zr_fetch(int token, char* row_buffer, int* row_status,
                            int* row_length, char* delimiter_copy,
                            int* delimiter_copy_length) {
  // Read once: the driver manager's calls below leave the compiler no other
  // way to know that no switch changed.
  const unsigned switches = zr_trace_switches();
  zr_enter_traced(switches, "zr_fetch");
  if (zr_row_arguments_missing("zr_fetch", row_buffer, row_status, row_length,
                               delimiter_copy, delimiter_copy_length))
    return 0;
  *row_status = ZR_ROW;
  if (zr_token_refused("zr_fetch", token)) {
    *row_status = ZR_ROW_TOKEN;
    zr_call_end(token);
    return 0;
  }
  token_slot& slot = token_table[token];
  const int result = fetch_row(token, slot, row_buffer, row_status, row_length,
                               delimiter_copy, delimiter_copy_length, switches);
  zr_slot_call_end(slot);
  return result;
}

}  // extern "C"
