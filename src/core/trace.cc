// trace.cc - the indented trace on standard error and its five switches.
// Each line is written with SIGPIPE held off (host.h): a standard error
// whose reader has gone changes nothing.
#include "core/trace.h"

#include <stdarg.h>
#include <stdio.h>

#include "core/host.h"
#include "core/state.h"

void zr_trace_indent() {
  for (int level = 0; level < zr_state.trace_depth; ++level)
    fputs("   ", stderr);
}

void zr_trace_entry(const char* name) {
  zr_quiet_pipe quiet;
  zr_quiet_pipe_begin(&quiet);
  zr_trace_indent();
  fprintf(stderr, "Entering %s\n", name);
  ++zr_state.trace_depth;
  fflush(stderr);
  zr_quiet_pipe_end(&quiet);
}

void zr_trace_exit(const char* text) {
  if (zr_state.trace_depth > 0) --zr_state.trace_depth;
  zr_quiet_pipe quiet;
  zr_quiet_pipe_begin(&quiet);
  zr_trace_indent();
  fprintf(stderr, "Leaving  %s\n", text);
  fflush(stderr);
  zr_quiet_pipe_end(&quiet);
}

void zr_trace(int switch_index, const char* format, ...) {
  if (!zr_tracing(switch_index)) return;
  zr_quiet_pipe quiet;
  zr_quiet_pipe_begin(&quiet);
  zr_trace_indent();
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
  zr_quiet_pipe_end(&quiet);
}

int zr_leave_as_is(const char* text) {
  if (zr_tracing(TRACE_CALLS)) zr_trace_exit(text);
  return 0;
}

extern "C" {

ZR_API void ZR_CALL zr_traceon(int switch_index) {
  if (switch_index < 0 || switch_index >= TRACE_SWITCHES) return;
  zr_state.trace_switches |= 1u << switch_index;
  zr_state.trace_depth = 0;
}

ZR_API void ZR_CALL zr_traceoff(void) {
  zr_state.trace_switches = 0;
  zr_state.trace_depth = 0;
}

}  // extern "C"
