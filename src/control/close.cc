// close.cc - zr_close releases one token, zr_exit every token and the
// initialised period.  Releasing is best effort: a failed step shows only
// in the diagnostic records and never stops the release.  zr_exit first
// waits for the calls that other threads are making on their tokens, and
// refuses those that begin after it did.
#include <string.h>

#include "connect/connect.h"
#include "control/control.h"
#include "core/diag.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/threads.h"
#include "core/trace.h"

namespace {

// Frees one handle of the token.  Records are read only when the driver
// manager kept the handle (SQL_ERROR): after any other answer it is gone.
void release_handle(int token, SQLSMALLINT handle_type, SQLHANDLE handle) {
  SQLRETURN rc = SQLFreeHandle(handle_type, handle);
  zr_checked(token, handle_type,
             rc == SQL_ERROR ? "SQLFreeHandle" : ZR_NO_DIAGNOSTICS, rc);
}

}  // namespace

void zr_release_connection(int token) {
  token_slot& slot = token_table[token];
  if (zr_token_state(token) == TOKEN_OPEN) {
    if (slot.hstmt != SQL_NULL_HSTMT) {
      release_handle(token, SQL_HANDLE_STMT, slot.hstmt);
      slot.hstmt = SQL_NULL_HSTMT;
    }
    if (slot.hdbc != SQL_NULL_HDBC)
      zr_checked(token, SQL_HANDLE_DBC, "SQLDisconnect",
                 SQLDisconnect(slot.hdbc));
  }
  if (slot.hdbc != SQL_NULL_HDBC) {
    release_handle(token, SQL_HANDLE_DBC, slot.hdbc);
    slot.hdbc = SQL_NULL_HDBC;
  }
  slot.connected = 0;
  slot.column_count = 0;
  // The texts of the connection may carry a password in the clear; nothing
  // reads them again.
  token_texts& texts = token_text[token];
  zr_wipe(texts.connection_string, sizeof texts.connection_string);
  zr_wipe(texts.completed_connection_string,
          sizeof texts.completed_connection_string);
  zr_wipe(texts.user_name, sizeof texts.user_name);
  zr_wipe(texts.data_source_name, sizeof texts.data_source_name);
}

namespace {

// Releases an active token: its connection, its environment handle, the
// texts kept for it and then the slot, which the hand-out may give out again.
void release_token(int token) {
  token_slot& slot = token_table[token];
  zr_release_connection(token);
  if (slot.henv != SQL_NULL_HENV) {
    release_handle(token, SQL_HANDLE_ENV, slot.henv);
    slot.henv = SQL_NULL_HENV;
  }
  // The daemon path is a connection string too: a password in it goes with
  // the token, and so do the other texts zr_init kept.
  token_texts& texts = token_text[token];
  zr_wipe(texts.daemon_path, sizeof texts.daemon_path);
  zr_wipe(texts.node_name, sizeof texts.node_name);
  zr_give_back_token(token);
}

int close_token(int token) {
  zr_enter("zr_close");
  if (zr_token_refused("zr_close", token)) return 0;
  release_token(token);
  return zr_leave("zr_close", ZR_OK, 0);
}

// zr_exit: ends the period.  PERIOD_ENDING, set under the library lock,
// refuses every call that begins from then on ("not initialised"), and
// keeps zr_init waiting; zr_exit then waits for the hand-outs and the calls
// already running, and releases the tokens alone.
void end_period() {
  zr_lock();
  // Another zr_exit is ending the period: it is over once that one returns.
  while (zr_state.initialised == PERIOD_ENDING) zr_wait();
  if (!zr_period_open(zr_state.initialised)) {
    zr_unlock();
    zr_trace(TRACE_COMMENTS, "Comment: not currently active\n");
    return;
  }
  zr_store(&zr_state.initialised, PERIOD_ENDING);
  while (zr_state.handing_out > 0) zr_wait();
  zr_unlock();
  zr_barrier();
  for (int token = 1; token <= TOKEN_LAST; ++token)
    while (zr_load_acquire(&token_table[token].in_call) != 0) zr_pause();
  for (int token = 0; token <= TOKEN_LAST; ++token) {
    if (zr_token_state(token) == TOKEN_FREE) continue;
    zr_enter("zr_close");
    release_token(token);
    zr_leave("zr_close", ZR_OK, 0);
  }
  zr_lock_driver_tracing();
  if (zr_load(&zr_state.driver_tracing) == 1) {
    SQLRETURN rc = zr_set_driver_trace(0, 0);
    if (rc != SQL_SUCCESS)
      zr_trace(TRACE_COMMENTS,
               "SQLSetConnectAttr error: SQL_ATTR_TRACE SQL_FALSE\n");
  }
  zr_store(&zr_state.driver_tracing, 0);
  zr_unlock_driver_tracing();
  zr_lock();
  zr_store_release(&zr_state.initialised, PERIOD_NONE);
  zr_wake_all();
  zr_unlock();
}

}  // namespace

extern "C" {

ZR_API int ZR_CALL zr_close(int token) {
  return zr_ended(token, close_token(token));
}

ZR_API void ZR_CALL zr_exit(void) {
  zr_enter("zr_exit");
  end_period();
  if (zr_tracing(TRACE_CALLS)) zr_trace_exit("zr_exit");
}

}  // extern "C"
