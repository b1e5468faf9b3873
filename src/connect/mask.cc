// mask.cc - the masked form of hoststrings and connection strings: what the
// trace shows of them, with everything that may be a password replaced by
// asterisks.  How a hoststring is read does not matter here: a password may
// hold ';', '=', '@', '/', braces and blanks, so that a user/password@dsn
// hoststring may read as a connection string, and every text is masked by
// all of these rules at once:
//
// - a segment whose key, upper-cased and without white space, is PWD or
//   PASSWORD: its value, and for a value in braces ("}}" stands for one "}"
//   inside) everything to the end of the segment after the closing brace;
// - a pwd= or password= key (any case, white space before the '=') inside
//   another segment, as in a driver's option list in braces: everything
//   from there to the end of that segment's value;
// - a segment shaped like user/password@dsn, with a '/' before its first
//   '@' or a '/' and no '@': everything from the first '/' to its last '@',
//   or to its end;
// - a whole text whose first '/' comes before every ';', '=' and '@': the
//   same from that '/' to the last '@' of the text, or to its end, so that a
//   password with ';' or '=' in it is hidden across its segments;
// - the value of a DSN key up to its last '@': a user/password@dsn
//   hoststring is split at its first '@', so that the tail of a password
//   with an '@' in it becomes the start of the data source name.
//
// Every hidden run shows as the same run of asterisks, whatever its length.
// Showing a little less of a data source name or a path is the price.  A
// driver's message that quotes its connection string shows as '*' every
// piece of three characters between quotes that stands in a password.
#include <stdio.h>
#include <string.h>

#include "connect/connect.h"
#include "core/host.h"
#include "core/line.h"
#include "core/state.h"
#include "core/trace.h"

namespace {

const char kStars[] = "********";

struct sink {
  char* buffer;  // null: append to line
  int size;
  int used;
  zr_line* line;
};

void emit(sink* out, const char* bytes, int length) {
  if (out->buffer == nullptr) {
    zr_line_add(out->line, bytes, static_cast<size_t>(length));
    return;
  }
  for (int i = 0; i < length && out->used < out->size - 1; ++i)
    out->buffer[out->used++] = bytes[i];
}

int is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The key [key, end) without white space and upper-cased reads name.
int key_is(const char* key, const char* end, const char* name) {
  for (const char* p = key; p < end; ++p) {
    if (is_space(*p)) continue;
    if (*name == '\0' || upper(*p) != *name) return 0;
    ++name;
  }
  return *name == '\0';
}

// The end of the value that starts at value: its segment's end, or, for a
// value in braces, the end of the segment after the closing brace.
const char* value_end(const char* value) {
  const char* p = value;
  while (is_space(*p)) ++p;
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
      while (*k && q < end && upper(*q) == *k) ++q, ++k;
      if (*k) continue;
      while (q < end && is_space(*q)) ++q;
      if (q < end && *q == '=') return q;
    }
  }
  return nullptr;
}

// The part [*from, *to) of [start, end) hidden as user/password@dsn: from
// after the first '/', when it comes before the first '@', to the last '@'
// or the end.  0 when there is no such '/'.
int parts_span(const char* start, const char* end, const char** from,
               const char** to) {
  const char* slash = nullptr;
  for (const char* p = start; p < end && *p != '@'; ++p) {
    if (*p == '/') {
      slash = p;
      break;
    }
  }
  if (slash == nullptr) return 0;
  const char* last_at = nullptr;
  for (const char* p = slash + 1; p < end; ++p)
    if (*p == '@') last_at = p;
  *from = slash + 1;
  *to = last_at ? last_at : end;
  return 1;
}

struct span {
  const char* from;
  const char* to;
};

// The hidden spans of the segment that starts at start; *end receives its
// end: the next ';', or for a password value in braces the end after its
// closing brace.  A password key inside another segment (its key or its
// value, up to the next ';') hides to the end of that segment's value read
// with its braces, which may lie beyond *end.
// passwords_only leaves out the rule for a segment shaped like
// user/password@dsn, which paths meet as well.  Returns the number of
// spans, at most 4.
int segment_spans(const char* start, const char** end, span* spans,
                  int passwords_only) {
  int count = 0;
  const char* plain_end = start;
  while (*plain_end && *plain_end != ';') ++plain_end;
  const char* equals =
      static_cast<const char*>(memchr(start, '=', plain_end - start));
  *end = plain_end;
  const char* braced_end = equals ? value_end(equals + 1) : plain_end;
  if (braced_end < plain_end) braced_end = plain_end;
  if (equals != nullptr &&
      (key_is(start, equals, "PWD") || key_is(start, equals, "PASSWORD"))) {
    spans[count++] = {equals + 1, braced_end};
    *end = braced_end;
  } else {
    // Looked for up to the next ';' only, where the segment's own text
    // ends: what lies beyond may be a password already.
    const char* inner = inner_secret_key(start, plain_end);
    if (inner != nullptr) spans[count++] = {inner + 1, braced_end};
  }
  if (equals != nullptr) {
    if (key_is(start, equals, "DSN")) {
      const char* last_at = nullptr;
      for (const char* p = equals + 1; p < *end; ++p)
        if (*p == '@') last_at = p;
      if (last_at != nullptr) spans[count++] = {equals + 1, last_at};
    }
  }
  span parts;
  if (!passwords_only && parts_span(start, *end, &parts.from, &parts.to))
    spans[count++] = parts;
  return count;
}

// The hidden span of the whole text read as user/password@dsn, if its
// first '/' comes before every ';', '=' and '@'.
int text_span(const char* text, span* whole) {
  size_t lead = strcspn(text, "/;=@");
  if (text[lead] != '/') return 0;
  return parts_span(text, text + strlen(text), &whole->from, &whole->to);
}

int hidden(const char* p, const span* spans, int count) {
  for (int i = 0; i < count; ++i)
    if (p >= spans[i].from && p < spans[i].to) return 1;
  return 0;
}

// Calls run for each maximal hidden run [from, to) of text, in order.
typedef void (*run_fn)(const char* from, const char* to, void* context);

struct walker {
  run_fn run;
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

void hidden_runs(const char* text, int passwords_only, run_fn run,
                 void* context) {
  // spans[0]: the whole text's, or what an earlier segment hides beyond
  // its own end.
  span spans[6];
  const int whole = text_span(text, &spans[0]);
  spans[whole] = {text, text};
  walker w = {run, context, nullptr};
  const char* p = text;
  for (;;) {
    const char* end = p;
    const int count =
        whole + 1 + segment_spans(p, &end, spans + whole + 1, passwords_only);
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

// The masked text: what lies between the hidden runs, and one run of
// asterisks for each.
struct masker {
  sink* out;
  const char* shown;  // start of the text not yet written
};

void mask_run(const char* from, const char* to, void* context) {
  masker* m = static_cast<masker*>(context);
  emit(m->out, m->shown, static_cast<int>(from - m->shown));
  emit(m->out, kStars, sizeof kStars - 1);
  m->shown = to;
}

void mask(const char* text, sink* out) {
  if (text == nullptr) return;
  masker m = {out, text};
  hidden_runs(text, 0, mask_run, &m);
  emit(out, m.shown, static_cast<int>(strlen(m.shown)));
}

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

int zr_mask_to(char* masked, int size, const char* text) {
  sink out = {masked, size, 0, nullptr};
  if (size <= 0) return 0;
  mask(text, &out);
  masked[out.used] = '\0';
  return out.used;
}

void zr_trace_masked(const char* label, int token, const char* text) {
  if (!zr_tracing(TRACE_DATA)) return;
  zr_line line;
  zr_line_start(&line, ZR_STDERR, zr_trace_depth());
  zr_line_format(&line, "%s[%d]: ", label, token);
  sink out = {nullptr, 0, 0, &line};
  mask(text, &out);
  zr_line_add(&line, "\n", 1);
  zr_line_end(&line);
}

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
  hidden_runs(text, 1, scrub_run, &s);
  for (int i = 0; i < length; ++i)
    if (marked[i]) message[i] = '*';
}
