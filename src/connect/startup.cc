// startup.cc - zr_init: the start-up from the environment, and the handing
// out of tokens; zr_version.  The start-up and the choice of a slot run
// under the library lock, so that the environment is read once and no two
// threads are given the same token; the environment handle is allocated
// outside it.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "connect/connect.h"
#include "core/diag.h"
#include "core/host.h"
#include "core/state.h"
#include "core/threads.h"
#include "core/trace.h"

namespace {

const char kVersionTag[] = "zrl3B3intel_nt";

// With the library lock held.
void zr_load_settings() {
  // Before any driver opens a socket or a file: none of them may become the
  // standard error that the trace writes to.
  zr_keep_standard_descriptors();
  const int period = zr_prepare_barrier();
  const char* trace = getenv("ODBC_LIBRARY_TRACE");
  if (trace != nullptr) {
    if (trace[0] >= '0' && trace[0] <= '4') {
      zr_traceon(trace[0] - '0');
    } else {
      for (int i = 0; i < TRACE_SWITCHES; ++i) zr_traceon(i);
    }
  }
  const char* trace_file = getenv("ODBC_DRIVER_TRACE_FILE");
  // A name too long for its field would name another file: it counts as
  // not set.
  if (trace_file != nullptr &&
      strlen(trace_file) < sizeof zr_state.driver_trace_file) {
    snprintf(zr_state.driver_trace_file, sizeof zr_state.driver_trace_file,
             "%s", trace_file);
    zr_store(&zr_state.driver_tracing, 1);
  }
  const char* timeout = getenv("ODBC_TIMEOUT_VALUE");
  if (timeout != nullptr) {
    errno = 0;
    long seconds = strtol(timeout, nullptr, 10);
    // A number beyond the 32-bit range counts as not set.
    if (errno == 0 && seconds > 0 && seconds <= INT_MAX) {
      zr_state.timeout_value = static_cast<int>(seconds);
      zr_trace(TRACE_DATA, "Time value: %d\n", zr_state.timeout_value);
    }
  }
  for (int i = 0; i <= TOKEN_LAST; ++i) zr_set_token_state(i, TOKEN_FREE);
  zr_store_release(&zr_state.initialised, period);
  zr_trace(TRACE_VERSIONS, "ZORVEL Library Version: %s\n", kVersionTag);
}

// Copies text, which too_long has passed, into a field of TEXT_FIELD_SIZE.
void copy_text(char* field, const char* text) {
  size_t n = strnlen(text, TEXT_LIMIT);
  memcpy(field, text, n);
  field[n] = '\0';
}

int too_long(const char* text) {
  return text == nullptr || strnlen(text, TEXT_LIMIT) >= TEXT_LIMIT;
}

}  // namespace

extern "C" {

ZR_API int ZR_CALL zr_init(const char* node_name, const char* daemon_path,
                           const char* ipc_envvar, int* token) {
  zr_streams_afresh();
  zr_lock();
  // A zr_exit that is ending the period on another thread ends it first.
  while (zr_state.initialised == PERIOD_ENDING) zr_wait();
  if (zr_state.initialised == PERIOD_NONE) {
    zr_store(&zr_state.first_init, 1);
    zr_load_settings();
  } else {
    zr_store(&zr_state.first_init, 0);
  }
  if (zr_tracing(TRACE_CALLS)) zr_trace_entry("zr_init");
  int found = -1;
  for (int i = 1; i <= TOKEN_LAST; ++i) {
    if (zr_load_acquire(&token_states[i]) == TOKEN_FREE) {
      found = i;
      break;
    }
  }
  // The slot is taken only for a call that will try to hand it out.
  const int refused = found == -1 || token == nullptr ||
                      too_long(daemon_path) || too_long(node_name) ||
                      ipc_envvar == nullptr;
  if (!refused) {
    zr_set_token_state(found, TOKEN_TAKEN);
    ++zr_state.handing_out;
  }
  zr_unlock();
  if (token != nullptr) *token = found;
  if (zr_tracing(TRACE_DATA)) {
    const char* node = node_name ? node_name : "";
    const char* ipc = ipc_envvar ? ipc_envvar : "";
    zr_trace_echo(TRACE_DATA, "Node", found, node, strlen(node));
    zr_trace_masked("Daemon path", found, daemon_path ? daemon_path : "");
    zr_trace_echo(TRACE_DATA, "IPC envvar", found, ipc, strlen(ipc));
  }
  if (found == -1)
    return zr_leave("zr_init (ERR=too many database connections)",
                    ZR_TOO_MANY_TOKENS, 0);
  if (token == nullptr)
    return zr_leave("zr_init (ERR=bad token parameter)", ZR_BAD_PARAMETER, 0);
  if (too_long(daemon_path))
    return zr_leave("zr_init (ERR=bad server daemon name parameter)",
                    ZR_BAD_PARAMETER, 0);
  if (too_long(node_name))
    return zr_leave("zr_init (ERR=bad server node name parameter)",
                    ZR_BAD_PARAMETER, 0);
  if (ipc_envvar == nullptr)
    return zr_leave("zr_init (ERR=bad ipc envvar parameter)", ZR_BAD_PARAMETER,
                    0);
  // Both texts are copied only once every argument has passed, so that a
  // refused call leaves nothing of them (the daemon path may hold a
  // password) in a slot that stays free.
  SQLHENV henv = SQL_NULL_HENV;
  const int allocated =
      zr_checked(found, SQL_HANDLE_ENV, ZR_NO_DIAGNOSTICS,
                 SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv)) ==
      SQL_SUCCESS;
  if (allocated) {
    token_slot& slot = token_table[found];
    token_texts& texts = token_text[found];
    copy_text(texts.daemon_path, daemon_path);
    copy_text(texts.node_name, node_name);
    slot.henv = henv;
    slot.hdbc = SQL_NULL_HDBC;
    slot.hstmt = SQL_NULL_HSTMT;
    slot.connected = 0;
    slot.column_count = 0;
    slot.delimiter_length = 1;
    slot.delimiter[0] = '~';
    // Nothing of the slot's earlier use is read before zr_connect sets it.
    slot.pending_error = 0;
    slot.result_lost = 0;
    slot.catalog_kind = CATALOG_NONE;
    slot.fetch_direction = SQL_FETCH_FIRST;
  } else if (henv != SQL_NULL_HENV) {
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
  }
  zr_lock();
  if (allocated)
    zr_store_release(&token_states[found], TOKEN_OPEN);
  else
    zr_give_back_token(found);
  if (--zr_state.handing_out == 0) zr_wake_all();
  zr_unlock();
  if (!allocated)
    return zr_leave("zr_init (ERR=Cannot allocate ENV handle)", ZR_ODBC_ERROR,
                    ZR_DETAIL_ALLOC);
  return zr_leave("zr_init (OK)", ZR_OK, 0);
}

ZR_API const char* ZR_CALL zr_version(void) { return kVersionTag; }

}  // extern "C"
