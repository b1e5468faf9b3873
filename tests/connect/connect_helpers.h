// connect_helpers.h - small helpers of the connect tests: tokens, trace
// switches, the first row of a query; the trace helpers of every area.
#ifndef ZORVEL_TESTS_CONNECT_HELPERS_H
#define ZORVEL_TESTS_CONNECT_HELPERS_H

#include <gtest/gtest.h>

#include <string>

#include "trace_helpers.h"
#include "zorvel2.h"

// A file in the test work directory named after the running test.
inline std::string TestFile(const char* suffix) {
  return TestFileOf("connect", suffix);
}

// Every trace switch on.
inline void AllSwitchesOn() {
  for (int i = TRACE_CALLS; i <= TRACE_VERSIONS; ++i) zr_traceon(i);
}

// A new token on the daemon path; 0 when zr_init refused.
inline int NewToken(const char* daemon_path = "") {
  int token = 0;
  return zr_init("node", daemon_path, "IPC", &token) ? token : 0;
}

// The first data row of a query on a connected token, "" when none.
inline std::string FirstRow(int token, const char* sql) {
  char row[4096];
  char delimiter[4];
  int status = 0, length = 0, delimiter_length = 0;
  if (!zr_send(token, sql))
    return "<send failed: " + std::string(zr_qerr()) + ">";
  if (!zr_result(token, row, &status, &length, delimiter, &delimiter_length))
    return "<result failed>";
  if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length) ||
      status != 1)
    return "";
  return std::string(row, length);
}

#endif  // ZORVEL_TESTS_CONNECT_HELPERS_H
