// connect_helpers.h - small helpers of the connect tests: run library work
// under capture, count lines, read files.
#ifndef ZORVEL_TESTS_CONNECT_HELPERS_H
#define ZORVEL_TESTS_CONNECT_HELPERS_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"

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

#endif  // ZORVEL_TESTS_CONNECT_HELPERS_H
