// run_zrsql.h - runs the zrsql tool as a process, as a user would, and
// collects its standard output, standard error and exit status.
#ifndef ZORVEL_TESTS_RUN_ZRSQL_H
#define ZORVEL_TESTS_RUN_ZRSQL_H

#include <string>
#include <vector>

struct ZrsqlRun {
  int code = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// zrsql with these arguments and this text on standard input, in the
// test's environment (the test-local ODBC configuration).
ZrsqlRun RunZrsql(const std::vector<std::string>& args,
                  const std::string& input = "");

#endif  // ZORVEL_TESTS_RUN_ZRSQL_H
