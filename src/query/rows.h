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

#endif  // ZORVEL_QUERY_ROWS_H
