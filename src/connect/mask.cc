// mask.cc - the masked form of hoststrings and connection strings: what the
// trace shows of them, with every password replaced by asterisks.
//
// In a connection string the value of every segment whose key, upper-cased
// and without blanks, is PWD or PASSWORD is hidden whole; a value in braces
// is hidden up to its closing brace ("}}" stands for one "}" inside), the
// ';' inside it included, and on to the end of its segment.  In a
// user/password@dsn hoststring the password part is hidden.  Every hidden
// value shows as the same run of asterisks, whatever its length.
#include <stdio.h>
#include <string.h>

#include "connect/connect.h"
#include "core/state.h"
#include "core/trace.h"

namespace {

const char kStars[] = "********";

struct sink {
  char* buffer;  // null: write to standard error
  int size;
  int used;
};

void emit(sink* out, const char* bytes, int length) {
  if (out->buffer == nullptr) {
    fwrite(bytes, 1, static_cast<size_t>(length), stderr);
    return;
  }
  for (int i = 0; i < length && out->used < out->size - 1; ++i)
    out->buffer[out->used++] = bytes[i];
}

int is_secret_key(const char* key, int length) {
  char name[9];
  int used = 0;
  for (int i = 0; i < length; ++i) {
    char c = key[i];
    if (c == ' ') continue;
    if (used == 8) return 0;
    name[used++] = (c >= 'a' && c <= 'z') ? c - 32 : c;
  }
  name[used] = '\0';
  return strcmp(name, "PWD") == 0 || strcmp(name, "PASSWORD") == 0;
}

// The end of a secret value that starts at value: its segment's end, or,
// for a value in braces, the end of the segment after the closing brace.
const char* secret_end(const char* value) {
  const char* p = value;
  while (*p == ' ') ++p;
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

void mask_keyword_form(const char* text, sink* out) {
  const char* p = text;
  while (*p) {
    const char* end = strchr(p, ';');
    if (end == nullptr) end = p + strlen(p);
    const char* equals = static_cast<const char*>(memchr(p, '=', end - p));
    if (equals != nullptr && is_secret_key(p, static_cast<int>(equals - p))) {
      emit(out, p, static_cast<int>(equals + 1 - p));
      end = secret_end(equals + 1);
      if (end > equals + 1) emit(out, kStars, sizeof kStars - 1);
    } else {
      emit(out, p, static_cast<int>(end - p));
    }
    if (*end == '\0') break;
    emit(out, ";", 1);
    p = end + 1;
  }
}

void mask_parts_form(const char* text, sink* out) {
  const char* at = strchr(text, '@');
  const char* before_at = at ? at : text + strlen(text);
  const char* slash =
      static_cast<const char*>(memchr(text, '/', before_at - text));
  if (slash == nullptr) {
    emit(out, text, static_cast<int>(strlen(text)));
    return;
  }
  emit(out, text, static_cast<int>(slash + 1 - text));
  if (before_at > slash + 1) emit(out, kStars, sizeof kStars - 1);
  emit(out, before_at, static_cast<int>(strlen(before_at)));
}

int keyword_form(const char* text) {
  return strchr(text, ';') != nullptr || strchr(text, '=') != nullptr;
}

void mask(const char* text, int hoststring, sink* out) {
  if (text == nullptr) return;
  if (keyword_form(text) || !hoststring)
    mask_keyword_form(text, out);
  else
    mask_parts_form(text, out);
}

}  // namespace

int zr_mask_to(char* masked, int size, const char* text, int hoststring) {
  sink out = {masked, size, 0};
  if (size <= 0) return 0;
  mask(text, hoststring, &out);
  masked[out.used] = '\0';
  return out.used;
}

void zr_trace_masked(const char* label, int token, const char* text,
                     int hoststring) {
  if (!zr_tracing(TRACE_DATA)) return;
  zr_trace_indent();
  fprintf(stderr, "%s[%d]: ", label, token);
  sink out = {nullptr, 0, 0};
  mask(text, hoststring, &out);
  fputc('\n', stderr);
  fflush(stderr);
}
