// trace.h - the indented trace on standard error: its switches, the entry
// and exit lines and every other trace line.
#ifndef ZORVEL_CORE_TRACE_H
#define ZORVEL_CORE_TRACE_H

#include "core/state.h"

// Whether the switch is on; the code under it is laid out as the unlikely
// way, so that with the switches off the calls run straight through.
inline int zr_tracing(int switch_index) {
#if defined(__GNUC__)
  return __builtin_expect(zr_state.trace_switch[switch_index] != 0, 0);
#else
  return zr_state.trace_switch[switch_index] != 0;
#endif
}
void zr_trace_indent();
void zr_trace_entry(const char* name);
void zr_trace_exit(const char* text);
// Under switch_index: indentation, the formatted line on standard error,
// flush.
void zr_trace(int switch_index, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Exit line and status in one: under TRACE_CALLS the exit line with text,
// then zr_set_status; returns its answer.
inline int zr_leave(const char* text, int number, int detail) {
  if (zr_tracing(TRACE_CALLS)) zr_trace_exit(text);
  return zr_set_status(number, detail);
}
// The exit line after a step that recorded its own failure: the status
// stays; returns 0.
int zr_leave_as_is(const char* text);

#endif  // ZORVEL_CORE_TRACE_H
