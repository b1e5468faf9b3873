// rows.h - what zr_result and zr_fetch share: the delimiter copy and the
// catalogue branches.
#ifndef ZORVEL_QUERY_ROWS_H
#define ZORVEL_QUERY_ROWS_H

#include "core/state.h"

// The delimiter arguments of zr_result and zr_fetch.
void zr_copy_delimiter(const token_slot& slot, char* delimiter_copy,
                       int* delimiter_copy_length);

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
