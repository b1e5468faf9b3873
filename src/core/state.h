// state.h - the library's state: the process-wide library_state record and
// token_table, both zero at load and guarded by the library (core/threads.h),
// and the per-thread call_state, in which each thread's calls keep their
// status register, error text, trace depth and the texts they hand back; the
// status register, the token preamble and the mark of a call on a token.
// The internal interfaces of the other parts of the core stand in
// core/trace.h, core/diag.h and core/threads.h, those of the subsystems
// beside their files (connect/connect.h, query/rows.h, control/control.h);
// only the functions of zorvel2.h are visible from outside the library.
#ifndef ZORVEL_CORE_STATE_H
#define ZORVEL_CORE_STATE_H

// On Windows the ODBC headers need the base types of platform.h first.
// clang-format off
#include "core/platform.h"
#include <sql.h>
#include <sqlext.h>
// clang-format on

#include "zorvel2.h"

// Token states.  TOKEN_TAKEN marks a slot that a zr_init has chosen and
// not yet handed out: no other zr_init takes it, and no call may use it.
// The active states are those above TOKEN_FREE.
enum { TOKEN_TAKEN = -1, TOKEN_FREE = 0, TOKEN_OPEN = 1, TOKEN_SPECIAL = 2 };

// Values of library_state.initialised: the initialised period, and its end
// while zr_exit releases the tokens.  PERIOD_FENCED is an initialised period
// in a process without the barrier of zr_exit (core/threads.h), where each
// call fences the mark of its call itself.
enum { PERIOD_NONE = 0, PERIOD_OPEN = 1, PERIOD_ENDING = 2, PERIOD_FENCED = 3 };
inline int zr_period_open(int period) {
  return period == PERIOD_OPEN || period == PERIOD_FENCED;
}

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
  // 1 while a call on the token runs (zr_mark_call, zr_call_end): written
  // by the thread that makes the call, read by zr_exit, which waits for it.
  int in_call;
  // A handle field is SQL_NULL_HANDLE whenever the token does not hold that
  // handle, so that no handle of an earlier use of the slot, and none that
  // was released, ever reaches the driver manager.
  SQLHENV henv;
  SQLHDBC hdbc;
  SQLHSTMT hstmt;
};
// One cache line each: the threads that use two tokens never write into
// the same line.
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
  unsigned int function_support;  // read by nothing: kept with the texts
};

// Shared by every thread.  The fields that calls read without the library
// lock are read and written as atomics (zr_load and its kin, platform.h):
// initialised, first_init, trace_switches, driver_tracing.  Everything else
// changes only under the library lock.
struct library_state {
  // Read by every call, written only by the start-up, zr_exit and the trace
  // switches: a cache line that threads hold read-only at once.
  int initialised;  // PERIOD_NONE, PERIOD_OPEN, PERIOD_ENDING, PERIOD_FENCED
  // The trace switches, bit i set while switch i is on.
  unsigned trace_switches;
  // Written by zr_init calls.
  alignas(64) int first_init;
  // zr_init calls between taking a slot and handing it out; zr_exit waits
  // for them.
  int handing_out;
  char driver_trace_file[TEXT_FIELD_SIZE];
  int driver_tracing;
  int timeout_value;
  char synonym[REGISTER_SIZE];
  const char* synonym_text;
  char hoststring[REGISTER_SIZE];
  const char* hoststring_text;
};

// The last diagnostic record that the trace of a failed call showed
// (core/diag.cc).
struct shown_record {
  SQLHANDLE handle;
  SQLSMALLINT handle_type;
  int timeout;  // a record shown carried a timeout state
  char message[DIAG_MESSAGE_SIZE];
};

// One for each thread: what a call records for the thread that made it and
// what it hands back by address, valid in that thread until its next call.
struct call_state {
  int status_number;
  int status_detail;
  int trace_depth;
  // How the current call writes to standard output and error, by descriptor
  // (core/host.cc).
  signed char stream_how[3];
  char error_text[ERROR_TEXT_SIZE];
  char server_version_text[INFO_TEXT_SIZE];
  char server_info_text[INFO_TEXT_SIZE];
  char manager_info_text[INFO_TEXT_SIZE];
  shown_record last_shown;
};
// Room for it is taken from the static thread-local block that the loader
// keeps for libraries loaded at run time (512 bytes by default with glibc).
static_assert(sizeof(call_state) <= 400, "the call state stays small");

extern library_state zr_state;
// The calling thread's record.
extern ZR_THREAD_LOCAL call_state zr_call;
// TOKEN_FREE, TOKEN_OPEN, TOKEN_SPECIAL or TOKEN_TAKEN.
extern int token_states[TOKEN_SLOTS];
extern token_slot token_table[TOKEN_SLOTS];
extern token_texts token_text[TOKEN_SLOTS];

// ---- The status register ----------------------------------------------------

// Records the outcome for the calling thread; returns 1 exactly when number
// is 0.
inline int zr_set_status(int number, int detail) {
  call_state& call = zr_call;
  call.status_number = number;
  call.status_detail = detail;
  return number == ZR_OK;
}

// A slot's state, read and written as an atomic: the hand-out reads every
// slot's while other threads use theirs.  A slot given back for the
// hand-out is released with everything written to it before.
inline int zr_token_state(int token) { return zr_load(&token_states[token]); }
inline void zr_set_token_state(int token, int state) {
  zr_store(&token_states[token], state);
}
inline void zr_give_back_token(int token) {
  zr_store_release(&token_states[token], TOKEN_FREE);
}

// ---- The mark of a call on a token and the preamble -------------------------

// A call on a token marks it from its preamble to its end (zr_call_end),
// so that zr_exit can wait for the calls that other threads are making
// (core/threads.h).  The mark is stored before the preamble reads the
// period: in PERIOD_OPEN zr_exit's barrier orders the two, in PERIOD_FENCED
// the preamble fences them (zr_refuse_token).
inline void zr_slot_call_end(token_slot& slot) {
  zr_store_release(&slot.in_call, 0);
}
// The end of every exported call that takes a token, whatever its preamble
// decided; zr_ended also hands on the call's answer:
//   return zr_ended(token, send_statement(token, command));
inline void zr_call_end(int token) {
  if (token < 1 || token > TOKEN_LAST) return;
  zr_slot_call_end(token_table[token]);
}
inline int zr_ended(int token, int answer) {
  zr_call_end(token);
  return answer;
}
inline const char* zr_ended(int token, const char* answer) {
  zr_call_end(token);
  return answer;
}

// The token preamble: 0 when the token may be used, else the refusal has
// been traced (exit line "<name> (ERR=...)") and ZR_BAD_TOKEN recorded.  A
// token in range is marked first; a period that zr_exit is ending counts as
// not initialised.  zr_refuse_token also decides the calls of a fenced
// period.
int zr_refuse_token(const char* name, int token);
inline int zr_token_refused(const char* name, int token) {
  if (ZR_LIKELY(token >= 1 && token <= TOKEN_LAST)) {
    token_slot& slot = token_table[token];
    zr_store(&slot.in_call, 1);
    zr_order_store_load(&slot.in_call, &zr_state.initialised);
    if (ZR_LIKELY(zr_load_acquire(&zr_state.initialised) == PERIOD_OPEN &&
                  zr_token_state(token) > TOKEN_FREE))
      return 0;
  }
  return zr_refuse_token(name, token);
}

#endif  // ZORVEL_CORE_STATE_H
