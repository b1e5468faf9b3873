// driver_test.cc - proves the vocabulary of the scripted driver through the
// real unixODBC driver manager, with plain ODBC calls.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "own_process.h"
#include "trace_helpers.h"

namespace {

// Sets up small sessions against the scripted driver, with the wanted behaviour written into the
// connection string or the statement text, and compares return codes, output values and diagnostic
// records. A Session owns the ODBC handles and releases them in its destructor, while Records
// flattens diagnostics into strings that compare in one expectation. Records have to be read
// before the next call on the same handle, because the driver clears them on entry to a counted
// call. The last two tests look instead at the call log, which LogPath must switch on before a
// session starts.
typedef std::vector<std::string> Lines;

// ODBC declares its input texts non-const, hence the cast. The pointer belongs to s and is valid
// only while that string lives unchanged.
SQLCHAR* Text(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// Every record of a handle as "STATE native message", read with a
// 120-byte message buffer.
Lines Records(SQLSMALLINT type, SQLHANDLE handle) {
  Lines records;
  // Records are numbered from 1, and the first failing read ends the list. A null handle also ends
  // it at once, so an empty result can mean either no records or no handle.
  for (SQLSMALLINT i = 1;; ++i) {
    // A message that does not fit comes back cut, with SQL_SUCCESS_WITH_INFO, which still counts
    // as success here: at most 119 characters are kept and the record is not lost.
    SQLCHAR state[6] = {0}, message[120] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, message,
                                     sizeof message, &length)))
      return records;
    records.push_back(std::string(reinterpret_cast<char*>(state)) + " " +
                      std::to_string(native) + " " +
                      reinterpret_cast<char*>(message));
  }
}

// An environment and a connection handle, connected by Connect().
struct Session {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // Tells the destructor whether to disconnect. A test that disconnects by itself must set this
  // back to false.
  bool connected = false;
  // The size shows up in expectations: the log test expects 256 as the buffer size, and a longer
  // returned string is cut to 255 characters plus the NUL.
  char out[256] = {0};
  SQLSMALLINT out_length = 0;

  explicit Session(SQLINTEGER version = SQL_OV_ODBC3) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The version must be declared before the connection handle is allocated, as ODBC refuses one
    // on an environment without a version. The number itself travels in the pointer argument.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQLLEN(version)), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  }
  // Keywords after DRIVER=ZorvelScript, unless they name the DSN.
  SQLRETURN Connect(const std::string& keywords) {
    // The prefix test is case-sensitive. A DSN text is passed on untouched, which the echo test
    // relies on; empty keywords give just "DRIVER=ZorvelScript;".
    std::string text = keywords.rfind("DSN=", 0) == 0
                           ? keywords
                           : "DRIVER=ZorvelScript;" + keywords;
    SQLRETURN rc =
        SQLDriverConnect(dbc, nullptr, Text(text), SQLSMALLINT(text.size()),
                         reinterpret_cast<SQLCHAR*>(out), sizeof out,
                         &out_length, SQL_DRIVER_COMPLETE);
    // SQL_SUCCESS_WITH_INFO counts as connected; SQL_NO_DATA and SQL_ERROR do not.
    connected = SQL_SUCCEEDED(rc);
    return rc;
  }
  // Connects and runs one statement on a new statement handle; the answer
  // of the first step that fails.
  SQLRETURN Run(const std::string& sql) {
    SQLRETURN rc = Connect("");
    if (SQL_SUCCEEDED(rc)) rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    if (!SQL_SUCCEEDED(rc)) {
      // Keeps the destructor from freeing a statement that was never allocated.
      stmt = SQL_NULL_HSTMT;
      return rc;
    }
    // The statement handle is kept even when execution fails, so that the caller can read its
    // records.
    return SQLExecDirect(stmt, Text(sql), SQL_NTS);
  }
  ~Session() {
    if (stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // The second attempt is for DISCONNECT=ERROR and for an injected fault, both of which fail
    // just one call. Without it the connection would stay open and its handle could not be freed.
    if (connected && !SQL_SUCCEEDED(SQLDisconnect(dbc))) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

std::string LogPath() {
  const testing::TestInfo* info =
      testing::UnitTest::GetInstance()->current_test_info();
  std::string path = TestWorkDir() + "/script-" + info->test_suite_name() +
                     "." + info->name() + ".log";
  // The driver appends to its log, so lines from an earlier run must go first.
  unlink(path.c_str());
  setenv("ZR_SCRIPT_LOG", path.c_str(), 1);
  return path;
}

// A file that does not exist reads as an empty list.
Lines ReadLines(const std::string& path) {
  Lines lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ScriptDriver, ConnectAnswers) {
  struct {
    const char* keywords;
    SQLRETURN rc;
    Lines records;
  } cases[] = {
      {"", SQL_SUCCESS, {}},
      {"CONNECT=INFO",
       SQL_SUCCESS_WITH_INFO,
       {"01000 1 scripted connect warning"}},
      {"CONNECT=ERROR;CONNECTMSG={no; way}", SQL_ERROR, {"08001 1 no; way"}},
      {"CONNECT=NODATA", SQL_NO_DATA, {}},
  };
  for (const auto& c : cases) {
    // The driver stores keywords on the connection handle, so a fresh session keeps one case from
    // leaking into the next.
    Session s;
    EXPECT_EQ(c.rc, s.Connect(c.keywords)) << c.keywords;
    EXPECT_EQ(c.records, Records(SQL_HANDLE_DBC, s.dbc)) << c.keywords;
  }
}

TEST(ScriptDriver, ReturnedConnectionString) {
  Session echo;
  ASSERT_EQ(SQL_SUCCESS, echo.Connect("DSN=zrscript;UID=me;PWD=secret"));
  EXPECT_STREQ("DSN=zrscript;UID=me;PWD=secret", echo.out);
  char dsn[64];
  SQLGetInfo(echo.dbc, SQL_DATA_SOURCE_NAME, dsn, sizeof dsn, nullptr);
  EXPECT_STREQ("zrscript", dsn);  // answered by the driver manager

  Session chosen;
  ASSERT_EQ(SQL_SUCCESS, chosen.Connect("OUTCONN={A=1;B=2}"));
  EXPECT_STREQ("A=1;B=2", chosen.out);

  Session longer;
  // The 300 characters meet a 256-byte buffer: 255 arrive, the length still reports 300, and the
  // truncation record turns success into SQL_SUCCESS_WITH_INFO.
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, longer.Connect("OUTLEN=300"));
  EXPECT_EQ(300, longer.out_length);
  EXPECT_EQ(255u, strlen(longer.out));
  EXPECT_EQ(std::string("1234567890"), std::string(longer.out, 10));
}

TEST(ScriptDriver, InfoTextsAndFailures) {
  Session s;
  ASSERT_EQ(SQL_SUCCESS,
            s.Connect("UID=me;DRIVERVER=0123456789012345678901234567890123;"
                      "DBMSNAME=;INFOFAIL=18"));
  // Holds 29 characters and the NUL, so the 34-character driver version is cut after 29 while its
  // length is reported as 34.
  char text[30];
  SQLSMALLINT length = 0;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
            SQLGetInfo(s.dbc, SQL_DRIVER_VER, text, sizeof text, &length));
  EXPECT_EQ(34, length);
  EXPECT_STREQ("01234567890123456789012345678", text);
  EXPECT_EQ(SQL_SUCCESS,
            SQLGetInfo(s.dbc, SQL_DBMS_NAME, text, sizeof text, &length));
  EXPECT_EQ(0, length);
  EXPECT_EQ(SQL_SUCCESS,
            SQLGetInfo(s.dbc, SQL_USER_NAME, text, sizeof text, &length));
  EXPECT_STREQ("me", text);
  EXPECT_EQ(SQL_ERROR,
            SQLGetInfo(s.dbc, SQL_DBMS_VER, text, sizeof text, &length));
  EXPECT_EQ(Lines{"HY000 1 scripted SQLGetInfo failure"},
            Records(SQL_HANDLE_DBC, s.dbc));
}

TEST(ScriptDriver, CatalogueFunctions) {
  // The ids of the ten catalogue functions, in the same order as the driver's kCatalogue.
  const SQLUSMALLINT probed[] = {54, 40, 53, 65, 60, 70, 56, 52, 67, 66};
  struct {
    const char* keywords;
    SQLUSMALLINT flag;
  } cases[] = {{"", SQL_TRUE}, {"FUNCTIONS=NONE", SQL_FALSE}};
  for (const auto& c : cases) {
    Session s;
    ASSERT_EQ(SQL_SUCCESS, s.Connect(c.keywords));
    for (SQLUSMALLINT id : probed) {
      // Neither SQL_TRUE nor SQL_FALSE, so a call that leaves the flag unwritten fails the
      // comparison.
      SQLUSMALLINT flag = 7;
      EXPECT_EQ(SQL_SUCCESS, SQLGetFunctions(s.dbc, id, &flag));
      EXPECT_EQ(c.flag, flag) << c.keywords << " " << id;
    }
  }
}

TEST(ScriptDriver, StatementHandleAndDisconnectFail) {
  Session s;
  ASSERT_EQ(SQL_SUCCESS, s.Connect("STMTALLOC=ERROR;DISCONNECT=ERROR"));
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // With no statement to carry it, the record lands on the connection handle.
  EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_STMT, s.dbc, &stmt));
  EXPECT_EQ(Lines{"HY001 1 scripted statement allocation failure"},
            Records(SQL_HANDLE_DBC, s.dbc));
  EXPECT_EQ(SQL_ERROR, SQLDisconnect(s.dbc));
  EXPECT_EQ(Lines{"HY000 1 scripted disconnect failure"},
            Records(SQL_HANDLE_DBC, s.dbc));
  // The scripted failure applies to the first attempt only, and the connection stayed open after
  // it.
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(s.dbc));
  s.connected = false;
}

TEST(ScriptDriver, StatementAnswers) {
  // MSGLEN 130 gives 130 characters of repeating digits, of which the buffer in Records keeps 119.
  // Index 0 holds '1' and index 118 holds '9', since 119 % 10 is 9.
  std::string long_message(119, ' ');
  for (int i = 0; i < 119; ++i) long_message[i] = char('0' + (i + 1) % 10);
  struct {
    const char* sql;
    SQLRETURN rc;
    Lines records;
  } cases[] = {
      {"COLS a,b ROWS 2", SQL_SUCCESS, {}},
      {"INFO",
       SQL_SUCCESS_WITH_INFO,
       {"01000 1 scripted record 1", "01000 2 scripted record 2"}},
      {"ERROR 01000,HYT00",
       SQL_ERROR,
       {"01000 1 scripted record 1", "HYT00 2 scripted record 2"}},
      {"ERROR hyt00,08S01,HYT01",
       SQL_ERROR,
       {"hyt00 1 scripted record 1", "08S01 2 scripted record 2",
        "HYT01 3 scripted record 3"}},
      {"ERROR", SQL_ERROR, {"42000 1 scripted record 1"}},
      {"ERROR NONE", SQL_ERROR, {}},
      {"NODATA", SQL_NO_DATA, {}},
      {"ERROR HY000 MSGLEN 130", SQL_ERROR, {"HY000 1 " + long_message}},
      {"COLS a bogus",
       SQL_ERROR,
       {"42000 1 scripted statement not understood at: bogus"}},
  };
  for (const auto& c : cases) {
    Session s;
    EXPECT_EQ(c.rc, s.Run(c.sql)) << c.sql;
    EXPECT_EQ(c.records, Records(SQL_HANDLE_STMT, s.stmt)) << c.sql;
  }
}

// With an ODBC 2 environment the driver manager shows ODBC 2 states.
TEST(ScriptDriver, DriverManagerMapsStatesForOdbc2) {
  Session s(SQL_OV_ODBC2);
  EXPECT_EQ(SQL_ERROR, s.Run("ERROR HYT00,HYT01,08S01"));
  // The driver sends HYT00 unchanged; of these three states it is the one that gets translated.
  EXPECT_EQ((Lines{"S1T00 1 scripted record 1", "HYT01 2 scripted record 2",
                   "08S01 3 scripted record 3"}),
            Records(SQL_HANDLE_STMT, s.stmt));
}

TEST(ScriptDriver, CountsAndColumnEnquiries) {
  // A statement with columns and no ROWCOUNT clause reports -1, one without columns 0. The count
  // 5000000000 does not fit in 32 bits, so it checks that the full SQLLEN width gets through.
  struct {
    const char* sql;
    SQLRETURN numcols_rc;
    SQLSMALLINT columns;
    SQLRETURN count_rc;
    SQLLEN count;
  } cases[] = {
      {"", SQL_SUCCESS, 0, SQL_SUCCESS, 0},
      {"ROWCOUNT 5000000000", SQL_SUCCESS, 0, SQL_SUCCESS, 5000000000},
      {"COLS a,b", SQL_SUCCESS, 2, SQL_SUCCESS, -1},
      {"ROWCOUNT ERROR", SQL_SUCCESS, 0, SQL_ERROR, 0},
      {"COLS a NUMCOLS ERROR ROWCOUNT 3", SQL_ERROR, 0, SQL_SUCCESS, 3},
  };
  for (const auto& c : cases) {
    Session s;
    ASSERT_EQ(SQL_SUCCESS, s.Run(c.sql)) << c.sql;
    // Both start at 0 because a scripted failure returns before writing its output; the error
    // cases therefore expect 0.
    SQLSMALLINT columns = 0;
    SQLLEN count = 0;
    EXPECT_EQ(c.numcols_rc, SQLNumResultCols(s.stmt, &columns)) << c.sql;
    EXPECT_EQ(c.columns, columns) << c.sql;
    EXPECT_EQ(c.count_rc, SQLRowCount(s.stmt, &count)) << c.sql;
    EXPECT_EQ(c.count, count) << c.sql;
  }
}

TEST(ScriptDriver, RowsAndColumnFaults) {
  Session s;
  // GETDATA places are column:row, so 2:1 is column 2 of row 1, whereas the number after FETCH is
  // a row.
  ASSERT_EQ(SQL_SUCCESS, s.Run("COLS a,b,c ROWS 3 DESCRIBE 3 ERROR 9000 "
                               "FETCH 2 ERROR GETDATA 2:1 ERROR "
                               "GETDATA 3:1 LONG 5000 GETDATA 1:3 NOTOTAL "
                               "GETDATA 2:3 NULL GETDATA 3:3 ERROR 50"));
  char name[64];
  SQLSMALLINT name_length = 0, type, digits, nullable;
  SQLULEN size;
  EXPECT_EQ(
      SQL_SUCCESS,
      SQLDescribeCol(s.stmt, 1, reinterpret_cast<SQLCHAR*>(name), sizeof name,
                     &name_length, &type, &size, &digits, &nullable));
  EXPECT_STREQ("a", name);
  EXPECT_EQ(
      SQL_ERROR,
      SQLDescribeCol(s.stmt, 3, reinterpret_cast<SQLCHAR*>(name), sizeof name,
                     &name_length, &type, &size, &digits, &nullable));
  // The number after ERROR makes the failing call still write a length, here far beyond the real
  // name.
  EXPECT_EQ(9000, name_length);

  // Each cell: column, answer, indicator (-99 when untouched), text.
  struct Cell {
    SQLUSMALLINT column;
    SQLRETURN rc;
    SQLLEN indicator;
    const char* text;
  };
  // Column 1 has no fault in this row and yields its name plus the row number. Column 2 fails
  // without a number, so its indicator stays untouched.
  std::vector<Cell> row1 = {{1, SQL_SUCCESS, 2, "a1"},
                            {2, SQL_ERROR, -99, ""},
                            {3, SQL_SUCCESS_WITH_INFO, 5000, "1234567890"}};
  // NOTOTAL overfills the buffer and hides the length. Column 3 fails, yet delivers its text with
  // an indicator of 50 instead of 2.
  std::vector<Cell> row3 = {{1, SQL_SUCCESS_WITH_INFO, SQL_NO_TOTAL, "123"},
                            {2, SQL_SUCCESS, SQL_NULL_DATA, ""},
                            {3, SQL_ERROR, 50, "c3"}};
  for (int row : {1, 2, 3}) {
    SQLRETURN rc = SQLFetch(s.stmt);
    if (row == 2) {
      EXPECT_EQ(SQL_ERROR, rc);
      EXPECT_EQ(Lines{"HY000 1 scripted SQLFetch failure on row 2"},
                Records(SQL_HANDLE_STMT, s.stmt));
      // A failed fetch leaves no current row to read, but the cursor has moved on, so the next
      // fetch gives row 3.
      continue;
    }
    ASSERT_EQ(SQL_SUCCESS, rc);
    for (const Cell& cell : row == 1 ? row1 : row3) {
      // Room for 4094 characters and the NUL, so both the 5000-character value and the NOTOTAL
      // value of 4095 are cut.
      char value[4095] = {0};
      SQLLEN indicator = -99;
      EXPECT_EQ(cell.rc, SQLGetData(s.stmt, cell.column, SQL_C_CHAR, value,
                                    sizeof value, &indicator));
      EXPECT_EQ(cell.indicator, indicator) << row << "/" << cell.column;
      // Compares only the expected prefix; an empty expected text accepts any value.
      EXPECT_EQ(0, strncmp(cell.text, value, strlen(cell.text)));
      if (cell.rc == SQL_SUCCESS_WITH_INFO) {
        EXPECT_EQ(4094u, strlen(value));  // cut to the buffer
      }
    }
  }
  EXPECT_EQ(SQL_NO_DATA, SQLFetch(s.stmt));
}

TEST(ScriptDriver, LogShowsCallsAndAttributes) {
  std::string path = LogPath();
  {
    // The inner block ends the session before the log is read, so the release calls are in it.
    Session s;
    SQLSetConnectAttr(s.dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(30), SQL_IS_INTEGER);
    SQLSetConnectAttr(s.dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(30), SQL_IS_INTEGER);
    ASSERT_EQ(SQL_SUCCESS, s.Connect("UID=me"));
  }
  Lines log = ReadLines(path);
  // Attributes set before the connect reach the driver once it is loaded.
  Lines head(log.begin(), log.begin() + 6);
  EXPECT_EQ(
      (Lines{"SQLAllocHandle ENV", "SQLSetEnvAttr 200 3", "SQLAllocHandle DBC",
             "SQLSetConnectAttr 103 30", "SQLSetConnectAttr 113 30",
             "SQLDriverConnect 1 256 DRIVER=ZorvelScript;UID=me"}),
      head);
  // Only both ends of the log are compared, which leaves out whatever the driver manager calls in
  // between.
  Lines tail(log.end() - 3, log.end());
  EXPECT_EQ((Lines{"SQLDisconnect", "SQLFreeHandle DBC", "SQLFreeHandle ENV"}),
            tail);
}

// Fails the 1st, 2nd, ... counted call of a whole session, each run in a
// child process of its own, until a run injects no fault.
TEST(ScriptDriver, FaultInjectionReachesEveryCall) {
  if (RanInOwnProcess()) return;
  std::string path = LogPath();
  int faults = 0;
  for (int n = 1; n < 200; ++n) {
    // Each run needs an empty log, because line n is taken to be call n of that child.
    unlink(path.c_str());
    pid_t child = fork();
    if (child == 0) {
      // Set in the child only. The driver's call count lives in process memory, which fork copies,
      // so a count already running in the parent would shift n.
      setenv("ZR_SCRIPT_FAIL_CALL", std::to_string(n).c_str(), 1);
      int code = 0;
      {
        Session s;
        SQLRETURN rc = s.Run("COLS a ROWS 1");
        // The injected record reaches the application like any other.
        if (rc == SQL_ERROR &&
            Records(SQL_HANDLE_STMT, s.stmt) == Lines{"HY000 1 injected fault"})
          code = 4;
        if (rc == SQL_SUCCESS && SQL_SUCCEEDED(SQLFetch(s.stmt))) {
          char value[8];
          SQLLEN indicator;
          SQLGetData(s.stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator);
        }
      }
      // Ends the child without running the test framework's exit handlers. It does not unwind the
      // stack either, so the session is closed by the block above.
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "run " << n << " crashed";
    Lines log = ReadLines(path);
    int marked = 0;
    for (const std::string& line : log) marked += line.rfind("FAULT ", 0) == 0;
    // No mark means that n went past the last call. With 20 calls, runs 1 to 20 each fail one, and
    // run 21 logs 20 plain lines, which is n - 1.
    if (marked == 0) {
      // Guards against passing on a log that is nearly empty.
      EXPECT_GT(faults, 10);
      EXPECT_EQ(n - 1, int(log.size()));  // every call was failed once
      return;
    }
    EXPECT_EQ(1, marked);
    // Must stop the test here, since the next line indexes entry n - 1.
    ASSERT_GE(int(log.size()), n);
    EXPECT_EQ("FAULT ", log[n - 1].substr(0, 6)) << "run " << n;
    bool exec = log[n - 1].rfind("FAULT SQLExecDirect", 0) == 0;
    // Exit code 4 is expected exactly when the statement execution was the failed call; a fault
    // elsewhere must still let the child finish with 0.
    EXPECT_EQ(exec ? 4 : 0, WEXITSTATUS(status)) << log[n - 1];
    ++faults;
  }
  FAIL() << "fault injection never ran out of calls";
}

}  // namespace
