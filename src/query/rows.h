// rows.h - what zr_result and zr_fetch share: the delimiter copy, the row
// reader and the catalogue branches.
#ifndef ZORVEL_QUERY_ROWS_H
#define ZORVEL_QUERY_ROWS_H

#include <string.h>

#include "core/diag.h"
#include "core/state.h"
#include "core/trace.h"

// Row modes of zr_get_row.
enum { ROW_HEADER = 0, ROW_DATA = 1 };

int zr_get_row(int token, int mode, char* row_buffer, int buffer_size,
               int* row_length);
int zr_get_info(int token, char* row_buffer, int* row_status, int* row_length);
// Appends the bytes of what to the row at *position within size bytes;
// bytes beyond size are dropped.
void zr_append_clipped(char* row, int size, int* position, const char* what,
                       int length);

// The row reader and the delimiter copy are expanded where they are used:
// in zr_fetch's row loop a row costs the driver manager's calls and little
// more.
#if defined(__GNUC__)
#define ZR_ROW_INLINE inline __attribute__((always_inline))
#else
#define ZR_ROW_INLINE inline
#endif

// The token's delimiter (at most three bytes) at destination.
ZR_ROW_INLINE void zr_put_delimiter(char* destination, const token_slot& slot,
                                    int length) {
  if (length > 0) destination[0] = slot.delimiter[0];
  if (length > 1) destination[1] = slot.delimiter[1];
  if (length > 2) destination[2] = slot.delimiter[2];
}

// The refusal of a null result argument of zr_result or zr_fetch (name):
// the exit line "<name> (ERR=null <argument>)" and ZR_BAD_PARAMETER, with
// nothing written to the caller's arguments.  Returns 1 when refused.
int zr_refuse_null_row_argument(const char* name, const void* row_buffer,
                                const void* row_status, const void* row_length,
                                const void* delimiter_copy);
ZR_ROW_INLINE int zr_row_arguments_missing(const char* name, char* row_buffer,
                                           int* row_status, int* row_length,
                                           char* delimiter_copy,
                                           int* delimiter_copy_length) {
  if (row_buffer != nullptr && row_status != nullptr && row_length != nullptr &&
      delimiter_copy != nullptr && delimiter_copy_length != nullptr)
    return 0;
  return zr_refuse_null_row_argument(name, row_buffer, row_status, row_length,
                                     delimiter_copy);
}

// The delimiter arguments of zr_result and zr_fetch.
ZR_ROW_INLINE void zr_copy_delimiter(const token_slot& slot,
                                     char* delimiter_copy,
                                     int* delimiter_copy_length) {
  const int length = slot.delimiter_length;
  *delimiter_copy_length = length;
  zr_put_delimiter(delimiter_copy, slot, length);
}

// What the "Column" comment line may show: never more than the driver put
// into the column buffer, whatever length it reported; all that it holds
// when the driver gave no length (SQL_NO_TOTAL).
inline int zr_shown_length(const char* column, SQLLEN n) {
  SQLLEN held = static_cast<SQLLEN>(strnlen(column, COLUMN_BUFFER_LENGTH - 1));
  if (n < 0) return static_cast<int>(held);
  return static_cast<int>(n < held ? n : held);
}

// zr_get_row: the header row (ROW_HEADER: the column names) or the current
// data row (ROW_DATA: the values as text, a NULL as nothing) of the token's
// statement, the values joined by the token's delimiter in row_buffer,
// which holds buffer_size bytes; *row_length is set on every return, on a
// failure to the length of the columns before the failing one.  Nothing in the
// loop changes the slot: every call that might (the diagnostics) is followed by
// a return.  Returns 1 with ZR_OK, else 0 with ZR_ODBC_ERROR or
// ZR_BUFFER_TOO_SMALL (detail ZR_DETAIL_COLUMN).  switches is the trace word
// that the calling entry point read.
ZR_ROW_INLINE int zr_read_row(int token, int mode, char* row_buffer,
                              int buffer_size, int* row_length,
                              unsigned switches) {
  const token_slot& slot = token_table[token];
  if (zr_traced(switches, TRACE_CALLS)) zr_trace_entry("zr_get_row");
  char column[COLUMN_BUFFER_LENGTH];
  char* at = row_buffer;  // the end of the row so far
  // A column fits while the row with its delimiter and value stays shorter
  // than the buffer: while the value is shorter than limit - at.
  const char* const limit = row_buffer + buffer_size - slot.delimiter_length;
  for (int c = 1; c <= slot.column_count; ++c) {
    SQLRETURN rc;
    SQLLEN n = 0;
    column[0] = '\0';
    if (mode == ROW_HEADER) {
      SQLSMALLINT name_length = 0, data_type = 0, digits = 0, nullable = 0;
      SQLULEN column_size = 0;
      rc = zr_checked(
          token, SQL_HANDLE_STMT, "SQLDescribeCol",
          SQLDescribeCol(slot.hstmt, static_cast<SQLUSMALLINT>(c),
                         reinterpret_cast<SQLCHAR*>(column),
                         COLUMN_BUFFER_LENGTH, &name_length, &data_type,
                         &column_size, &digits, &nullable));
      n = name_length;
    } else {
      SQLLEN indicator = 0;
      rc = zr_checked(
          token, SQL_HANDLE_STMT, "SQLGetData",
          SQLGetData(slot.hstmt, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR,
                     column, COLUMN_BUFFER_LENGTH, &indicator));
      n = indicator == SQL_NULL_DATA ? 0 : indicator;
    }
    if (zr_traced(switches, TRACE_COMMENTS))
      zr_trace(TRACE_COMMENTS, "Column: %.*s [%d]\n",
               zr_shown_length(column, n), column, static_cast<int>(n));
    if (rc != SQL_SUCCESS) {
      *row_length = static_cast<int>(at - row_buffer);
      zr_last_diagnostic(SQL_HANDLE_STMT, token, 0);
      zr_name_silent_failure("the column could not be read, without a message");
      return zr_leave_traced(switches, "zr_get_row (ERR=Cannot read column)",
                             ZR_ODBC_ERROR, ZR_DETAIL_COLUMN);
    }
    if (n >= limit - at) {
      *row_length = static_cast<int>(at - row_buffer);
      zr_trace(TRACE_COMMENTS, "Buffer too small for column: %d\n", c);
      return zr_leave_traced(switches, "zr_get_row (ERR=Buffer too small)",
                             ZR_BUFFER_TOO_SMALL, ZR_DETAIL_COLUMN);
    }
    if (c > 1) {
      const int delimiter_length = slot.delimiter_length;
      zr_put_delimiter(at, slot, delimiter_length);
      at += delimiter_length;
    }
    if (n > 0) {
      memcpy(at, column, static_cast<size_t>(n));
      at += n;
    }
  }
  *row_length = static_cast<int>(at - row_buffer);
  return zr_leave_traced(switches, "zr_get_row", ZR_OK, 0);
}

// zr_result on a catalogue token: the list's header row, NUL-terminated.
int zr_catalogue_header(int token, char* row_buffer, int* row_length,
                        const char* delimiter_copy, int delimiter_length);

// zr_fetch on a catalogue token: the next entry of the chosen list.
int zr_catalogue_fetch(int token, char* row_buffer, int* row_status,
                       int* row_length);

// One catalogue entry into row_buffer (ROW_BUFFER_SIZE bytes): the first
// text, the delimiter, then the second text with every NUL byte replaced by
// the delimiter.  first and second are the 4096-byte buffers the driver
// manager filled; each is taken with its reported length, limited to 4095
// bytes (none for a negative length).  Bytes beyond ROW_BUFFER_SIZE are
// dropped silently.  Returns the entry's length.
int zr_catalogue_entry(char* row_buffer, const SQLCHAR* first,
                       SQLSMALLINT first_length, const SQLCHAR* second,
                       SQLSMALLINT second_length, const char* delimiter,
                       int delimiter_length);

#endif  // ZORVEL_QUERY_ROWS_H
