// line.h - one line of the trace or of the diagnostic records, built whole
// before it is written: short parts formatted into a buffer on the stack,
// long texts written from where they stand, and the whole given to
// zr_write_line (host.h) as one write.
#ifndef ZORVEL_CORE_LINE_H
#define ZORVEL_CORE_LINE_H

#include <stdarg.h>
#include <stddef.h>

#include "core/host.h"

enum {
  LINE_BUFFER_SIZE = 4608,  // a row of 4095 bytes and its label fit
  LINE_RESERVE = 512,       // kept free for the formatted parts after a text
  LINE_PIECES = 32,
};

struct zr_line {
  int stream;   // ZR_STDOUT or ZR_STDERR
  int used;     // bytes of buffer used
  int count;    // pieces in use
  int holding;  // 1 once a first part went out: the lines' lock is held
  zr_piece pieces[LINE_PIECES];
  char buffer[LINE_BUFFER_SIZE];
};

// A new line for stream, starting with the indentation of depth levels of
// three blanks.
void zr_line_start(zr_line* line, int stream, int depth);
// Appends length bytes of text: copied when they fit the buffer, else
// written from where they stand, so that text must stay as it is until
// zr_line_end.  Nothing is ever cut.
void zr_line_add(zr_line* line, const char* text, size_t length);
void zr_line_text(zr_line* line, const char* text);
// Appends a short formatted part (the formats of the library's lines, whose
// arguments are bounded).
void zr_line_format(zr_line* line, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void zr_line_vformat(zr_line* line, const char* format, va_list args);
// Appends a number in decimal.
void zr_line_number(zr_line* line, long long number);
// Writes the line.  A line of more than LINE_PIECES pieces or more than the
// buffer holds (a long masked text with many hidden runs) has been written
// in parts already, whole all the same: from its first part to its end it
// holds the lines' lock (core/threads.h), so no other thread's line comes
// between its parts.
void zr_line_end(zr_line* line);

#endif  // ZORVEL_CORE_LINE_H
