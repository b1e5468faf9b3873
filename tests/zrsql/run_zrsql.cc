// run_zrsql.cc - the zrsql process of a test: standard input, output and
// error go through files in the test work directory.
#include "run_zrsql.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "trace_helpers.h"

namespace {

// The pid is the test's own, because callers take the path before they fork. One test gets the
// same path for the same what, so a RunZrsql beside a live ZrsqlProcess would share its err file.
std::string WorkFile(const char* what) {
  return TestWorkDir() + "/zrsql." + RunningTestName() + "." +
         std::to_string(getpid()) + "." + what;
}

}  // namespace

ZrsqlRun RunZrsql(const std::vector<std::string>& args,
                  const std::string& input, const char* out_target,
                  const std::vector<std::string>& environment) {
  std::string in_path = WorkFile("in");
  std::string out_path = WorkFile("out");
  std::string err_path = WorkFile("err");
  {
    // The inner block closes the stream, so the whole input is written before the child opens the
    // file.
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
    int out = open(out_target ? out_target : out_path.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // putenv keeps the pointer, not a copy; the strings last in the child's memory until execv,
    // and the test's own environment stays as it was.
    for (const std::string& setting : environment)
      putenv(const_cast<char*>(setting.c_str()));
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers copied from the test process, which belong to the parent. A
    // failed open or execv shows as code 127.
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

ZrsqlProcess::ZrsqlProcess(const std::vector<std::string>& args,
                           bool ignore_sigpipe) {
  err_path_ = WorkFile("err");
  int input[2], output[2];
  if (pipe(input) != 0 || pipe(output) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  std::vector<char*> argv = {const_cast<char*>(ZRSQL_PATH)};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  fflush(stdout);
  fflush(stderr);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(input[0], 0);
    dup2(output[1], 1);
    dup2(err, 2);
    // With its own copy of the write end, zrsql would never see its input end after CloseInput;
    // with the read end of output, it would get no SIGPIPE after CloseOutput.
    close(input[1]);
    close(output[0]);
    // execv keeps an ignored signal ignored, so both are set here whatever the test process
    // inherited.
    signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    signal(SIGINT, SIG_DFL);
    execv(ZRSQL_PATH, argv.data());
    _exit(127);
  }
  // If the parent kept output[1], ReadUntil would never meet the end of the output.
  close(input[0]);
  close(output[1]);
  in_ = input[1];
  out_ = output[0];
}

ZrsqlProcess::~ZrsqlProcess() {
  // Finish leaves pid_ at -1, which kill would take as every process it may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  unlink(err_path_.c_str());
}

void ZrsqlProcess::Write(const std::string& text) {
  ASSERT_EQ(write(in_, text.data(), text.size()),
            static_cast<ssize_t>(text.size()));
}

void ZrsqlProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void ZrsqlProcess::CloseOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

// Searches all output since the start, so text that came earlier returns at once. Only silent 100
// ms polls count towards the 600 that make 60 s, so a steady writer can take longer.
std::string ZrsqlProcess::ReadUntil(const std::string& text) {
  for (int waited = 0;
       out_ >= 0 && read_.find(text) == std::string::npos && waited < 600;) {
    pollfd p = {out_, POLLIN, 0};
    if (poll(&p, 1, 100) == 0) {
      waited++;
      continue;
    }
    char buffer[65536];
    ssize_t got = read(out_, buffer, sizeof buffer);
    if (got <= 0) break;
    read_.append(buffer, static_cast<size_t>(got));
  }
  return read_;
}

void ZrsqlProcess::Signal(int number) { kill(pid_, number); }

std::string ZrsqlProcess::ErrorOnce(const std::string& text) {
  std::string err;
  for (int i = 0; i < 600; i++) {
    err = ReadFile(err_path_);
    if (err.find(text) != std::string::npos) break;
    usleep(100000);
  }
  return err;
}

ZrsqlRun ZrsqlProcess::Finish(int* signal_number, bool keep_input) {
  if (!keep_input) CloseInput();
  // Meant never to match, so that this reads to the end or the timeout. The NUL is made by
  // string(1, '\0') because a literal starting with it would be an empty text, found at once.
  ReadUntil(std::string(1, '\0') + "never");
  // With keep_input the pipe is still open here; it closes before waitpid, which has no time
  // limit.
  CloseInput();
  ZrsqlRun run;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) continue;
  pid_ = -1;
  if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
  *signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.out = read_;
  run.err = ReadFile(err_path_);
  return run;
}
