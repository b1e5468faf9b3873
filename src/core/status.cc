// status.cc - the two status queries, which answer the calling thread's
// last outcome.
#include <stdio.h>

#include "core/state.h"

extern "C" {

ZR_API int ZR_CALL zr_qern(void) { return zr_call.status_number; }

// The texts are exact on purpose, however they read ("connection" in the
// singular; the blank before the colon and the line end of the last):
// callers compare them as they stand.
ZR_API const char* ZR_CALL zr_qerr(void) {
  call_state& call = zr_call;
  switch (call.status_number) {
    case ZR_OK:
      return "OK";
    case ZR_NO_DATA_YET:
      return "No data yet";
    case ZR_BAD_TOKEN:
      return "Invalid server token";
    case ZR_TOO_MANY_TOKENS:
      return "Too many SQL connection";
    case ZR_ODBC_ERROR:
      switch (call.status_detail) {
        case ZR_DETAIL_CONNECT:
        case ZR_DETAIL_EXECUTE:
        case ZR_DETAIL_FETCH:
        case ZR_DETAIL_COLUMN:
          return call.error_text;
        default:
          return "ODBC Library error";
      }
    default:
      snprintf(call.error_text, sizeof call.error_text,
               "Unknown error number : %d\n", call.status_number);
      return call.error_text;
  }
}

}  // extern "C"
