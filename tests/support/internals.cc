// internals.cc - the views of the library's records and their clearing.
#include "internals.h"

#include <string.h>

namespace zr_test {

StateView State() {
  library_state& s = zr_state;
  return {s.initialised,      s.first_init,        s.trace_switch,
          s.trace_depth,      s.status_number,     s.status_detail,
          s.error_text,       s.driver_trace_file, s.driver_tracing,
          s.timeout_value,    s.synonym,           s.synonym_text,
          s.hoststring,       s.hoststring_text,   s.server_version_text,
          s.server_info_text, s.manager_info_text};
}

SlotView Slot(int token) {
  token_slot& s = token_table[token];
  return {s.state,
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
          s.daemon_path,
          s.node_name,
          s.user_name,
          s.data_source_name,
          s.connection_string,
          s.completed_connection_string,
          s.function_support};
}

std::string RecordsBesideStatus() {
  library_state state;
  memcpy(&state, &zr_state, sizeof state);
  state.status_number = 0;
  state.status_detail = 0;
  std::string bytes(reinterpret_cast<const char*>(&state), sizeof state);
  bytes.append(reinterpret_cast<const char*>(token_table), sizeof token_table);
  return bytes;
}

void ClearRecords() {
  memset(&zr_state, 0, sizeof zr_state);
  memset(token_table, 0, sizeof token_table);
}

}  // namespace zr_test
