// settings.cc - the token settings: delimiter, the no-op zr_tog_comp, the
// driver manager's tracing, and the driver's version text.
#include <stdio.h>
#include <string.h>

#include "connect/connect.h"
#include "core/diag.h"
#include "core/state.h"
#include "core/threads.h"
#include "core/trace.h"

namespace {

int set_delimiter(int token, const char* text) {
  zr_enter("zr_delimiter");
  zr_trace(TRACE_DATA, "Delimiter[%d]: %c\n", token, text ? text[0] : '\0');
  if (zr_token_refused("zr_delimiter", token)) return 0;
  if (text == nullptr)
    return zr_leave("zr_delimiter (ERR=null delimiter)", ZR_BAD_PARAMETER, 0);
  token_slot& slot = token_table[token];
  int length = 0;
  for (; length < 3 && text[length] != '\0'; ++length)
    slot.delimiter[length] = text[length];
  for (int i = length; i < 4; ++i) slot.delimiter[i] = '\0';
  slot.delimiter_length = length;
  return zr_leave("zr_delimiter (OK)", ZR_OK, 0);
}

int toggle_compression(int token) {
  zr_enter("zr_tog_comp");
  if (zr_token_refused("zr_tog_comp", token)) return 0;
  return zr_leave("zr_tog_comp (OK)", ZR_OK, 0);
}

int toggle_driver_tracing(int token) {
  zr_enter("zr_tog_trace");
  if (zr_token_refused("zr_tog_trace", token)) return 0;
  // The flag and the driver manager's switch change together: two threads
  // toggling at once leave them agreeing.
  zr_lock_driver_tracing();
  // Switched on only into the file the library names.
  if (zr_load(&zr_state.driver_tracing) != 1 && !zr_name_driver_trace_file()) {
    zr_unlock_driver_tracing();
    return zr_leave("zr_tog_trace (ERR=no driver trace file named)",
                    ZR_ODBC_ERROR, ZR_DETAIL_TRACE);
  }
  const int tracing = zr_load(&zr_state.driver_tracing) == 1 ? 0 : 1;
  zr_store(&zr_state.driver_tracing, tracing);
  SQLRETURN rc = zr_set_driver_trace(token, tracing);
  zr_unlock_driver_tracing();
  if (rc != SQL_SUCCESS)
    return zr_leave("zr_tog_trace (ERR=Cannot toggle server tracing)",
                    ZR_ODBC_ERROR, ZR_DETAIL_TRACE);
  return zr_leave("zr_tog_trace (OK)", ZR_OK, 0);
}

const char* server_version(int token) {
  zr_enter("zr_server_vsn");
  if (zr_token_refused("zr_server_vsn", token)) return " ";
  token_slot& slot = token_table[token];
  char* text = zr_call.server_version_text;
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQL_ERROR;
  // Any connection handle the token holds is asked, connected or not (an
  // unconnected one answers with an error of the driver manager); a
  // catalogue token and a token without a handle are not.
  if (zr_token_state(token) == TOKEN_OPEN && slot.hdbc != SQL_NULL_HDBC)
    rc = zr_checked(
        token, SQL_HANDLE_DBC, "SQLGetInfo",
        SQLGetInfo(slot.hdbc, SQL_DRIVER_VER, text, INFO_OFFERED, &length));
  if (!zr_succeeded(rc) || length == 0) strcpy(text, " ");
  zr_leave("zr_server_vsn (OK)", ZR_OK, 0);
  return text;
}

}  // namespace

extern "C" {

ZR_API int ZR_CALL zr_delimiter(int token, const char* text) {
  return zr_ended(token, set_delimiter(token, text));
}

ZR_API int ZR_CALL zr_tog_comp(int token) {
  return zr_ended(token, toggle_compression(token));
}

ZR_API int ZR_CALL zr_tog_trace(int token) {
  return zr_ended(token, toggle_driver_tracing(token));
}

ZR_API const char* ZR_CALL zr_server_vsn(int token) {
  return zr_ended(token, server_version(token));
}

}  // extern "C"
