// trace_helpers.h - what the area tests share around the library's output:
// a piece of library work run under capture as lines, counts of texts,
// expected trace lines that may be patterns, and files named after the
// running test.
#ifndef ZORVEL_TESTS_TRACE_HELPERS_H
#define ZORVEL_TESTS_TRACE_HELPERS_H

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
int CountLines(const Lines& lines, const std::string& what);

// Occurrences of what in text.
int Count(const std::string& text, const std::string& what);

// The whole file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

// The running test's name for a file name: <test suite>.<test name>, with
// the '/' of a parameterised test's name made '_' ("no-test" outside a
// test).
std::string RunningTestName();

// The directory for the files of the running process, the one way a test
// gets a path: a directory of its own, made on first use under
// ZR_TEST_WORK_DIR from the environment when set, else under the build
// tree's test work directory.  No two processes share one, so a test beside
// itself (the one-test run, the shuffled run, a second ctest on the same
// tree) never meets the other's files.  Removed at exit when every test of
// the process passed.
const std::string& TestWorkDir();

// A file in the test work directory named after the running test:
// <work dir>/<area>.<RunningTestName()><suffix>.
std::string TestFileOf(const char* area, const char* suffix);

// The diagnostic records that TRACE_DIAGNOSTICS printed on standard output,
// each as its SQLSTATE, a blank and its message (a message with line ends in
// it keeps them).
Lines DiagnosticRecords(const Lines& out);

// An expected trace line that is a pattern rather than a text: "re:" and an
// ECMAScript regular expression that must match the whole line.
std::string Re(const std::string& pattern);

// Compares the lines one by one (a gtest failure for each line that
// differs); the lines made by Re() as patterns.
void ExpectLines(const Lines& actual, const Lines& expected);

#endif  // ZORVEL_TESTS_TRACE_HELPERS_H
