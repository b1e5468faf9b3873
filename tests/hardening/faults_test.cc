// faults_test.cc - a fault at each driver call of a whole query, in turn.
//
// A whole query (zr_init, zr_connect, zr_send, zr_result, zr_fetch to the
// end, a second statement, zr_close, zr_exit) runs on the scripted driver
// in a child process of its own, with ZR_SCRIPT_FAIL_CALL=N failing the Nth
// driver call, for N = 1, 2, ... until a run injects no fault.  Every run
// must end normally, every call must answer a documented status that agrees
// with its result and row status, and the driver's call log must show every
// handle the driver gave out released again, except those whose own release
// was the call that failed (the library does not try a release twice).
//
// The parent never loads the driver itself, so each child counts its calls
// from the first (see tests/driver/README.md).
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hardening_helpers.h"
#include "zorvel2.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

// What a session's child reports: one line per problem, empty when every
// call answered as documented.
using Problems = std::string;

enum { kFaultShown = 10, kProblems = 20 };

struct Session {
  const char* hoststring;
  const char* timeout;  // ODBC_TIMEOUT_VALUE, or null
  bool traced;          // every trace switch on, output thrown away
};

void Expect(bool ok, const std::string& what, Problems* problems) {
  if (!ok) *problems += what + "\n";
}

bool Documented(int status) {
  switch (status) {
    case ZR_OK:
    case ZR_NO_DATA_YET:
    case ZR_BAD_TOKEN:
    case ZR_ODBC_ERROR:
    case ZR_TOO_MANY_TOKENS:
    case ZR_BAD_PARAMETER:
    case ZR_BUFFER_TOO_SMALL:
      return true;
    default:
      return false;
  }
}

// A token call's result agrees with the status it recorded.
void CheckCall(const std::string& name, int ok, int status,
               const std::vector<int>& allowed, Problems* problems) {
  Expect(Documented(status),
         name + ": undocumented status " + std::to_string(status), problems);
  Expect(ok == (status == ZR_OK ? 1 : 0),
         name + ": result " + std::to_string(ok) + " with status " +
             std::to_string(status),
         problems);
  bool listed = false;
  for (int a : allowed) listed = listed || a == status;
  Expect(listed, name + ": status " + std::to_string(status), problems);
}

// zr_result or zr_fetch: the row status agrees with the call's outcome.
RowAnswer CheckRow(const std::string& name, const RowAnswer& answer,
                   Problems* problems) {
  CheckCall(name, answer.ok, answer.status,
            {ZR_OK, ZR_BAD_TOKEN, ZR_ODBC_ERROR, ZR_BUFFER_TOO_SMALL},
            problems);
  int expected = answer.status == ZR_OK          ? answer.row_status
                 : answer.status == ZR_BAD_TOKEN ? ZR_ROW_TOKEN
                                                 : ZR_ROW_FAILED;
  if (answer.status == ZR_OK)
    Expect(answer.row_status == ZR_ROW || answer.row_status == ZR_NO_ROW,
           name + ": row status " + std::to_string(answer.row_status),
           problems);
  Expect(answer.row_status == expected,
         name + ": row status " + std::to_string(answer.row_status) +
             " with status " + std::to_string(answer.status),
         problems);
  return answer;
}

// The whole query; *clean is set when every call succeeded with the rows
// the driver was scripted to give.
Problems RunSession(const Session& session, bool* clean) {
  Problems problems;
  std::vector<std::string> rows;
  int token = 0;
  int ok = zr_init("node", "", "", &token);
  CheckCall("zr_init", ok, zr_qern(), {ZR_OK, ZR_ODBC_ERROR}, &problems);
  bool all_ok = ok == 1;
  if (ok == 1) {
    ok = zr_connect(token, session.hoststring);
    CheckCall("zr_connect", ok, zr_qern(),
              {ZR_OK, ZR_NO_DATA_YET, ZR_ODBC_ERROR}, &problems);
    all_ok = all_ok && ok == 1;

    ok = zr_send(token, "COLS id,name ROWS 2");
    CheckCall("zr_send", ok, zr_qern(), {ZR_OK, ZR_BAD_TOKEN, ZR_ODBC_ERROR},
              &problems);
    RowAnswer header = CheckRow("zr_result", Result(token), &problems);
    all_ok = all_ok && ok == 1 && header.ok == 1 && header.text == "id~name";
    for (int i = 0; i < 4; ++i) {
      RowAnswer row = CheckRow("zr_fetch", Fetch(token), &problems);
      if (row.row_status == ZR_ROW) rows.push_back(row.text);
      if (row.ok != 1) all_ok = false;
      if (row.row_status == ZR_NO_ROW || row.status == ZR_BAD_TOKEN) break;
    }
    all_ok =
        all_ok && rows == std::vector<std::string>{"id1~name1", "id2~name2"};

    ok = zr_send(token, "ROWCOUNT 3");
    CheckCall("zr_send", ok, zr_qern(), {ZR_OK, ZR_BAD_TOKEN, ZR_ODBC_ERROR},
              &problems);
    RowAnswer count = CheckRow("zr_result", Result(token), &problems);
    all_ok = all_ok && ok == 1 && count.text == "3";

    zr_server_vsn(token);
    CheckCall("zr_server_vsn", 1, zr_qern(), {ZR_OK}, &problems);
    ok = zr_close(token);
    CheckCall("zr_close", ok, zr_qern(), {ZR_OK}, &problems);
  }
  zr_exit();
  // Afterwards nothing is left to use.
  ok = zr_send(token, "COLS a");
  CheckCall("zr_send after zr_exit", ok, zr_qern(), {ZR_BAD_TOKEN}, &problems);
  *clean = all_ok;
  return problems;
}

struct Run {
  bool exited = false;
  int code = -1;
  int signal = 0;
  Problems problems;
  std::vector<std::string> log;
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One run in a child: the session with the Nth driver call failed (0: no
// fault asked for).  Exit code 0: clean, kFaultShown: a fault took effect,
// kProblems: problems (written to the pipe); anything else is the child's
// end by other hands (valgrind's --error-exitcode among them).
Run RunChild(const Session& session, int n, const std::string& log) {
  unlink(log.c_str());
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) abort();
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    setenv("ZR_SCRIPT_LOG", log.c_str(), 1);
    if (n > 0) setenv("ZR_SCRIPT_FAIL_CALL", std::to_string(n).c_str(), 1);
    if (session.timeout) setenv("ODBC_TIMEOUT_VALUE", session.timeout, 1);
    if (session.traced) {
      setenv("ODBC_LIBRARY_TRACE", "", 1);
      FILE* sink = freopen("/dev/null", "w", stdout);
      if (sink == nullptr || dup2(fileno(stdout), 2) < 0) _exit(3);
    }
    bool clean = false;
    Problems problems = RunSession(session, &clean);
    if (write(pipe_ends[1], problems.data(), problems.size()) < 0) _exit(3);
    _exit(!problems.empty() ? kProblems : clean ? 0 : kFaultShown);
  }
  close(pipe_ends[1]);
  Run run;
  char buffer[512];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    run.problems.append(buffer, static_cast<size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.log = ReadLines(log);
  return run;
}

// Handles the driver gave out and did not get back, by kind ("ENV", "DBC",
// "STMT"), from its call log; the call that failed is not counted.
std::map<std::string, int> OpenHandles(const std::vector<std::string>& log) {
  std::map<std::string, int> open;
  for (const std::string& line : log) {
    if (line.rfind("SQLAllocHandle ", 0) == 0) ++open[line.substr(15)];
    if (line.rfind("SQLFreeHandle ", 0) == 0) --open[line.substr(14)];
  }
  return open;
}

std::string Faulted(const std::vector<std::string>& log) {
  for (const std::string& line : log)
    if (line.rfind("FAULT ", 0) == 0) return line.substr(6);
  return std::string();
}

// A failed release keeps its handle in the driver manager: a failed
// SQLFreeHandle keeps that handle, and a failed SQLDisconnect keeps the
// connection open, which makes the manager refuse to free the connection
// and environment handles after it.
bool IsRelease(const std::string& call) {
  return call.rfind("SQLFreeHandle", 0) == 0 || call == "SQLDisconnect";
}

// When the driver's own release of a connection or environment handle
// fails, the driver keeps that handle and the driver manager forgets it:
// memcheck rightly calls the driver's block lost.  Under valgrind those
// runs are left out; every other run is checked for leaks there too.
bool LostByDesign(const std::string& call) {
  return RUNNING_ON_VALGRIND &&
         (call == "SQLFreeHandle DBC" || call == "SQLFreeHandle ENV");
}

void FaultLoop(const Session& session, const char* label) {
  const std::string log = TestWorkDir() + "/hardening.faults." + label + ".log";
  // The same session without a fault: every call succeeds.
  Run plain = RunChild(session, 0, log);
  ASSERT_TRUE(plain.exited) << "signal " << plain.signal;
  ASSERT_EQ(0, plain.code) << plain.problems;
  const size_t calls = plain.log.size();
  ASSERT_GT(calls, 20u);
  for (const auto& kind : OpenHandles(plain.log))
    EXPECT_EQ(0, kind.second) << kind.first;

  int survived = 0;
  int left_out = 0;
  std::vector<std::string> faulted;
  for (int n = 1; n <= 400; ++n) {
    if (static_cast<size_t>(n) <= calls && LostByDesign(plain.log[n - 1])) {
      faulted.push_back(plain.log[n - 1] + "  (left out under valgrind)");
      ++left_out;
      continue;
    }
    Run run = RunChild(session, n, log);
    ASSERT_TRUE(run.exited)
        << "fault " << n << " ended the process with signal " << run.signal
        << "; log:\n"
        << ::testing::PrintToString(run.log);
    std::string call = Faulted(run.log);
    if (call.empty()) {
      // The first run without a fault: every call of the session was
      // failed once, and this run is clean again.
      EXPECT_EQ(0, run.code) << run.problems;
      EXPECT_EQ(calls, static_cast<size_t>(n - 1));
      printf("%s: %d faults injected, %d survived\n", label, n - 1, survived);
      for (size_t i = 0; i < faulted.size(); ++i)
        printf("  fault %zu: %s\n", i + 1, faulted[i].c_str());
      EXPECT_EQ(n - 1 - left_out, survived);
      return;
    }
    std::string kept;
    for (const auto& kind : OpenHandles(run.log))
      if (kind.second != 0)
        kept += " " + kind.first + "=" + std::to_string(kind.second);
    faulted.push_back(call + (kept.empty() ? "" : "  (kept:" + kept + ")") +
                      (run.code == 0 ? "  (no effect)" : ""));
    EXPECT_TRUE(run.code == 0 || run.code == kFaultShown)
        << "fault " << n << " at " << call << ": exit " << run.code << "\n"
        << run.problems;
    // Only the failed release itself may leave handles behind.
    std::map<std::string, int> open = OpenHandles(run.log);
    int left = 0;
    for (const auto& kind : open) left += kind.second;
    if (!IsRelease(call))
      EXPECT_EQ(0, left) << "fault " << n << " at " << call << " left "
                         << ::testing::PrintToString(open);
    else
      EXPECT_LE(left, 3) << "fault " << n << " at " << call;
    for (const auto& kind : open)
      EXPECT_GE(kind.second, 0)
          << "fault " << n << ": " << kind.first << " freed twice";
    if (run.code == 0 || run.code == kFaultShown) ++survived;
  }
  ADD_FAILURE() << "the fault loop did not end";
}

TEST(Faults, EachDriverCallOfAQueryOdbc2) {
  FaultLoop({"DSN=zrscript", nullptr, false}, "odbc2");
}

// ODBC 3 with timeouts, with every trace switch on, so that the trace and
// diagnostic paths meet every fault too.
TEST(Faults, EachDriverCallOfAQueryOdbc3Traced) {
  FaultLoop({"DSN=zrscript;ODBC_VERSION=ODBC3", "7", true}, "odbc3");
}

}  // namespace
