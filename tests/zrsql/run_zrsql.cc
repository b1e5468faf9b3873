// run_zrsql.cc - the zrsql process of a test: standard input, output and
// error go through files in the test work directory.
#include "run_zrsql.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "trace_helpers.h"

namespace {

std::string WorkFile(const char* what) {
  return TestWorkDir() + "/zrsql." + RunningTestName() + "." +
         std::to_string(getpid()) + "." + what;
}

}  // namespace

ZrsqlRun RunZrsql(const std::vector<std::string>& args,
                  const std::string& input) {
  std::string in_path = WorkFile("in");
  std::string out_path = WorkFile("out");
  std::string err_path = WorkFile("err");
  {
    std::ofstream in(in_path, std::ios::binary | std::ios::trunc);
    in << input;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(ZRSQL_PATH));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  fflush(stdout);
  fflush(stderr);
  ZrsqlRun run;
  pid_t pid = fork();
  if (pid == 0) {
    // A session of its own, without a controlling terminal: nothing that
    // zrsql asks of /dev/tty reaches the terminal of whoever runs the test.
    setsid();
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(ZRSQL_PATH, argv.data());
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return run;
  }
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  unlink(in_path.c_str());
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return run;
}
