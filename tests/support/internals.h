// internals.h - the white-box tests' one door into the library's internals:
// the internal interfaces, and views of the process-wide records whose
// members refer to the library's own fields.  Tests read and write the
// records only through zr_test::State() and zr_test::Slot(), so that the
// records can change their layout without touching the suite.
#ifndef ZORVEL_TESTS_INTERNALS_H
#define ZORVEL_TESTS_INTERNALS_H

#include <string>

#include "connect/connect.h"
#include "control/control.h"
#include "core/diag.h"
#include "core/passwords.h"
#include "core/segments.h"
#include "core/state.h"
#include "core/trace.h"
#include "query/rows.h"

namespace zr_test {

// The fields of library_state and of the calling thread's call_state, by
// reference.
struct StateView {
  int& initialised;
  int& first_init;
  unsigned& trace_switches;  // bit i for switch i
  int& trace_depth;
  int& status_number;
  int& status_detail;
  char (&error_text)[ERROR_TEXT_SIZE];
  char (&driver_trace_file)[TEXT_FIELD_SIZE];
  int& driver_tracing;
  int& timeout_value;
  char (&synonym)[REGISTER_SIZE];
  const char*& synonym_text;
  char (&hoststring)[REGISTER_SIZE];
  const char*& hoststring_text;
  char (&server_version_text)[INFO_TEXT_SIZE];
  char (&server_info_text)[INFO_TEXT_SIZE];
  char (&manager_info_text)[INFO_TEXT_SIZE];
  int& handing_out;
};

// The fields of the token's slot, by reference.
struct SlotView {
  int& state;
  int& odbc_version;
  int& pending_error;
  int& catalog_kind;
  SQLUSMALLINT& fetch_direction;
  int& column_count;
  int& delimiter_length;
  char (&delimiter)[4];
  SQLHENV& henv;
  SQLHDBC& hdbc;
  SQLHSTMT& hstmt;
  int& connected;
  unsigned short& result_lost;
  char (&daemon_path)[TEXT_FIELD_SIZE];
  char (&node_name)[TEXT_FIELD_SIZE];
  char (&user_name)[TEXT_FIELD_SIZE];
  char (&data_source_name)[TEXT_FIELD_SIZE];
  char (&connection_string)[TEXT_FIELD_SIZE];
  char (&completed_connection_string)[TEXT_FIELD_SIZE];
  unsigned int& function_support;
  int& in_call;
};

StateView State();
// token: a slot index, 0 to TOKEN_SLOTS - 1.
SlotView Slot(int token);

// Every byte of the records (the calling thread's call_state among them) but
// the status register and the call's way to the streams: equal before and
// after a call exactly when the call changed nothing else.
std::string RecordsBesideStatus();

// Clears the records, the calling thread's call_state among them, to their
// state at load (all zero), whatever they hold:
// the one way for tests to reset the library's internals.  Handles the
// records still hold are forgotten, not released.
void ClearRecords();

}  // namespace zr_test

#endif  // ZORVEL_TESTS_INTERNALS_H
