// host_test.cc - the library inside a host that is hard on it: standard
// descriptors closed before or after the first zr_init, as daemons do,
// standard output and error replaced by the host or by whatever a driver
// opened there, and standard output and error on a pipe whose reader has
// gone, with SIGPIPE as the host keeps it.  Every trace switch is on.  Each
// case runs in a child process of its own, which reports through its exit
// status: 0 when every call answered as it should, else the number of the step
// that went wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "odbc_direct.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

// Runs body in a child process; returns its wait status.
template <typename Body>
int InChild(Body body) {
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::string Described(int status) {
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// Three rounds of a query of 200 rows (each row its number) on one token,
// and failing statements that print their diagnostic records; 0 when all of
// it answered as it should.
int Query(const std::string& hoststring, const char* sql) {
  int token = 0;
  if (!zr_init("node", "", "", &token)) return 10;
  if (!zr_connect(token, hoststring.c_str())) return 11;
  char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int row_status = 0, row_length = 0, delimiter_length = 0;
  for (int round = 0; round < 3; ++round) {
    if (!zr_send(token, sql)) return 12;
    if (!zr_result(token, row, &row_status, &row_length, delimiter,
                   &delimiter_length))
      return 13;
    for (int n = 1;; ++n) {
      if (!zr_fetch(token, row, &row_status, &row_length, delimiter,
                    &delimiter_length))
        return 14;
      if (row_status == ZR_NO_ROW) {
        if (n != 201) return 15;
        break;
      }
      if (std::string(row, row_length) != std::to_string(n)) return 16;
    }
  }
  for (int i = 0; i < 100; ++i) {
    if (!zr_send(token, "SELECT * FROM no_such_table")) return 17;
    if (zr_result(token, row, &row_status, &row_length, delimiter,
                  &delimiter_length))
      return 18;
  }
  if (!zr_close(token)) return 19;
  zr_exit();
  return 0;
}

struct Database {
  const char* name;
  std::string hoststring;
  const char* sql;  // the numbers 1 to 200, one per row
};

const char kSqliteNumbers[] =
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
    "WHERE n < 200) SELECT n FROM c";
const char kPgNumbers[] = "SELECT generate_series(1, 200) AS n";
const char kMariaNumbers[] = "SELECT seq AS n FROM seq_1_to_200";

Database Sqlite() { return {"Sqlite", "DSN=zrlite", kSqliteNumbers}; }
Database Pg() { return {"Pg", PgConnection(), kPgNumbers}; }
Database Maria() { return {"Maria", MariaConnection(), kMariaNumbers}; }

void PrintTo(const Database& d, std::ostream* out) { *out << d.name; }

// ---- descriptors 0, 1 and 2 closed before the first zr_init --------------

// What a descriptor refers to ("" when it is closed).
std::string Target(int fd) {
  char link[PATH_MAX];
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
  return n < 0 ? "" : std::string(link, static_cast<size_t>(n));
}

class ClosedDescriptors : public testing::TestWithParam<Database> {};

// With standard error closed a driver's socket would become descriptor 2
// and receive the trace; the library opens /dev/null on each closed one
// first.
TEST_P(ClosedDescriptors, NeitherTraceNorDiagnosticsReachTheConnection) {
  const Database& database = GetParam();
  const int kClosedSets[][3] = {{2, -1, -1}, {1, 2, -1}, {0, 1, 2}};
  for (const auto& closed : kClosedSets) {
    int status = InChild([&] {
      setenv("ODBC_LIBRARY_TRACE", "", 1);
      for (int fd : closed)
        if (fd >= 0) close(fd);
      int code = Query(database.hoststring, database.sql);
      for (int fd = 0; fd <= 2 && code == 0; ++fd)
        if (Target(fd) != "/dev/null" && fd >= closed[0]) code = 20 + fd;
      return code;
    });
    EXPECT_EQ("exit 0", Described(status))
        << database.name << ", descriptors from " << closed[0] << " closed";
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, ClosedDescriptors,
                         testing::Values(Sqlite(), Pg(), Maria()),
                         [](const testing::TestParamInfo<Database>& info) {
                           return std::string(info.param.name);
                         });

// ---- descriptors 1 and 2 closed or replaced after the first zr_init -------

// The first zr_init took the standard streams; the host closes them then.
// The driver's socket takes the lowest free descriptor, which must never
// receive a trace line or a diagnostic record: the server would read them
// as protocol and drop the connection, and a later failure could pass as a
// success.
class ClosedAfterInit : public testing::TestWithParam<Database> {};

TEST_P(ClosedAfterInit, TheDriversSocketReceivesNothing) {
  const Database& database = GetParam();
  const int kClosedSets[][2] = {{2, -1}, {1, -1}, {1, 2}};
  for (const auto& closed : kClosedSets) {
    int status = InChild([&] {
      setenv("ODBC_LIBRARY_TRACE", "", 1);
      int first = 0;
      if (!zr_init("node", "", "", &first)) return 9;
      for (int fd : closed)
        if (fd >= 0) close(fd);
      int code = Query(database.hoststring, database.sql);
      return code;
    });
    EXPECT_EQ("exit 0", Described(status))
        << database.name << ", descriptor " << closed[0] << " closed"
        << (closed[1] > 0 ? " and 2" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, ClosedAfterInit,
                         testing::Values(Sqlite(), Pg(), Maria()),
                         [](const testing::TestParamInfo<Database>& info) {
                           return std::string(info.param.name);
                         });

// What the host itself puts on descriptor 2 after the start-up: a file
// opened for writing only is a standard error and gets the trace; a file
// opened for reading and writing, as a database is, gets nothing.
TEST(ReplacedAfterInit, TraceFollowsTheHostsOutputFileOnly) {
  const std::string database = TestFileOf("hardening", ".db-like");
  const std::string log = TestFileOf("hardening", ".log");
  unlink(database.c_str());
  unlink(log.c_str());
  int status = InChild([&] {
    setenv("ODBC_LIBRARY_TRACE", "", 1);
    int token = 0;
    if (!zr_init("node", "", "", &token)) return 9;
    close(2);
    if (open(database.c_str(), O_RDWR | O_CREAT, 0600) != 2) return 8;
    if (!zr_connect(token, "DSN=zrlite") || !zr_send(token, "SELECT 1"))
      return 7;
    close(2);
    if (open(log.c_str(), O_WRONLY | O_CREAT, 0600) != 2) return 6;
    if (!zr_send(token, "SELECT 2")) return 5;
    zr_exit();
    return 0;
  });
  ASSERT_EQ("exit 0", Described(status));
  EXPECT_EQ(ReadFile(database), "");
  std::string trace = ReadFile(log);
  EXPECT_NE(trace.find("Entering zr_send\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("   Send[1]: SELECT 2\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("SELECT 1"), std::string::npos) << trace;
  unlink(database.c_str());
  unlink(log.c_str());
}

// ---- a standard error whose reader has gone --------------------------------

int SigpipePending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE);
}

int SigpipeBlocked() {
  sigset_t mask;
  sigemptyset(&mask);
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE);
}

// Standard output and error on a pipe whose reader read one byte and
// exited.
void BreakStandardStreams() {
  int fds[2];
  if (pipe(fds) != 0) _exit(2);
  pid_t reader = fork();
  if (reader == 0) {
    close(fds[1]);
    char c;
    _exit(read(fds[0], &c, 1) == 1 ? 0 : 1);
  }
  close(fds[0]);
  if (write(fds[1], "x", 1) != 1) _exit(3);
  waitpid(reader, nullptr, 0);
  dup2(fds[1], 1);
  dup2(fds[1], 2);
  close(fds[1]);
}

// The default action of SIGPIPE ends the process: no trace line may raise
// it, and the host's signal mask is as it was afterwards.
TEST(BrokenPipe, TraceRaisesNoSigpipe) {
  int status = InChild([] {
    signal(SIGPIPE, SIG_DFL);
    setenv("ODBC_LIBRARY_TRACE", "", 1);
    BreakStandardStreams();
    int code = Query("DSN=zrlite", kSqliteNumbers);
    if (code == 0 && SigpipePending()) code = 30;
    if (code == 0 && SigpipeBlocked()) code = 31;
    return code;
  });
  EXPECT_EQ("exit 0", Described(status));
}

// A SIGPIPE the host keeps blocked and pending stays its own: the library
// neither consumes it nor unblocks it.
TEST(BrokenPipe, HostsPendingSigpipeStaysPending) {
  int status = InChild([] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    raise(SIGPIPE);
    setenv("ODBC_LIBRARY_TRACE", "", 1);
    BreakStandardStreams();
    int code = Query("DSN=zrlite", kSqliteNumbers);
    if (code == 0 && !SigpipePending()) code = 30;
    if (code == 0 && !SigpipeBlocked()) code = 31;
    return code;
  });
  EXPECT_EQ("exit 0", Described(status));
}

// A host that ignores SIGPIPE, or that blocks it with none pending: the
// library changes neither, and leaves no SIGPIPE of its own pending.  One
// with a handler never has it called.
int handled = 0;
void CountSigpipe(int) { ++handled; }

TEST(BrokenPipe, HostsIgnoredBlockedOrHandledSigpipe) {
  enum { IGNORED, BLOCKED, HANDLED };
  for (int kind : {IGNORED, BLOCKED, HANDLED}) {
    int status = InChild([kind] {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGPIPE);
      if (kind == IGNORED) signal(SIGPIPE, SIG_IGN);
      if (kind == BLOCKED) pthread_sigmask(SIG_BLOCK, &set, nullptr);
      if (kind == HANDLED) signal(SIGPIPE, CountSigpipe);
      setenv("ODBC_LIBRARY_TRACE", "", 1);
      BreakStandardStreams();
      int code = Query("DSN=zrlite", kSqliteNumbers);
      if (code == 0 && SigpipePending()) code = 30;
      if (code == 0 && SigpipeBlocked() != (kind == BLOCKED)) code = 31;
      if (code == 0 && handled != 0) code = 32;
      return code;
    });
    EXPECT_EQ("exit 0", Described(status)) << "kind " << kind;
  }
}

// Diagnostic records on a standard output whose reader has gone: nothing
// of them is left in a stdio buffer, which exit() would flush and so raise
// SIGPIPE outside the library.  The child ends with exit(), which flushes.
TEST(BrokenPipe, NothingLeftForExitToFlush) {
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    zr_traceon(TRACE_DIAGNOSTICS);
    BreakStandardStreams();
    int code = Query("DSN=zrlite", kSqliteNumbers);
    exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ("exit 0", Described(status));
}

// The host's own output still in its stdio buffer goes before the
// library's first line to the stream, so that the two keep their order.
// Written into a pipe whose reader has gone, that flush raises SIGPIPE as
// well: it is kept off as around the library's own lines.  The child ends
// with _exit(), so that only the library can have flushed.
TEST(BrokenPipe, HostsBufferedOutputFlushedWithoutSigpipe) {
  int status = InChild([] {
    signal(SIGPIPE, SIG_DFL);
    zr_traceon(TRACE_DIAGNOSTICS);
    BreakStandardStreams();
    fputs("the host's own words, not yet written", stdout);
    int code = Query("DSN=zrlite", kSqliteNumbers);
    if (code == 0 && SigpipePending()) code = 30;
    return code;
  });
  EXPECT_EQ("exit 0", Described(status));
}

// A line longer than any buffer of the library is written whole, as is a
// masked text with more hidden runs than a line has pieces.
TEST(LongLines, WrittenWhole) {
  std::string statement = "SELECT '";
  while (statement.size() < 100000) statement += "0123456789";
  statement += "'";
  // 20,000 characters with a password every few: the masked line has many
  // more pieces than a line holds.
  std::string hoststring, masked;
  for (int i = 0; hoststring.size() < 20000; ++i) {
    hoststring +=
        "K" + std::to_string(i) + "=v;PWD=s" + std::to_string(i) + ";";
    masked += "K" + std::to_string(i) + "=v;PWD=********;";
  }
  Output output = Traced([&] {
    zr_traceon(TRACE_DATA);
    int token = 0;
    zr_init("node", "", "", &token);
    zr_connect(token, "DSN=zrlite");
    zr_send(token, statement.c_str());
    zr_connect(token, hoststring.c_str());
    zr_exit();
    zr_traceoff();
  });
  const Lines& err = output.err;
  EXPECT_EQ(std::count(err.begin(), err.end(), "Send[1]: " + statement), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), "Hoststring[1]: " + masked), 1);
}

}  // namespace
