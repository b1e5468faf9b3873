// trace.cc - the indented trace on standard error and its five switches.
// Each line is built whole and written by one write (core/line.h), to the
// standard error the host gave the library and without SIGPIPE (host.h).
#include "core/trace.h"

#include <stdarg.h>
#include <string.h>

#include "core/host.h"
#include "core/line.h"
#include "core/state.h"

void zr_trace_begin(unsigned switches, const char* name) {
  zr_streams_afresh();
  if (zr_traced(switches, TRACE_CALLS)) zr_trace_entry(name);
}

void zr_trace_entry(const char* name) {
  zr_line line;
  int& depth = zr_trace_depth();
  zr_line_start(&line, ZR_STDERR, depth);
  zr_line_text(&line, "Entering ");
  zr_line_text(&line, name);
  zr_line_add(&line, "\n", 1);
  ++depth;
  zr_line_end(&line);
}

void zr_trace_exit(const char* text) {
  int& depth = zr_trace_depth();
  if (depth > 0) --depth;
  zr_line line;
  zr_line_start(&line, ZR_STDERR, depth);
  // Two blanks on purpose: the text lines up under "Entering ".
  zr_line_text(&line, "Leaving  ");
  zr_line_text(&line, text);
  zr_line_add(&line, "\n", 1);
  zr_line_end(&line);
}

void zr_trace(int switch_index, const char* format, ...) {
  if (!zr_tracing(switch_index)) return;
  zr_line line;
  zr_line_start(&line, ZR_STDERR, zr_trace_depth());
  va_list args;
  va_start(args, format);
  zr_line_vformat(&line, format, args);
  va_end(args);
  zr_line_end(&line);
}

void zr_trace_echo(int switch_index, const char* label, int number,
                   const char* text, size_t length) {
  if (!zr_tracing(switch_index)) return;
  zr_line line;
  zr_line_start(&line, ZR_STDERR, zr_trace_depth());
  zr_line_text(&line, label);
  zr_line_add(&line, "[", 1);
  zr_line_number(&line, number);
  zr_line_add(&line, "]: ", 3);
  zr_line_add(&line, text, length);
  zr_line_add(&line, "\n", 1);
  zr_line_end(&line);
}

int zr_leave_as_is(const char* text) {
  if (zr_tracing(TRACE_CALLS)) zr_trace_exit(text);
  return 0;
}

extern "C" {

// The switches are the process's; the depth that they reset is the calling
// thread's.
ZR_API void ZR_CALL zr_traceon(int switch_index) {
  if (switch_index < 0 || switch_index >= TRACE_SWITCHES) return;
  zr_or(&zr_state.trace_switches, 1u << switch_index);
  zr_trace_depth() = 0;
}

ZR_API void ZR_CALL zr_traceoff(void) {
  zr_store(&zr_state.trace_switches, 0u);
  zr_trace_depth() = 0;
}

}  // extern "C"
