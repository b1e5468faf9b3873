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
// With out_path, standard output goes to that file (run.out stays
// empty); environment holds NAME=VALUE settings added for zrsql.
ZrsqlRun RunZrsql(const std::vector<std::string>& args,
                  const std::string& input = "", const char* out_path = nullptr,
                  const std::vector<std::string>& environment = {});

// zrsql as a process that the test talks to while it runs: standard input
// and output are pipes, standard error a file.
class ZrsqlProcess {
 public:
  // ignore_sigpipe: zrsql starts with SIGPIPE ignored, as some callers
  // leave it.
  explicit ZrsqlProcess(const std::vector<std::string>& args,
                        bool ignore_sigpipe = false);
  ~ZrsqlProcess();
  void Write(const std::string& text);
  void CloseInput();
  void CloseOutput();  // the reader goes away
  // Reads standard output until it holds text (or 60 s pass, or it ends);
  // returns all read so far.
  std::string ReadUntil(const std::string& text);
  void Signal(int number);
  // Standard error so far, once it holds text (or 60 s pass).
  std::string ErrorOnce(const std::string& text);
  // Closes standard input (with keep_input only after zrsql closed its
  // output, or 60 s), reads the rest and waits: the run's output, error and
  // status; *signal_number the signal that ended it, or 0.
  ZrsqlRun Finish(int* signal_number, bool keep_input = false);

 private:
  int pid_ = -1, in_ = -1, out_ = -1;
  std::string err_path_, read_;
};

#endif  // ZORVEL_TESTS_RUN_ZRSQL_H
