// catalog.cc - the catalogue token: the data sources or the drivers that the
// driver manager knows, as row text through zr_result and zr_fetch.
#include <stdio.h>

#include "core/diag.h"
#include "core/state.h"
#include "core/trace.h"
#include "query/rows.h"

namespace {

// Lists the ODBC data sources or drivers as delimited text, a header and then one entry per fetch.
// zr_catalogue_header sets the fetch direction to the start of the list; zr_catalogue_fetch then
// gets each entry through zr_get_info, which asks the driver manager and has zr_catalogue_entry
// build the row. They share the token's slot, which holds the catalogue kind, environment handle,
// delimiter and direction. The row status tells a row, the end of the list and a failure apart.
enum { CATALOG_TEXT_SIZE = 4096 };

// A reported length, limited to what a catalogue buffer holds.
int held(SQLSMALLINT length) {
  // A negative length counts as empty, and 5000 becomes 4095, which leaves out the buffer's last
  // byte.
  if (length < 0) return 0;
  return length < CATALOG_TEXT_SIZE - 1 ? length : CATALOG_TEXT_SIZE - 1;
}

}  // namespace

// Appends first, the delimiter and second, and returns the position p reached as the row's length.
// Each NUL within second becomes a delimiter: with ";" the eight bytes "A=1\0B=2\0" give
// "A=1;B=2;".
int zr_catalogue_entry(char* row_buffer, const SQLCHAR* first,
                       SQLSMALLINT first_length, const SQLCHAR* second,
                       SQLSMALLINT second_length, const char* delimiter,
                       int delimiter_length) {
  int p = 0;
  zr_append_clipped(row_buffer, ROW_BUFFER_SIZE, &p,
                    reinterpret_cast<const char*>(first), held(first_length));
  zr_append_clipped(row_buffer, ROW_BUFFER_SIZE, &p, delimiter,
                    delimiter_length);
  const int second_held = held(second_length);
  for (int i = 0; i < second_held; ++i) {
    if (second[i] == '\0')
      zr_append_clipped(row_buffer, ROW_BUFFER_SIZE, &p, delimiter,
                        delimiter_length);
    else
      zr_append_clipped(row_buffer, ROW_BUFFER_SIZE, &p,
                        reinterpret_cast<const char*>(second + i), 1);
  }
  return p;
}

int zr_get_info(int token, char* row_buffer, int* row_status, int* row_length) {
  token_slot& slot = token_table[token];
  if (zr_tracing(TRACE_CALLS)) zr_trace_entry("zr_get_info");
  zr_trace(TRACE_DATA, slot.fetch_direction == SQL_FETCH_FIRST
                           ? "Get FIRST record\n"
                           : "Get NEXT record\n");
  // The driver manager may report more than it wrote (it keeps whole pairs
  // of a long attribute list but reports the full length): the bytes it
  // left are NULs, never what the stack held before.
  SQLCHAR first[CATALOG_TEXT_SIZE] = {0};
  SQLCHAR second[CATALOG_TEXT_SIZE] = {0};
  SQLSMALLINT first_length = 0;
  SQLSMALLINT second_length = 0;
  int data_sources = slot.catalog_kind == CATALOG_DATA_SOURCES;
  SQLRETURN rc =
      data_sources
          ? zr_checked(token, SQL_HANDLE_ENV, "SQLDataSources",
                       SQLDataSources(slot.henv, slot.fetch_direction, first,
                                      CATALOG_TEXT_SIZE, &first_length, second,
                                      CATALOG_TEXT_SIZE, &second_length))
          : zr_checked(token, SQL_HANDLE_ENV, "SQLDrivers",
                       SQLDrivers(slot.henv, slot.fetch_direction, first,
                                  CATALOG_TEXT_SIZE, &first_length, second,
                                  CATALOG_TEXT_SIZE, &second_length));
  // Set before the outcome is looked at, so a call after a failure also asks for the next entry;
  // zr_catalogue_header starts the list again.
  slot.fetch_direction = SQL_FETCH_NEXT;
  // The end of the list is a success: the answer is 1 and row_length stays unwritten, so a caller
  // must test row_status before using the length.
  if (rc == SQL_NO_DATA) {
    *row_status = ZR_NO_ROW;
    return zr_leave("zr_get_info (OK - no data)", ZR_OK, 0);
  }
  if (!zr_succeeded(rc))
    return zr_leave("zr_get_info (ERR=SQLDrivers or SQLDataSources)",
                    ZR_ODBC_ERROR,
                    data_sources ? ZR_DETAIL_DATA_SOURCES : ZR_DETAIL_DRIVERS);
  *row_length =
      zr_catalogue_entry(row_buffer, first, first_length, second, second_length,
                         slot.delimiter, slot.delimiter_length);
  *row_status = ZR_ROW;
  return zr_leave("zr_get_info (OK)", ZR_OK, 0);
}

int zr_catalogue_header(int token, char* row_buffer, int* row_length,
                        const char* delimiter_copy, int delimiter_length) {
  token_slot& slot = token_table[token];
  slot.fetch_direction = SQL_FETCH_FIRST;
  // With the delimiter "|" a data source list gets "DSN Name|Description", length 20. The
  // precision in the format bounds the delimiter, so it needs no NUL.
  const char* label = slot.catalog_kind == CATALOG_DATA_SOURCES ? "DSN Name"
                      : slot.catalog_kind == CATALOG_DRIVERS    ? "Driver Name"
                                                                : "Name";
  *row_length = snprintf(row_buffer, ROW_BUFFER_SIZE, "%s%.*s%s", label,
                         delimiter_length, delimiter_copy, "Description");
  zr_trace_echo(TRACE_DATA, "Results", token, row_buffer,
                static_cast<size_t>(*row_length));
  return zr_leave("zr_result (OK)", ZR_OK, 0);
}

int zr_catalogue_fetch(int token, char* row_buffer, int* row_status,
                       int* row_length) {
  token_slot& slot = token_table[token];
  // A token of another kind ends here without a driver manager call; zr_get_info would take it for
  // a driver list.
  if (slot.catalog_kind != CATALOG_DATA_SOURCES &&
      slot.catalog_kind != CATALOG_DRIVERS) {
    *row_status = ZR_NO_ROW;
    return zr_leave("zr_fetch (OK - no data)", ZR_OK, 0);
  }
  if (!zr_get_info(token, row_buffer, row_status, row_length)) {
    zr_last_diagnostic(SQL_HANDLE_ENV, token, 0);
    zr_name_silent_failure(
        "the list entry could not be read, without a message");
    *row_status = ZR_ROW_FAILED;
    // Replaces the detail that zr_get_info recorded: with ZR_DETAIL_FETCH zr_qerr returns the
    // thread's error_text instead of the general "ODBC Library error".
    return zr_leave("zr_fetch (ERR_ODBCLB)", ZR_ODBC_ERROR, ZR_DETAIL_FETCH);
  }
  // At the end of the list no row was written: the line shows nothing.
  zr_trace_echo(TRACE_DATA, "Fetch", token, row_buffer,
                static_cast<size_t>(*row_status == ZR_ROW ? *row_length : 0));
  return zr_leave("zr_fetch (OK)", ZR_OK, 0);
}
