// segments.h - the one reader of hoststrings and connection strings: their
// segments and keys, and the parts of the user/password@dsn form.  The
// connection string builder (connect/hoststring.cc), the masked form
// (connect/mask.cc) and the places where a password may stand
// (core/passwords.cc) all read texts through here, so that what the builder
// passes on as a password is what the trace hides.
#ifndef ZORVEL_CORE_SEGMENTS_H
#define ZORVEL_CORE_SEGMENTS_H

#include <stddef.h>

// ASCII upper case; every other byte as it stands.
inline char zr_upper(char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
// Blank, tab, line feed, vertical tab, form feed or carriage return.
inline int zr_is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// How zr_reads compares.
enum {
  READ_BLANKS = 0,    // skips the blank (space) only
  READ_WHITE = 1,     // skips all white space
  READ_KEY_CASE = 2,  // upper-cases only up to the first '=', not after
};

// Whether text[0, length) reads word (upper case in its key) once the
// blanks or white space are dropped and the letters upper-cased.
int zr_reads(const char* text, size_t length, const char* word, int how);

// A segment: from start up to end, the next ';' or the limit; equals is its
// first '=', or null.  Its key is [start, equals), its value after equals.
struct zr_segment {
  const char* start;
  const char* end;
  const char* equals;
};
zr_segment zr_read_segment(const char* start, const char* limit);

// The parts of a user/password@dsn text [text, end): the text before the
// first '@' is user and password, split at its first '/'; what follows that
// '@' is the data source name, further '@' and '/' included.  A missing
// part is empty; password is null when there is no such '/', data_source
// null when there is no '@'.
struct zr_parts {
  const char* user;
  size_t user_length;
  const char* password;
  size_t password_length;
  const char* data_source;
  size_t data_source_length;
};
zr_parts zr_read_parts(const char* text, const char* end);

#endif  // ZORVEL_CORE_SEGMENTS_H
