// switches.h - the trace switches as the white-box tests read them.
#ifndef ZORVEL_TESTS_SWITCHES_H
#define ZORVEL_TESTS_SWITCHES_H

#include "internals.h"
#include "trace_helpers.h"

// The five trace switches as the state holds them, "1" for on.
inline Lines Switches() {
  Lines on;
  for (int i = 0; i < TRACE_SWITCHES; ++i)
    on.push_back((zr_test::State().trace_switches >> i) & 1u ? "1" : "0");
  return on;
}

#endif  // ZORVEL_TESTS_SWITCHES_H
