// core_helpers.h - small helpers of the core tests: run a piece of library
// work under capture, build long texts, name files of the running test.
#ifndef ZORVEL_TESTS_CORE_HELPERS_H
#define ZORVEL_TESTS_CORE_HELPERS_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"

struct Output {
  std::vector<std::string> err;  // standard error, one entry per line
  std::vector<std::string> out;  // standard output, one entry per line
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

using Lines = std::vector<std::string>;

// A file in the test work directory named after the running test.
inline std::string TestFile(const char* suffix) {
  const testing::TestInfo* info =
      testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return std::string(ZR_TEST_WORK_DIR) + "/core." + name + suffix;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Occurrences of what in text.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

#endif  // ZORVEL_TESTS_CORE_HELPERS_H
