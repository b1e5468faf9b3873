// state.h - the library's process-wide state: one library_state record and
// one token_table, both zero at load; the status register and the token
// preamble.  The internal interfaces of the other parts of the core stand in
// core/trace.h and core/diag.h, those of the subsystems beside their files
// (connect/connect.h, query/rows.h, control/control.h); only the functions
// of zorvel2.h are visible from outside the library.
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

// A token's slot is held in three places, by how often it is read: its
// state in token_states, which the token preamble, the hand-out, the
// start-up clear and zr_exit read for every slot; the small fields that
// the calls on the token read, in its token_slot of token_table; and the
// large texts, in its token_texts of token_text.  So the start-up and a call
// on one token touch a few pages of memory, not one page per slot.
struct token_slot {
  int odbc_version;
  int pending_error;
  int catalog_kind;
  int column_count;
  int delimiter_length;
  char delimiter[4];
  SQLUSMALLINT fetch_direction;
  // 1 after SQLFetch failed on the statement's cursor: the rest of its
  // result is lost, and no later zr_fetch may end it as if complete.
  unsigned short result_lost;
  int connected;  // 1 while hdbc carries an open connection
  unsigned int function_support;
  // A handle field is SQL_NULL_HANDLE whenever the token does not hold that
  // handle, so that no handle of an earlier use of the slot, and none that
  // was released, ever reaches the driver manager.
  SQLHENV henv;
  SQLHDBC hdbc;
  SQLHSTMT hstmt;
};
static_assert(sizeof(token_slot) <= 64, "a token_slot is one cache line");

// A page apart: a token's 6150 bytes of texts then lie in two pages, not
// three.
struct alignas(4096) token_texts {
  char daemon_path[TEXT_FIELD_SIZE];
  char node_name[TEXT_FIELD_SIZE];
  char user_name[TEXT_FIELD_SIZE];
  char data_source_name[TEXT_FIELD_SIZE];
  char connection_string[TEXT_FIELD_SIZE];
  char completed_connection_string[TEXT_FIELD_SIZE];
};

struct library_state {
  int initialised;
  int first_init;
  // The trace switches, bit i set while switch i is on.
  unsigned trace_switches;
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
// TOKEN_FREE, TOKEN_OPEN or TOKEN_SPECIAL.
extern int token_states[TOKEN_SLOTS];
extern token_slot token_table[TOKEN_SLOTS];
extern token_texts token_text[TOKEN_SLOTS];

// ---- Status and the token preamble (state.cc) -------------------------------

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
      token_states[token] != TOKEN_FREE)
    return 0;
  return zr_refuse_token(name, token);
}

#endif  // ZORVEL_CORE_STATE_H
