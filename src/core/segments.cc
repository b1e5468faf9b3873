// segments.cc - segments, keys and the user/password@dsn parts of a text.
#include "core/segments.h"

#include <string.h>

// Compares and splits ranges of text in place, without changing them. zr_reads matches a filtered,
// upper-cased view of a range against a word, while the two readers return pointers into the
// caller's text, which must outlive them. Each range has an explicit limit, so it needs no closing
// NUL.
int zr_reads(const char* text, size_t length, const char* word, int how) {
  int in_key = 1;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if ((how & READ_WHITE) ? zr_is_white(c) : c == ' ') continue;
    if (in_key || !(how & READ_KEY_CASE)) c = zr_upper(c);
    if (c == '=') in_key = 0;
    // A word already used up fails here: "PWD=X" against "PWD=" stops at the X.
    if (*word == '\0' || c != *word) return 0;
    ++word;
  }
  return *word == '\0';
}

zr_segment zr_read_segment(const char* start, const char* limit) {
  zr_segment segment;
  segment.start = start;
  const void* semicolon =
      memchr(start, ';', static_cast<size_t>(limit - start));
  segment.end = semicolon ? static_cast<const char*>(semicolon) : limit;
  // Searched only up to end, so "A;B=1" gives its first segment a null equals.
  segment.equals = static_cast<const char*>(
      memchr(start, '=', static_cast<size_t>(segment.end - start)));
  return segment;
}

zr_parts zr_read_parts(const char* text, const char* end) {
  zr_parts parts = {text, 0, nullptr, 0, nullptr, 0};
  const char* at = static_cast<const char*>(
      memchr(text, '@', static_cast<size_t>(end - text)));
  const char* user_end = at ? at : end;
  if (at != nullptr) {
    parts.data_source = at + 1;
    parts.data_source_length = static_cast<size_t>(end - at - 1);
  }
  const char* slash = static_cast<const char*>(
      memchr(text, '/', static_cast<size_t>(user_end - text)));
  parts.user_length = static_cast<size_t>((slash ? slash : user_end) - text);
  if (slash != nullptr) {
    parts.password = slash + 1;
    parts.password_length = static_cast<size_t>(user_end - slash - 1);
  }
  return parts;
}
