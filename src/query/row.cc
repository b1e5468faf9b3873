// row.cc - zr_get_row: the header row or a data row, assembled in place in
// the caller's row buffer from one driver call per column.
#include <string.h>

#include "core/state.h"

namespace {

// What the "Column" comment line may show: never more than the driver put
// into the column buffer, whatever length it reported; all that it holds
// when the driver gave no length (SQL_NO_TOTAL).
int shown_length(const char* column, SQLLEN n) {
  SQLLEN held = static_cast<SQLLEN>(strnlen(column, COLUMN_BUFFER_LENGTH - 1));
  if (n < 0) return static_cast<int>(held);
  return static_cast<int>(n < held ? n : held);
}

}  // namespace

void zr_append_clipped(char* row, int size, int* position, const char* what,
                       int length) {
  for (int i = 0; i < length && *position < size; ++i)
    row[(*position)++] = what[i];
}

int zr_get_row(int token, int mode, char* row_buffer, int buffer_size,
               int* row_length) {
  token_slot& slot = token_table[token];
  if (zr_tracing(TRACE_CALLS)) zr_trace_entry("zr_get_row");
  *row_length = 0;
  char column[COLUMN_BUFFER_LENGTH];
  const int delimiter_length = slot.delimiter_length;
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
    if (zr_tracing(TRACE_COMMENTS))
      zr_trace(TRACE_COMMENTS, "Column: %.*s [%d]\n", shown_length(column, n),
               column, static_cast<int>(n));
    if (rc != SQL_SUCCESS) {
      zr_last_diagnostic(SQL_HANDLE_STMT, token, 0);
      return zr_leave("zr_get_row (ERR=Cannot read column)", ZR_ODBC_ERROR,
                      ZR_DETAIL_COLUMN);
    }
    if (static_cast<SQLLEN>(*row_length) + delimiter_length + n >=
        buffer_size) {
      zr_trace(TRACE_COMMENTS, "Buffer too small for column: %d\n", c);
      return zr_leave("zr_get_row (ERR=Buffer too small)", ZR_BUFFER_TOO_SMALL,
                      ZR_DETAIL_COLUMN);
    }
    if (c > 1) {
      memcpy(row_buffer + *row_length, slot.delimiter, delimiter_length);
      *row_length += delimiter_length;
    }
    if (n > 0) {
      memcpy(row_buffer + *row_length, column, static_cast<size_t>(n));
      *row_length += static_cast<int>(n);
    }
  }
  return zr_leave("zr_get_row", ZR_OK, 0);
}
