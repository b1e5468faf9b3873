// row.cc - zr_get_row: the header row or a data row, assembled in place in
// the caller's row buffer from one driver call per column (the work is
// zr_read_row of rows.h, which zr_fetch expands in its row loop), and
// zr_append_clipped.
#include <stdio.h>

#include "core/state.h"
#include "query/rows.h"

void zr_append_clipped(char* row, int size, int* position, const char* what,
                       int length) {
  for (int i = 0; i < length && *position < size; ++i)
    row[(*position)++] = what[i];
}

int zr_get_row(int token, int mode, char* row_buffer, int buffer_size,
               int* row_length) {
  return zr_read_row(token, mode, row_buffer, buffer_size, row_length,
                     zr_trace_switches());
}

int zr_refuse_null_row_argument(const char* name, const void* row_buffer,
                                const void* row_status, const void* row_length,
                                const void* delimiter_copy) {
  const char* argument = row_buffer == nullptr       ? "row_buffer"
                         : row_status == nullptr     ? "row_status"
                         : row_length == nullptr     ? "row_length"
                         : delimiter_copy == nullptr ? "delimiter_copy"
                                                     : "delimiter_copy_length";
  char text[64];
  snprintf(text, sizeof text, "%s (ERR=null %s)", name, argument);
  return !zr_leave(text, ZR_BAD_PARAMETER, 0);
}
