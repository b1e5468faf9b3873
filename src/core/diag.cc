// diag.cc - the diagnostic records of the driver manager: printed on
// standard output under TRACE_DIAGNOSTICS (each line written whole, with
// nothing left in a buffer), and the message of the last one kept in the
// calling thread's error_text for zr_qerr.  A message that quotes a password
// of the token's connection string shows it as asterisks.
#include "core/diag.h"

#include <stdio.h>
#include <string.h>

#include "core/host.h"
#include "core/line.h"
#include "core/passwords.h"
#include "core/platform.h"
#include "core/state.h"
#include "core/trace.h"

namespace {

// Indexes token_table without a range check, so the caller must pass a valid slot. A handle type
// without a field here gives a null handle, which both readers of records take as nothing to read.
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

// 08S01 is the ODBC state for a failed communication link, so a lost connection is reported in the
// same way as the two expired timeouts.
int is_timeout_state(const char* sqlstate) {
  return strcmp(sqlstate, "HYT00") == 0 || strcmp(sqlstate, "HYT01") == 0 ||
         strcmp(sqlstate, "08S01") == 0;
}

// The last record that a failed call's trace showed, the calling thread's
// (state.h): a driver may hand each record out only once (the SQLite driver
// does), and iODBC, unlike unixODBC, keeps no copy of a driver's records;
// zr_last_diagnostic then finds none left, and takes this one, so that
// zr_qerr says the same with TRACE_DIAGNOSTICS on or off.
shown_record& last_shown() { return zr_call.last_shown; }

void show_records(SQLSMALLINT handle_type, SQLHANDLE handle,
                  SQLRETURN result_code, const char* function_name,
                  const char* secrets) {
  zr_line line;
  zr_line_start(&line, ZR_STDOUT, 0);
  zr_line_text(&line, "Error diagnostics for ");
  zr_line_text(&line, function_name);
  // "(state code text)" is part of the header as callers read it, not a
  // placeholder: the records follow on lines of their own.
  zr_line_text(&line, result_code == SQL_SUCCESS_WITH_INFO
                          ? ": SQL_SUCCESS_WITH_INFO (state code text)\n"
                          : ": SQL_ERROR (state code text)\n");
  zr_line_end(&line);
  zr_wipe(&last_shown(), sizeof(shown_record));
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
    zr_scrub_message(reinterpret_cast<char*>(message), DIAG_MESSAGE_SIZE,
                     secrets);
    if (result_code == SQL_ERROR) {
      last_shown().handle = handle;
      last_shown().handle_type = handle_type;
      last_shown().timeout |=
          is_timeout_state(reinterpret_cast<char*>(sqlstate));
      memcpy(last_shown().message, message, sizeof last_shown().message);
    }
    zr_line_start(&line, ZR_STDOUT, 0);
    zr_line_format(&line, "      %s %d %s\n", reinterpret_cast<char*>(sqlstate),
                   static_cast<int>(native_error),
                   reinterpret_cast<char*>(message));
    zr_line_end(&line);
  }
}

}  // namespace

void zr_show_diagnostics(int token, SQLRETURN result_code,
                         SQLSMALLINT handle_type, const char* function_name) {
  if (!zr_tracing(TRACE_DIAGNOSTICS)) return;
  if (result_code != SQL_ERROR && result_code != SQL_SUCCESS_WITH_INFO) return;
  SQLHANDLE handle = handle_of(token, handle_type);
  show_records(handle_type, handle, result_code, function_name,
               token_text[token].connection_string);
}

namespace {

int read_last_diagnostic(SQLSMALLINT handle_type, int token,
                         int report_timeouts) {
  char* const error_text = zr_call.error_text;
  error_text[0] = '\0';
  SQLHANDLE handle = handle_of(token, handle_type);
  if (handle == SQL_NULL_HANDLE) return 0;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR sqlstate[6] = {0};
    SQLCHAR message[DIAG_MESSAGE_SIZE] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handle_type, handle, record, sqlstate, nullptr,
                                 message, DIAG_MESSAGE_SIZE, &length);
    if (!zr_succeeded(rc) && record == 1 && last_shown().handle == handle &&
        last_shown().handle_type == handle_type) {
      snprintf(error_text, ERROR_TEXT_SIZE, "%s", last_shown().message);
      return report_timeouts == 1 && last_shown().timeout;
    }
    if (!zr_succeeded(rc)) return 0;
    snprintf(error_text, ERROR_TEXT_SIZE, "%s",
             reinterpret_cast<char*>(message));
    zr_scrub_message(error_text, ERROR_TEXT_SIZE,
                     token_text[token].connection_string);
    if (report_timeouts == 1 &&
        is_timeout_state(reinterpret_cast<char*>(sqlstate)))
      return 1;
  }
}

}  // namespace

// The record shown is of the call just failed, and of no later one.
int zr_last_diagnostic(SQLSMALLINT handle_type, int token,
                       int report_timeouts) {
  int timeout = read_last_diagnostic(handle_type, token, report_timeouts);
  zr_wipe(&last_shown(), sizeof(shown_record));
  return timeout;
}

void zr_name_silent_failure(const char* cause) {
  char* const error_text = zr_call.error_text;
  if (error_text[0] == '\0') snprintf(error_text, ERROR_TEXT_SIZE, "%s", cause);
}
