// driver_trace_test.cc - the driver manager's own tracing as a caller sees
// it, over either driver manager: into the file ODBC_DRIVER_TRACE_FILE
// names and no other, mode 0600, on through the tokens' closing until
// zr_exit, and switched again by zr_tog_trace through a token with no
// connection.  iODBC starts the file afresh at each switching on, and run
// as root opens only a file that does not exist yet: there a second
// switching on is refused and the trace so far stays.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "control_helpers.h"

namespace {

// A statement that the driver manager's trace shows when tracing is on.
void Mark(int token, const char* mark) {
  std::string sql = std::string("SELECT '") + mark + "'";
  EXPECT_EQ(Query(token, sql.c_str()),
            (Lines{std::string("'") + mark + "'", mark}));
}

// A directory of the test's own, empty, for the trace file alone.
std::string TraceDir() {
  std::string dir = TestFile(".dir");
  mkdir(dir.c_str(), 0700);
  return dir;
}

Lines Entries(const std::string& dir) {
  Lines names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  return names;
}

// The name keeps every character, '$' too (iODBC would read "$P" as the
// process id and "$H" as the home directory), and the file is the user's
// alone; the trace stays on when the last token closes, until zr_exit.
TEST(DriverTrace, NamedFileOnlyPrivateUntilExit) {
  const std::string dir = TraceDir();
  const std::string file = dir + "/trace$P$H$$.log";
  ASSERT_EQ(setenv("ODBC_DRIVER_TRACE_FILE", file.c_str(), 1), 0);
  int first = Connected("DSN=zrlite");
  Mark(first, "mark_first");
  ASSERT_EQ(zr_close(first), 1);
  int second = Connected("DSN=zrlite");
  Mark(second, "mark_after_the_close");
  ASSERT_EQ(zr_close(second), 1);
  zr_exit();
  EXPECT_EQ(Entries(dir), (Lines{"trace$P$H$$.log"}));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string trace = ReadFile(file);
  EXPECT_EQ(Count(trace, "SELECT 'mark_first'"), 1);
  EXPECT_EQ(Count(trace, "SELECT 'mark_after_the_close'"), 1);
  // Off after zr_exit: a program's own handles are not traced.
  SQLHENV env = SQL_NULL_HENV;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  EXPECT_EQ(ReadFile(file), trace);
}

// Off and on again through a token that never connected: unixODBC appends
// to the file; iODBC starts it afresh, or run as root refuses.
TEST(DriverTrace, SwitchedOffAndOnAgain) {
  const std::string file = TestFile(".sql.log");
  ASSERT_EQ(setenv("ODBC_DRIVER_TRACE_FILE", file.c_str(), 1), 0);
  int token = Connected("DSN=zrlite");
  int unconnected = NewToken();
  Mark(token, "mark_before");
  ASSERT_EQ(zr_tog_trace(unconnected), 1);  // off
  Mark(token, "mark_while_off");
  int again = zr_tog_trace(unconnected);  // on
  int status = zr_qern();
  Mark(token, "mark_on_again");
  zr_exit();
  const std::string trace = ReadFile(file);
  EXPECT_EQ(Count(trace, "mark_while_off"), 0);
#ifdef ZR_IODBC
  if (geteuid() == 0) {
    EXPECT_EQ(again, 0);
    EXPECT_EQ(status, ZR_ODBC_ERROR);
    EXPECT_EQ(Count(trace, "SELECT 'mark_before'"), 1);
    EXPECT_EQ(Count(trace, "mark_on_again"), 0);
  } else {
    EXPECT_EQ(again, 1);
    EXPECT_EQ(status, ZR_OK);
    EXPECT_EQ(Count(trace, "mark_before"), 0);
    EXPECT_EQ(Count(trace, "SELECT 'mark_on_again'"), 1);
  }
#else
  EXPECT_EQ(again, 1);
  EXPECT_EQ(status, ZR_OK);
  EXPECT_EQ(Count(trace, "SELECT 'mark_before'"), 1);
  EXPECT_EQ(Count(trace, "SELECT 'mark_on_again'"), 1);
#endif
}

}  // namespace
