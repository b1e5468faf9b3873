// core_helpers.h - small helpers of the core tests: files of the running
// test, the trace switches; the trace helpers of every area.
#ifndef ZORVEL_TESTS_CORE_HELPERS_H
#define ZORVEL_TESTS_CORE_HELPERS_H

#include <gtest/gtest.h>

#include <string>

#include "internals.h"
#include "trace_helpers.h"

// A file in the test work directory named after the running test.
inline std::string TestFile(const char* suffix) {
  return TestFileOf("core", suffix);
}

// The five trace switches as the state holds them, "1" for on.
inline Lines Switches() {
  Lines on;
  for (int i = 0; i < TRACE_SWITCHES; ++i)
    on.push_back((zr_test::State().trace_switches >> i) & 1u ? "1" : "0");
  return on;
}

#endif  // ZORVEL_TESTS_CORE_HELPERS_H
