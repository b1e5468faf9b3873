// state.h - the library's process-wide state and its internal interfaces.
//
// One library_state record and one token_table, both zero at load.  Every
// internal step of the library is declared here; only the functions of
// zorvel2.h are visible from outside the library.
#ifndef ZORVEL_CORE_STATE_H
#define ZORVEL_CORE_STATE_H

// On Windows the ODBC headers need the base types of platform.h first.
// clang-format off
#include "core/platform.h"
#include <sql.h>
#include <sqlext.h>
// clang-format on

#include "zorvel2.h"

// Token states.
enum { TOKEN_FREE = 0, TOKEN_OPEN = 1, TOKEN_SPECIAL = 2 };

// Catalogue kinds of a catalogue token.
enum { CATALOG_NONE = 0, CATALOG_DATA_SOURCES = 1, CATALOG_DRIVERS = 2 };

// Row modes of zr_get_row.
enum { ROW_HEADER = 0, ROW_DATA = 1 };

enum {
  TOKEN_SLOTS = 257,  // indexes 0..256; tokens 1..255 are handed out
  TOKEN_LAST = 255,
  TEXT_FIELD_SIZE = 1025,  // 1024 characters and a NUL
  TEXT_LIMIT = 1024,
  COMPLETED_OFFERED = 256,  // bytes of the returned connection string offered
  COLUMN_BUFFER_LENGTH = 4095,
  ERROR_TEXT_SIZE = 128,
  DIAG_MESSAGE_SIZE = 120,
  INFO_TEXT_SIZE = 32,
  INFO_OFFERED = 30,
  REGISTER_SIZE = 257,
  REGISTER_LIMIT = 256,
  TRACE_SWITCHES = 5,
  PROBED_FUNCTIONS = 10,
};

struct token_slot {
  int state;
  int odbc_version;
  int pending_error;
  int catalog_kind;
  SQLUSMALLINT fetch_direction;
  int column_count;
  int delimiter_length;
  char delimiter[4];
  // A handle field is SQL_NULL_HANDLE whenever the token does not hold that
  // handle, so that no handle of an earlier use of the slot, and none that
  // was released, ever reaches the driver manager.
  SQLHENV henv;
  SQLHDBC hdbc;
  SQLHSTMT hstmt;
  int connected;  // 1 while hdbc carries an open connection
  char daemon_path[TEXT_FIELD_SIZE];
  char node_name[TEXT_FIELD_SIZE];
  char user_name[TEXT_FIELD_SIZE];
  char data_source_name[TEXT_FIELD_SIZE];
  char connection_string[TEXT_FIELD_SIZE];
  char completed_connection_string[TEXT_FIELD_SIZE];
  unsigned int function_support;
};

struct library_state {
  int initialised;
  int first_init;
  int trace_switch[TRACE_SWITCHES];
  int trace_depth;
  int status_number;
  int status_detail;
  char error_text[ERROR_TEXT_SIZE];
  char driver_trace_file[TEXT_FIELD_SIZE];
  int driver_tracing;
  int timeout_value;
  char synonym[REGISTER_SIZE];
  const char* synonym_text;
  char hoststring[REGISTER_SIZE];
  const char* hoststring_text;
  char server_version_text[INFO_TEXT_SIZE];
  char server_info_text[INFO_TEXT_SIZE];
  char manager_info_text[INFO_TEXT_SIZE];
};

extern library_state zr_state;
extern token_slot token_table[TOKEN_SLOTS];

// ---- Status (state.cc) ------------------------------------------------------

// Records the outcome; returns 1 exactly when number is 0.
inline int zr_set_status(int number, int detail) {
  zr_state.status_number = number;
  zr_state.status_detail = detail;
  return number == ZR_OK;
}

// The token preamble: 0 when the token may be used, else the refusal has
// been traced (exit line "<name> (ERR=...)") and ZR_BAD_TOKEN recorded.
int zr_refuse_token(const char* name, int token);
inline int zr_token_refused(const char* name, int token) {
  if (zr_state.initialised && token >= 1 && token <= TOKEN_LAST &&
      token_table[token].state != TOKEN_FREE)
    return 0;
  return zr_refuse_token(name, token);
}

// ---- Trace (trace.cc) ---------------------------------------------------

inline int zr_tracing(int switch_index) {
  return zr_state.trace_switch[switch_index];
}
void zr_trace_indent();
void zr_trace_entry(const char* name);
void zr_trace_exit(const char* text);
// Under switch_index: indentation, the formatted line on standard error,
// flush.
void zr_trace(int switch_index, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Exit line and status in one: under TRACE_CALLS the exit line with text,
// then zr_set_status; returns its answer.
inline int zr_leave(const char* text, int number, int detail) {
  if (zr_tracing(TRACE_CALLS)) zr_trace_exit(text);
  return zr_set_status(number, detail);
}
// The exit line after a step that recorded its own failure: the status
// stays; returns 0.
int zr_leave_as_is(const char* text);

// ---- ODBC diagnostics (diag.cc) ---------------------------------------------

void zr_show_diagnostics(int token, SQLRETURN result_code,
                         SQLSMALLINT handle_type, const char* function_name);
int zr_last_diagnostic(SQLSMALLINT handle_type, int token, int report_timeouts);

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

// ---- Hoststrings (connect/hoststring.cc, connect/mask.cc) -----------------

void zr_build_connection_string(int token, const char* hoststring);
int zr_get_driver_version(char* destination, const char* source, int limit);
int zr_version_keyword(const char* segment, int length);
int zr_check_adminspecial(const char* hoststring);
// The masked form of text, as the trace shows it: every password replaced by
// asterisks.  hoststring 1 reads a text without ';' and '=' as the
// user/password@dsn form; 0 reads every text as a connection string.
// zr_mask_to cuts the answer to size bytes, terminated, and returns its
// length; zr_trace_masked writes "<label>[<token>]: <masked text>" under
// TRACE_DATA.
int zr_mask_to(char* masked, int size, const char* text, int hoststring);
void zr_trace_masked(const char* label, int token, const char* text,
                     int hoststring);

// ---- Connecting (connect/connect.cc, connect/init_op.cc) ------------------

int zr_init_op(int token);
// Asks the driver manager for one version text into buffer (30 bytes
// offered) and writes its line under TRACE_VERSIONS; "?" without an answer.
void zr_report_info(int token, SQLUSMALLINT item, char* buffer,
                    const char* format);
void zr_report_manager(int token);
void zr_report_server(int token);
// Releases what the token holds short of its environment handle: the
// statement handle, the connection (of a TOKEN_OPEN token) and the
// connection handle; the slot's fields are cleared as each goes.
void zr_release_connection(int token);

// ---- Rows (query/)
// -----------------------------------------------------------

int zr_get_row(int token, int mode, char* row_buffer, int buffer_size,
               int* row_length);
int zr_get_info(int token, char* row_buffer, int* row_status, int* row_length);
// Appends the bytes of what to the row at *position within size bytes;
// bytes beyond size are dropped.
void zr_append_clipped(char* row, int size, int* position, const char* what,
                       int length);

// ---- Registers (control/registers.cc) ---------------------------------------

int zr_same_text(const char* a, const char* b);

// ---- Platform (core/platform.h) --------------------------------------------

#endif  // ZORVEL_CORE_STATE_H
