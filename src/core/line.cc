// line.cc - a line built whole, then written by one write.
#include "core/line.h"

#include <stdio.h>
#include <string.h>

#include "core/threads.h"

namespace {

const char kBlanks[] = "                                                ";

// Writes what the line holds so far and starts it empty again; the rest of
// the line follows under the lock taken here.
void flush(zr_line* line) {
  if (!line->holding) {
    zr_lock_lines();
    line->holding = 1;
  }
  if (line->count > 0) zr_write_line(line->stream, line->pieces, line->count);
  line->count = 0;
  line->used = 0;
}

// Whether bytes written at buffer + used extend the last piece.
int extends_last(const zr_line* line) {
  if (line->count == 0) return 0;
  const zr_piece& last = line->pieces[line->count - 1];
  return static_cast<char*>(last.iov_base) + last.iov_len ==
         line->buffer + line->used;
}

// Makes room for new bytes at buffer + used: a piece to hold them, and at
// least need bytes of buffer.
void prepare(zr_line* line, size_t need) {
  if ((!extends_last(line) && line->count == LINE_PIECES) ||
      need > static_cast<size_t>(LINE_BUFFER_SIZE - line->used))
    flush(line);
}

// The bytes buffer[used, used + length) become part of the line.
void take_buffered(zr_line* line, size_t length) {
  if (extends_last(line)) {
    line->pieces[line->count - 1].iov_len += length;
  } else {
    line->pieces[line->count].iov_base = line->buffer + line->used;
    line->pieces[line->count].iov_len = length;
    ++line->count;
  }
  line->used += static_cast<int>(length);
}

// Copies a short text into the line.
void copy(zr_line* line, const char* text, size_t length) {
  prepare(line, length);
  memcpy(line->buffer + line->used, text, length);
  take_buffered(line, length);
}

}  // namespace

void zr_line_start(zr_line* line, int stream, int depth) {
  line->stream = stream;
  line->used = 0;
  line->count = 0;
  line->holding = 0;
  for (long blanks = 3L * (depth > 0 ? depth : 0); blanks > 0;) {
    size_t n = blanks < static_cast<long>(sizeof kBlanks) - 1
                   ? static_cast<size_t>(blanks)
                   : sizeof kBlanks - 1;
    zr_line_add(line, kBlanks, n);
    blanks -= static_cast<long>(n);
  }
}

void zr_line_add(zr_line* line, const char* text, size_t length) {
  if (length == 0) return;
  if (length + LINE_RESERVE <=
      static_cast<size_t>(LINE_BUFFER_SIZE - line->used)) {
    copy(line, text, length);
    return;
  }
  if (line->count == LINE_PIECES) flush(line);
  line->pieces[line->count].iov_base = const_cast<char*>(text);
  line->pieces[line->count].iov_len = length;
  ++line->count;
}

void zr_line_text(zr_line* line, const char* text) {
  zr_line_add(line, text, strlen(text));
}

void zr_line_vformat(zr_line* line, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  prepare(line, 1);
  size_t free = LINE_BUFFER_SIZE - line->used;
  int n = vsnprintf(line->buffer + line->used, free, format, args);
  if (n >= 0 && static_cast<size_t>(n) >= free && line->count > 0) {
    // Room for it at the start of an emptied buffer.
    flush(line);
    free = LINE_BUFFER_SIZE;
    n = vsnprintf(line->buffer, free, format, again);
  }
  va_end(again);
  if (n <= 0) return;
  if (static_cast<size_t>(n) < free) {
    take_buffered(line, static_cast<size_t>(n));
    return;
  }
  // Longer than the whole buffer, which no format of the library's lines
  // is: what fits, and a mark that the rest is missing.
  static const char kCut[] = "[...]";
  memcpy(line->buffer + line->used + free - sizeof kCut, kCut, sizeof kCut - 1);
  take_buffered(line, free - 1);
}

void zr_line_format(zr_line* line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  zr_line_vformat(line, format, args);
  va_end(args);
}

void zr_line_number(zr_line* line, long long number) {
  char digits[24];
  int n = 0;
  unsigned long long magnitude =
      number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                 : static_cast<unsigned long long>(number);
  do {
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) digits[sizeof digits - 1 - n++] = '-';
  copy(line, digits + sizeof digits - n, static_cast<size_t>(n));
}

void zr_line_end(zr_line* line) {
  flush(line);
  zr_unlock_lines();
  line->holding = 0;
}
