// internals.cc - the views of the library's records and their clearing.
#include "internals.h"

#include <string.h>

namespace zr_test {

// Hands tests live references into the library's records, takes byte copies of those records for
// comparison, and zeroes them in place. State and Slot copy no field, so writing through a
// returned view changes the record itself. RecordsBesideStatus and ClearRecords cover the same
// five objects, so what one compares the other resets.
StateView State() {
  library_state& s = zr_state;
  call_state& c = zr_call;
  // The view is filled by position: the order must follow StateView's members, as two swapped
  // fields of one type would still compile.
  return {s.initialised,      s.first_init,        s.trace_switches,
          c.trace_depth,      c.status_number,     c.status_detail,
          c.error_text,       s.driver_trace_file, s.driver_tracing,
          s.timeout_value,    s.synonym,           s.synonym_text,
          s.hoststring,       s.hoststring_text,   c.server_version_text,
          c.server_info_text, c.manager_info_text, s.handing_out};
}

SlotView Slot(int token) {
  token_slot& s = token_table[token];
  token_texts& t = token_text[token];
  return {token_states[token],
          s.odbc_version,
          s.pending_error,
          s.catalog_kind,
          s.fetch_direction,
          s.column_count,
          s.delimiter_length,
          s.delimiter,
          s.henv,
          s.hdbc,
          s.hstmt,
          s.connected,
          s.result_lost,
          t.daemon_path,
          t.node_name,
          t.user_name,
          t.data_source_name,
          t.connection_string,
          t.completed_connection_string,
          t.function_support,
          s.in_call};
}

std::string RecordsBesideStatus() {
  call_state call;
  // The status is masked in a copy, which leaves the live record untouched.
  memcpy(&call, &zr_call, sizeof call);
  call.status_number = 0;
  call.status_detail = 0;
  // How the last call wrote to the streams is no record the call changes.
  memset(call.stream_how, 0, sizeof call.stream_how);
  // Lengths are explicit, so zero bytes inside the records stay in the string and count in a
  // comparison.
  std::string bytes(reinterpret_cast<const char*>(&zr_state), sizeof zr_state);
  bytes.append(reinterpret_cast<const char*>(&call), sizeof call);
  bytes.append(reinterpret_cast<const char*>(token_states),
               sizeof token_states);
  bytes.append(reinterpret_cast<const char*>(token_table), sizeof token_table);
  bytes.append(reinterpret_cast<const char*>(token_text), sizeof token_text);
  return bytes;
}

void ClearRecords() {
  memset(&zr_state, 0, sizeof zr_state);
  memset(&zr_call, 0, sizeof zr_call);
  memset(token_states, 0, sizeof token_states);
  memset(token_table, 0, sizeof token_table);
  memset(token_text, 0, sizeof token_text);
}

}  // namespace zr_test
