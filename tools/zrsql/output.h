/*
 * output.h - standard output with every write checked.  The first failed
 * write is kept; later writes do nothing, and out_flush reports it once.
 */
#ifndef ZRSQL_OUTPUT_H
#define ZRSQL_OUTPUT_H

#include <stddef.h>

void out_bytes(const char* bytes, size_t length);
void out_char(int c);
void out_text(const char* text);
void out_format(const char* format, ...);

/* 1 once a write has failed. */
int out_failed(void);

/* Flushes standard output: 1, or 0 when a write failed, then reported on
 * standard error as "zrsql: cannot write the output: <reason>" (nothing
 * when the reader of a pipe has gone). */
int out_flush(void);

#endif /* ZRSQL_OUTPUT_H */
