// mask.cc - the masked form of hoststrings and connection strings: what the
// trace shows of them, with every run of characters that may belong to a
// password (core/passwords.h says where one may stand) replaced by the same
// run of asterisks, whatever its length.
#include <string.h>

#include "connect/connect.h"
#include "core/line.h"
#include "core/passwords.h"
#include "core/state.h"
#include "core/trace.h"

namespace {

const char kStars[] = "********";

// Where the masked text goes: a buffer of size bytes, or a trace line.
struct sink {
  char* buffer;  // null: append to line
  int size;
  int used;
  zr_line* line;
};

// The text before each hidden run, then one run of asterisks for it.
struct masker {
  sink* out;
  const char* shown;  // start of the text not yet written
};

void emit(sink* out, const char* bytes, int length) {
  if (out->buffer == nullptr) {
    zr_line_add(out->line, bytes, static_cast<size_t>(length));
    return;
  }
  for (int i = 0; i < length && out->used < out->size - 1; ++i)
    out->buffer[out->used++] = bytes[i];
}

void mask_run(const char* from, const char* to, void* context) {
  masker* m = static_cast<masker*>(context);
  emit(m->out, m->shown, static_cast<int>(from - m->shown));
  emit(m->out, kStars, sizeof kStars - 1);
  m->shown = to;
}

void mask(const char* text, sink* out) {
  if (text == nullptr) return;
  masker m = {out, text};
  zr_secret_runs(text, 0, mask_run, &m);
  emit(out, m.shown, static_cast<int>(strlen(m.shown)));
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
  zr_line_text(&line, label);
  zr_line_format(&line, "[%d]: ", token);
  sink out = {nullptr, 0, 0, &line};
  mask(text, &out);
  zr_line_add(&line, "\n", 1);
  zr_line_end(&line);
}
