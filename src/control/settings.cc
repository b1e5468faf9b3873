// settings.cc - the token settings: delimiter, the no-op zr_tog_comp, the
// driver manager's tracing, and the driver's version text.
#include <stdio.h>
#include <string.h>

#include "connect/connect.h"
#include "core/diag.h"
#include "core/state.h"
#include "core/trace.h"

extern "C" {

ZR_API int ZR_CALL zr_delimiter(int token, const char* text) {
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

ZR_API int ZR_CALL zr_tog_comp(int token) {
  zr_enter("zr_tog_comp");
  if (zr_token_refused("zr_tog_comp", token)) return 0;
  return zr_leave("zr_tog_comp (OK)", ZR_OK, 0);
}

ZR_API int ZR_CALL zr_tog_trace(int token) {
  zr_enter("zr_tog_trace");
  if (zr_token_refused("zr_tog_trace", token)) return 0;
  // Switched on only into the file the library names.
  if (zr_state.driver_tracing != 1 && !zr_name_driver_trace_file())
    return zr_leave("zr_tog_trace (ERR=no driver trace file named)",
                    ZR_ODBC_ERROR, ZR_DETAIL_TRACE);
  zr_state.driver_tracing = zr_state.driver_tracing == 1 ? 0 : 1;
  SQLRETURN rc = zr_set_driver_trace(token, zr_state.driver_tracing);
  if (rc != SQL_SUCCESS)
    return zr_leave("zr_tog_trace (ERR=Cannot toggle server tracing)",
                    ZR_ODBC_ERROR, ZR_DETAIL_TRACE);
  return zr_leave("zr_tog_trace (OK)", ZR_OK, 0);
}

ZR_API const char* ZR_CALL zr_server_vsn(int token) {
  zr_enter("zr_server_vsn");
  if (zr_token_refused("zr_server_vsn", token)) return " ";
  token_slot& slot = token_table[token];
  char* text = zr_state.server_version_text;
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQL_ERROR;
  // Any connection handle the token holds is asked, connected or not (an
  // unconnected one answers with an error of the driver manager); a
  // catalogue token and a token without a handle are not.
  if (token_states[token] == TOKEN_OPEN && slot.hdbc != SQL_NULL_HDBC)
    rc = zr_checked(
        token, SQL_HANDLE_DBC, "SQLGetInfo",
        SQLGetInfo(slot.hdbc, SQL_DRIVER_VER, text, INFO_OFFERED, &length));
  if (!zr_succeeded(rc) || length == 0) strcpy(text, " ");
  zr_leave("zr_server_vsn (OK)", ZR_OK, 0);
  return text;
}

}  // extern "C"
