// connect_helpers.h - small helpers of the connect tests: run library work
// under capture, count lines, read files.
#ifndef ZORVEL_TESTS_CONNECT_HELPERS_H
#define ZORVEL_TESTS_CONNECT_HELPERS_H

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "zorvel2.h"

using Lines = std::vector<std::string>;

struct Output {
  Lines err;  // standard error, one entry per line
  Lines out;  // standard output, one entry per line
};

// Runs work with standard output and standard error caught.
template <typename Work>
Output Traced(Work work) {
  Capture capture;
  capture.Start();
  work();
  capture.Stop();
  return {capture.ErrLines(), capture.OutLines()};
}

// Lines of lines that contain what.
inline int CountLines(const Lines& lines, const std::string& what) {
  int n = 0;
  for (const std::string& line : lines)
    if (line.find(what) != std::string::npos) ++n;
  return n;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file in the test work directory named after the running test.
inline std::string TestFile(const char* suffix) {
  const testing::TestInfo* info =
      testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return std::string(ZR_TEST_WORK_DIR) + "/connect." + name + suffix;
}

// An expected trace line that is a pattern rather than a text: "re:" and an
// ECMAScript regular expression that must match the whole line.
inline std::string Re(const std::string& pattern) { return "re:" + pattern; }

// Compares the lines one by one; the lines made by Re() as patterns.
inline void ExpectLines(const Lines& actual, const Lines& expected) {
  for (size_t i = 0; i < actual.size() || i < expected.size(); ++i) {
    const std::string got = i < actual.size() ? actual[i] : "<none>";
    const std::string want = i < expected.size() ? expected[i] : "<none>";
    if (want.compare(0, 3, "re:") == 0)
      EXPECT_TRUE(std::regex_match(got, std::regex(want.substr(3))))
          << "line " << i + 1 << ": " << got << "\n  pattern: " << want;
    else
      EXPECT_EQ(got, want) << "line " << i + 1;
  }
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
