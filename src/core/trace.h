// trace.h - the indented trace on standard error: its switches, the entry
// and exit lines and every other trace line.  The indentation depth is the
// calling thread's, so that each thread's lines nest by its own calls.
#ifndef ZORVEL_CORE_TRACE_H
#define ZORVEL_CORE_TRACE_H

#include <stddef.h>

#include "core/state.h"

// The trace switches as one word (bit i for switch i), one setting for the
// whole process.  A call that checks them after driver calls reads the word
// once into a local and tests the local, which the compiler keeps; a switch
// that another thread changes meanwhile counts from that thread's next
// call.
inline unsigned zr_trace_switches() {
  return zr_load(&zr_state.trace_switches);
}
// Whether the switch is on in switches.  The word is tested whole first,
// and the code under it is laid out as the unlikely way, so that with every
// switch off each check is one test of the same word and the calls run
// straight through.
inline int zr_traced(unsigned switches, int switch_index) {
#if defined(__GNUC__)
  return __builtin_expect(switches != 0, 0) &&
         (switches & (1u << switch_index)) != 0;
#else
  return switches != 0 && (switches & (1u << switch_index)) != 0;
#endif
}
// Whether the switch is on now.
inline int zr_tracing(int switch_index) {
  return zr_traced(zr_trace_switches(), switch_index);
}
// The indentation depth of the trace: every reader and writer of it goes
// through here.
inline int& zr_trace_depth() { return zr_call.trace_depth; }

// The start of an exported call: with any switch on, the streams are looked
// at afresh by the call's first line (host.h), and under TRACE_CALLS the
// entry line for name is written.
void zr_trace_begin(unsigned switches, const char* name);
inline void zr_enter_traced(unsigned switches, const char* name) {
#if defined(__GNUC__)
  if (__builtin_expect(switches != 0, 0)) zr_trace_begin(switches, name);
#else
  if (switches != 0) zr_trace_begin(switches, name);
#endif
}
inline void zr_enter(const char* name) {
  zr_enter_traced(zr_trace_switches(), name);
}

void zr_trace_entry(const char* name);
void zr_trace_exit(const char* text);
// Under switch_index: the indentation and the formatted line on standard
// error, written whole.  For formats whose arguments are short; a text of
// any length goes through zr_trace_echo.
void zr_trace(int switch_index, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Under switch_index: "<label>[<number>]: <text>\n" with length bytes of
// text, which may be of any length.
void zr_trace_echo(int switch_index, const char* label, int number,
                   const char* text, size_t length);
// Exit line and status in one: under TRACE_CALLS (of switches, the word the
// call read) the exit line with text, then zr_set_status; returns its
// answer.
inline int zr_leave_traced(unsigned switches, const char* text, int number,
                           int detail) {
  if (zr_traced(switches, TRACE_CALLS)) zr_trace_exit(text);
  return zr_set_status(number, detail);
}
inline int zr_leave(const char* text, int number, int detail) {
  return zr_leave_traced(zr_trace_switches(), text, number, detail);
}
// The exit line after a step that recorded its own failure: the status
// stays; returns 0.
int zr_leave_as_is(const char* text);

#endif  // ZORVEL_CORE_TRACE_H
