// passwords.cc - where a password may stand.  A password may hold ';', '=',
// '@', '/', braces and blanks, so that a user/password@dsn hoststring may
// read as a connection string; every text is read by all of these rules at
// once, and a character is hidden when one of them says it may belong to a
// password:
//
// - the value of a segment whose key, upper-cased and without white space,
//   is PWD or PASSWORD, and for a value in braces ("}}" stands for one "}"
//   inside) everything to the end of the segment after the closing brace;
// - after a pwd= or password= key (any case, white space before the '=')
//   inside a segment, as a key ending in PWD or in a driver's option list
//   in braces: everything from there to the end of that segment's value;
// - a whole text whose first '/' comes before every ';', '=' and '@' (a
//   user/password@dsn text whose password holds ';' or '='): from that '/'
//   to the last '@' of the text, or to its end;
// - a segment with a '/' before its first '@' (user/password@dsn whose user
//   name holds '='): from that '/' to the segment's last '@';
// - where the text holds a password at all (by a rule above), the value of
//   a DSN key up to its last '@': a user/password@dsn hoststring is split
//   at its first '@', so that the tail of a password with an '@' in it
//   becomes the start of the data source name.
//
// Everything else is shown: a path, a user name or a data source name with
// a '/' or an '@' in it, where no password can stand.
#include "core/passwords.h"

#include <string.h>

#include "core/segments.h"
#include "core/state.h"

namespace {

int password_key(const char* key, const char* end) {
  const size_t n = static_cast<size_t>(end - key);
  return zr_reads(key, n, "PWD", READ_WHITE) ||
         zr_reads(key, n, "PASSWORD", READ_WHITE);
}

// The end of the value that starts at value: its segment's end, or, for a
// value in braces, the end of the segment after the closing brace.
const char* value_end(const char* value) {
  const char* p = value;
  while (zr_is_white(*p)) ++p;
  if (*p == '{') {
    for (++p; *p; ++p) {
      if (*p != '}') continue;
      if (p[1] == '}') {
        ++p;
        continue;
      }
      break;
    }
    if (*p == '\0') return p;
  }
  while (*p && *p != ';') ++p;
  return p;
}

// Where a pwd= or password= key inside [from, end) has its '=', or null.
const char* inner_secret_key(const char* from, const char* end) {
  static const char* const kKeys[] = {"PWD", "PASSWORD"};
  for (const char* p = from; p < end; ++p) {
    for (const char* key : kKeys) {
      const char* q = p;
      const char* k = key;
      while (*k && q < end && zr_upper(*q) == *k) ++q, ++k;
      if (*k) continue;
      while (q < end && zr_is_white(*q)) ++q;
      if (q < end && *q == '=') return q;
    }
  }
  return nullptr;
}

const char* last_at(const char* from, const char* to) {
  const char* found = nullptr;
  for (const char* p = from; p < to; ++p)
    if (*p == '@') found = p;
  return found;
}

struct span {
  const char* from;
  const char* to;
};

// The spans of the segment that starts at start; *end receives its end:
// the next ';', or for a password value in braces the end after its closing
// brace.  A password key inside another segment (its key or its value, up
// to the next ';') hides to the end of that segment's value read with its
// braces, which may lie beyond *end.  with_dsn adds the rule for a data
// source name.  Returns the number of spans, at most 3; *keyed is set when
// the segment holds a password by a rule other than the data source's.
int segment_spans(const char* start, const char** end, span* spans,
                  int keyed_only, int with_dsn, int* keyed) {
  int count = 0;
  const char* text_end = start + strlen(start);
  const zr_segment segment = zr_read_segment(start, text_end);
  const char* equals = segment.equals;
  *end = segment.end;
  const char* braced_end = equals ? value_end(equals + 1) : segment.end;
  if (braced_end < segment.end) braced_end = segment.end;
  if (equals != nullptr && password_key(start, equals)) {
    spans[count++] = {equals + 1, braced_end};
    *end = braced_end;
    *keyed = 1;
  } else {
    // Looked for up to the next ';' only, where the segment's own text
    // ends: what lies beyond may be a password already.
    const char* inner = inner_secret_key(start, segment.end);
    if (inner != nullptr) {
      spans[count++] = {inner + 1, braced_end};
      *keyed = 1;
    }
  }
  if (with_dsn && equals != nullptr &&
      zr_reads(start, static_cast<size_t>(equals - start), "DSN", READ_WHITE)) {
    const char* at = last_at(equals + 1, *end);
    if (at != nullptr) spans[count++] = {equals + 1, at};
  }
  if (!keyed_only) {
    const zr_parts parts = zr_read_parts(start, *end);
    if (parts.password != nullptr && parts.data_source != nullptr) {
      spans[count++] = {parts.password, last_at(parts.password, *end)};
      if (parts.password_length > 0) *keyed = 1;
    }
  }
  return count;
}

// The span of the whole text read as user/password@dsn, if its first '/'
// comes before every ';', '=' and '@'.
int text_span(const char* text, span* whole) {
  size_t lead = strcspn(text, "/;=@");
  if (text[lead] != '/') return 0;
  const char* end = text + strlen(text);
  const zr_parts parts = zr_read_parts(text, end);
  const char* at = last_at(parts.password, end);
  *whole = {parts.password, at ? at : end};
  return 1;
}

int hidden(const char* p, const span* spans, int count) {
  for (int i = 0; i < count; ++i)
    if (p >= spans[i].from && p < spans[i].to) return 1;
  return 0;
}

struct walker {
  zr_run_fn run;
  void* context;
  const char* from;  // start of the hidden run going on, or null
};

void step(walker* w, const char* c, int is_hidden) {
  if (is_hidden && w->from == nullptr) w->from = c;
  if (!is_hidden && w->from != nullptr) {
    w->run(w->from, c, w->context);
    w->from = nullptr;
  }
}

// Whether a rule other than the data source's finds a password in text.
int holds_password(const char* text, int keyed_only) {
  span spans[4];
  if (text_span(text, &spans[0]) && spans[0].to > spans[0].from) return 1;
  int keyed = 0;
  for (const char* p = text;;) {
    const char* end = p;
    segment_spans(p, &end, spans, keyed_only, 0, &keyed);
    if (keyed || *end == '\0') return keyed;
    p = end + 1;
  }
}

}  // namespace

void zr_secret_runs(const char* text, int keyed_only, zr_run_fn run,
                    void* context) {
  const int with_dsn = holds_password(text, keyed_only);
  // spans[0]: the whole text's, or what an earlier segment hides beyond
  // its own end.
  span spans[6];
  const int whole = text_span(text, &spans[0]);
  spans[whole] = {text, text};
  walker w = {run, context, nullptr};
  const char* p = text;
  for (;;) {
    const char* end = p;
    int keyed = 0;
    const int count =
        whole + 1 +
        segment_spans(p, &end, spans + whole + 1, keyed_only, with_dsn, &keyed);
    for (const char* c = p; c < end; ++c) step(&w, c, hidden(c, spans, count));
    if (*end == '\0') {
      step(&w, end, 0);
      return;
    }
    for (int i = whole + 1; i < count; ++i)
      if (spans[i].to > spans[whole].to) spans[whole] = spans[i];
    step(&w, end, hidden(end, spans, whole + 1));  // the ';' after it
    p = end + 1;
  }
}

// ---- The scrub of a driver's message ----------------------------------------

namespace {

// Marks every piece of three characters inside quotes in message that
// stands in a hidden run.
struct scrubber {
  const char* message;
  int length;
  const char* quoted;  // 1 for each character between quotes
  char* marked;
};

void mark_pieces(scrubber* s, const char* from, const char* to) {
  for (int i = 0; i + 3 <= s->length; ++i) {
    if (!s->quoted[i] || !s->quoted[i + 1] || !s->quoted[i + 2]) continue;
    for (const char* p = from; p + 3 <= to; ++p)
      if (memcmp(p, s->message + i, 3) == 0) {
        s->marked[i] = s->marked[i + 1] = s->marked[i + 2] = 1;
        break;
      }
  }
}

// The run as written and as the driver reads it, "}}" as one "}".
void scrub_run(const char* from, const char* to, void* context) {
  scrubber* s = static_cast<scrubber*>(context);
  mark_pieces(s, from, to);
  char read[TEXT_FIELD_SIZE];
  int used = 0;
  for (const char* p = from; p < to && used < TEXT_LIMIT; ++p) {
    read[used++] = *p;
    if (p[0] == '}' && p + 1 < to && p[1] == '}') ++p;
  }
  mark_pieces(s, read, read + used);
}

}  // namespace

void zr_scrub_message(char* message, int size, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  int length = static_cast<int>(strnlen(message, size));
  if (length > ERROR_TEXT_SIZE) length = ERROR_TEXT_SIZE;
  char quoted[ERROR_TEXT_SIZE] = {0};
  char marked[ERROR_TEXT_SIZE] = {0};
  for (int i = 0, in_double = 0, in_single = 0; i < length; ++i) {
    if (message[i] == '"') in_double = !in_double;
    if (message[i] == '\'') in_single = !in_single;
    quoted[i] = in_double || in_single;
  }
  scrubber s = {message, length, quoted, marked};
  zr_secret_runs(text, 1, scrub_run, &s);
  for (int i = 0; i < length; ++i)
    if (marked[i]) message[i] = '*';
}
