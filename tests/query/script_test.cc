// script_test.cc - the fault paths of zr_send, zr_result and zr_fetch that
// no real driver gives on demand, through the scripted driver: timeout and
// link states, a failed column count, row count and column reads, failed
// fetches, and what the "Column" trace line shows of a value.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "capture.h"
#include "internals.h"
#include "query_support.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

const char* const kScript = "DSN=zrscript;ODBC_VERSION=ODBC3";

// "1234567890" repeated to n characters, as the scripted driver makes its
// long values and messages.
std::string Pattern(size_t n) {
  std::string text;
  while (text.size() < n) text += "1234567890";
  return text.substr(0, n);
}

// The calls the scripted driver saw while the Log was running.
class Log {
 public:
  Log() {
    path_ = TestWorkDir() + "/script-log-" + std::to_string(getpid());
    unlink(path_.c_str());
    setenv("ZR_SCRIPT_LOG", path_.c_str(), 1);
  }
  std::vector<std::string> Calls() {
    unsetenv("ZR_SCRIPT_LOG");
    std::vector<std::string> calls;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    unlink(path_.c_str());
    return calls;
  }

 private:
  std::string path_;
};

// The trace lines that the calls of one operation write, with the switches
// given on.
class Traced {
 public:
  explicit Traced(std::vector<int> switches) {
    for (int s : switches) zr_traceon(s);
    capture_.Start();
  }
  std::vector<std::string> Lines() {
    capture_.Stop();
    zr_traceoff();
    return capture_.ErrLines();
  }

 private:
  Capture capture_;
};

TEST(ScriptedSend, TimeoutAndLinkStatesFailAtOnceOthersAreDeferred) {
  const std::string fail = "zr_send (ERR=Cannot execute SQL command)";
  const std::string deferred = "zr_send (OK) pending error";
  struct Case {
    const char* script;
    int returned;
    int status;
    int pending;
    std::string qerr;  // after zr_send for detail 12, else after zr_result
    std::string exit;
  } cases[] = {
      {"ERROR HYT00", 0, ZR_ODBC_ERROR, 0, "scripted record 1", fail},
      {"ERROR HYT01", 0, ZR_ODBC_ERROR, 0, "scripted record 1", fail},
      {"ERROR 08S01", 0, ZR_ODBC_ERROR, 0, "scripted record 1", fail},
      // The first record with such a state ends the reading.
      {"ERROR 01000,HYT00,42000", 0, ZR_ODBC_ERROR, 0, "scripted record 2",
       fail},
      // A warning that carries one counts the same.
      {"INFO 01000,08S01", 0, ZR_ODBC_ERROR, 0, "scripted record 2", fail},
      // Compared exactly: lower case is no timeout.
      {"ERROR hyt00", 1, ZR_OK, 1, "scripted record 1", deferred},
      {"ERROR 42000,42S02", 1, ZR_OK, 1, "scripted record 2", deferred},
      {"INFO", 1, ZR_OK, 1, "scripted record 2", deferred},
      // Without a record the text still names a cause.
      {"ERROR NONE", 1, ZR_OK, 1, "the statement failed without a message",
       deferred},
      {"INFO NONE", 1, ZR_OK, 1,
       "the statement gave a warning without a message", deferred},
      {"NODATA", 1, ZR_OK, 1, "the statement affected no rows", deferred},
      // A message is cut to 119 characters.
      {"MSGLEN 300 ERROR HYT00", 0, ZR_ODBC_ERROR, 0, Pattern(119), fail},
      {"MSGLEN 300 ERROR", 1, ZR_OK, 1, Pattern(119), deferred},
  };
  Connected script(kScript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Log log;
    Traced trace({TRACE_CALLS});
    int sent = zr_send(script.token, c.script);
    std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(sent, c.returned);
    EXPECT_EQ(zr_qern(), c.status);
    EXPECT_EQ(zr_test::State().status_detail, c.status ? ZR_DETAIL_EXECUTE : 0);
    EXPECT_EQ(zr_test::Slot(script.token).pending_error, c.pending);
    EXPECT_EQ(zr_test::Slot(script.token).column_count, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"Entering zr_send",
                                               "Leaving  " + c.exit}));
    // The cursor is closed before and again after the failed statement.
    EXPECT_EQ(log.Calls(),
              (std::vector<std::string>{
                  "SQLFreeStmt 0", std::string("SQLExecDirect ") + c.script,
                  "SQLFreeStmt 0"}));
    if (c.status == ZR_ODBC_ERROR) {
      EXPECT_EQ(zr_qerr(), c.qerr);
    } else {
      RowCall result = CallResult(script.token);
      EXPECT_EQ(result.row_status, ZR_ROW_FAILED);
      EXPECT_EQ(result.detail, ZR_DETAIL_EXECUTE);
      EXPECT_EQ(result.qerr, c.qerr);
    }
  }
}

// Without the version keyword the connection is ODBC 2, and the driver
// manager shows a driver's HYT00 as S1T00, which is no timeout state: the
// failure is deferred.  HYT01 and 08S01 keep their names.
TEST(ScriptedSend, Odbc2ConnectionSeesTheTimeoutUnderItsOldName) {
  Connected script("DSN=zrscript");
  ASSERT_EQ(zr_send(script.token, "ERROR HYT00"), 1);
  EXPECT_EQ(zr_test::Slot(script.token).pending_error, 1);
  zr_traceon(TRACE_DIAGNOSTICS);
  Capture capture;
  capture.Start();
  ASSERT_EQ(zr_send(script.token, "ERROR HYT00"), 1);
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(capture.OutLines(),
            (std::vector<std::string>{
                "Error diagnostics for SQLExecDirect: SQL_ERROR (state code "
                "text)",
                "      S1T00 1 scripted record 1"}));
  for (const char* link : {"ERROR HYT01", "ERROR 08S01"}) {
    EXPECT_EQ(zr_send(script.token, link), 0) << link;
    EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_EXECUTE) << link;
  }
}

TEST(ScriptedSend, PendingErrorIsSetAgainByTheNextFailure) {
  Connected script(kScript);
  ASSERT_TRUE(zr_send(script.token, "ERROR 42000"));
  ASSERT_EQ(zr_test::Slot(script.token).pending_error, 1);
  ASSERT_TRUE(zr_send(script.token, "MSGLEN 7 ERROR 42S02"));
  EXPECT_EQ(CallResult(script.token).qerr, "1234567");
  ASSERT_TRUE(zr_send(script.token, "COLS a"));
  EXPECT_EQ(zr_test::Slot(script.token).pending_error, 0);
  EXPECT_EQ(CallResult(script.token).row, "a");
}

TEST(ScriptedSend, ColumnCountNotObtainable) {
  Connected script(kScript);
  // A driver message left from before stays in place.
  ASSERT_TRUE(zr_send(script.token, "MSGLEN 5 ERROR"));
  ASSERT_STREQ(zr_test::State().error_text, "12345");
  Log log;
  Traced trace({TRACE_CALLS, TRACE_DATA});
  int sent = zr_send(script.token, "COLS a,b NUMCOLS ERROR");
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::string>{
                "Entering zr_send", "   Send[1]: COLS a,b NUMCOLS ERROR",
                "   Number of Columns[1]: -1",
                "Leaving  zr_send (ERR=Cannot enquire about the results "
                "columns)"}));
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
  EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_COLUMNS);
  EXPECT_STREQ(zr_qerr(), "ODBC Library error");
  EXPECT_STREQ(zr_test::State().error_text, "12345");
  EXPECT_EQ(zr_test::Slot(script.token).column_count, -1);
  // The cursor is left as it is.
  EXPECT_EQ(log.Calls(),
            (std::vector<std::string>{"SQLFreeStmt 0",
                                      "SQLExecDirect COLS a,b NUMCOLS ERROR",
                                      "SQLNumResultCols"}));
  // zr_result then asks for the row count; zr_fetch has no columns to read.
  Log after;
  RowCall result = CallResult(script.token);
  RowCall fetch = CallFetch(script.token);
  EXPECT_EQ(after.Calls(), std::vector<std::string>{"SQLRowCount"});
  EXPECT_EQ(result.row_status, ZR_ROW);
  EXPECT_EQ(result.row, "-1");
  EXPECT_EQ(fetch.row_status, ZR_NO_ROW);
  EXPECT_EQ(fetch.row_length, kUnwritten);
}

// Each failure of zr_result and zr_fetch, and what it leaves behind.
TEST(ScriptedRows, FailuresOfTheRowCallsAndWhatTheyLeave) {
  const std::vector<std::string> no_row_count = {
      "Entering zr_result", "Leaving  zr_result (OK - no data)"};
  const std::vector<std::string> header_fails = {
      "Entering zr_result", "   Entering zr_get_row",
      "   Leaving  zr_get_row (ERR=Cannot read column)",
      "Leaving  zr_result (ERR_ODBCLB from zr_get_row)"};
  const std::vector<std::string> column_fails = {
      "Entering zr_fetch", "   Entering zr_get_row",
      "   Leaving  zr_get_row (ERR=Cannot read column)",
      "Leaving  zr_fetch (ERR_ODBCLB)"};
  const std::vector<std::string> row_too_long = {
      "Entering zr_fetch", "   Entering zr_get_row",
      "   Leaving  zr_get_row (ERR=Buffer too small)",
      "Leaving  zr_fetch (ERR_ODBCLB)"};
  const std::vector<std::string> fetch_fails = {
      "Entering zr_fetch", "Leaving  zr_fetch (ERR_ODBCLB)"};
  const std::vector<std::string> fetched = {
      "Entering zr_fetch", "   Entering zr_get_row", "   Leaving  zr_get_row",
      "Leaving  zr_fetch (OK)"};
  const std::vector<std::string> counted = {"Entering zr_result",
                                            "Leaving  zr_result (OK)"};
  struct Case {
    const char* script;
    bool fetch;  // zr_fetch, else zr_result
    int returned;
    int row_status;
    int status;
    int detail;
    int row_length;
    std::string row;
    std::string qerr;
    const std::vector<std::string>* lines;
  } cases[] = {
      {"ROWCOUNT ERROR", false, 1, ZR_NO_ROW, ZR_OK, 0, kUnwritten, "", "OK",
       &no_row_count},
      // The count in full 64-bit signed decimal.
      {"ROWCOUNT 5000000000", false, 1, ZR_ROW, ZR_OK, 0, 10, "5000000000",
       "OK", &counted},
      {"ROWCOUNT -5000000000", false, 1, ZR_ROW, ZR_OK, 0, 11, "-5000000000",
       "OK", &counted},
      {"ROWCOUNT -1", false, 1, ZR_ROW, ZR_OK, 0, 2, "-1", "OK", &counted},
      {"COLS a,b,c DESCRIBE 2 ERROR", false, 0, ZR_ROW_FAILED, ZR_ODBC_ERROR,
       ZR_DETAIL_COLUMN, 1, "a", "scripted SQLDescribeCol failure on column 2",
       &header_fails},
      {"COLS a,b,c GETDATA 3 ERROR", true, 0, ZR_ROW_FAILED, ZR_ODBC_ERROR,
       ZR_DETAIL_COLUMN, 5, "a1~b1", "scripted SQLGetData failure on column 3",
       &column_fails},
      {"COLS a,b GETDATA 2 NOTOTAL", true, 0, ZR_ROW_FAILED, ZR_ODBC_ERROR,
       ZR_DETAIL_COLUMN, 2, "a1", "String data, right truncated",
       &column_fails},
      {"COLS a GETDATA 1 LONG 4095", true, 0, ZR_ROW_FAILED, ZR_ODBC_ERROR,
       ZR_DETAIL_COLUMN, 0, "", "String data, right truncated", &column_fails},
      {"COLS a GETDATA 1 LONG 4094", true, 1, ZR_ROW, ZR_OK, 0, 4094,
       Pattern(4094), "OK", &fetched},
      {"COLS a,b GETDATA 2 LONG 4093", true, 0, ZR_ROW_FAILED,
       ZR_BUFFER_TOO_SMALL, ZR_DETAIL_COLUMN, 2, "a1",
       "Unknown error number : -9\n", &row_too_long},
      {"COLS a,b,c GETDATA 2 NULL", true, 1, ZR_ROW, ZR_OK, 0, 6, "a1~~c1",
       "OK", &fetched},
      {"COLS a,b ROWS 2 FETCH 1 ERROR", true, 0, ZR_ROW_FAILED, ZR_ODBC_ERROR,
       ZR_DETAIL_FETCH, kUnwritten, "", "scripted SQLFetch failure on row 1",
       &fetch_fails},
      // A warning of SQLFetch still delivers the row.
      {"COLS a,b FETCH 1 INFO", true, 1, ZR_ROW, ZR_OK, 0, 5, "a1~b1", "OK",
       &fetched},
  };
  Connected script(kScript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_TRUE(zr_send(script.token, c.script));
    Traced trace({TRACE_CALLS});
    RowCall call = c.fetch ? CallFetch(script.token) : CallResult(script.token);
    EXPECT_EQ(trace.Lines(), *c.lines);
    EXPECT_EQ(call.returned, c.returned);
    EXPECT_EQ(call.row_status, c.row_status);
    EXPECT_EQ(call.status, c.status);
    EXPECT_EQ(call.detail, c.detail);
    EXPECT_EQ(call.row_length, c.row_length);
    EXPECT_EQ(call.row, c.row);
    EXPECT_EQ(call.qerr, c.qerr);
    EXPECT_EQ(call.delimiter_length, 1);
    if (c.row_length == kUnwritten) {
      EXPECT_TRUE(call.buffer_untouched);
    }
  }
}

// A column that cannot be read fails its row only: the next fetch gives the
// next row.
TEST(ScriptedRows, FailedColumnLeavesTheCursorOnTheNextRow) {
  Connected script(kScript);
  ASSERT_TRUE(zr_send(script.token, "COLS a,b ROWS 3 GETDATA 2:2 ERROR"));
  EXPECT_EQ(CallFetch(script.token).row, "a1~b1");
  EXPECT_EQ(CallFetch(script.token).row_status, ZR_ROW_FAILED);
  EXPECT_EQ(CallFetch(script.token).row, "a3~b3");
  EXPECT_EQ(CallFetch(script.token).row_status, ZR_NO_ROW);
}

// A failed fetch loses the rest of the result: every later zr_fetch fails
// again, without asking the driver, and never ends as if the result were
// complete; the next statement starts afresh.
TEST(ScriptedRows, FailedFetchLosesTheRestUntilTheNextStatement) {
  Connected script(kScript);
  ASSERT_TRUE(zr_send(script.token, "COLS a,b ROWS 3 FETCH 2 ERROR"));
  EXPECT_EQ(CallFetch(script.token).row, "a1~b1");
  RowCall failed = CallFetch(script.token);
  EXPECT_EQ(failed.row_status, ZR_ROW_FAILED);
  EXPECT_EQ(failed.detail, ZR_DETAIL_FETCH);
  EXPECT_EQ(failed.qerr, "scripted SQLFetch failure on row 2");
  for (int i = 0; i < 3; ++i) {
    Log log;
    RowCall again = CallFetch(script.token);
    EXPECT_EQ(again.returned, 0);
    EXPECT_EQ(again.row_status, ZR_ROW_FAILED);
    EXPECT_EQ(again.status, ZR_ODBC_ERROR);
    EXPECT_EQ(again.detail, ZR_DETAIL_FETCH);
    EXPECT_EQ(again.qerr,
              "the rest of the result was lost when a fetch failed");
    EXPECT_EQ(log.Calls(), std::vector<std::string>{});
  }
  // zr_result still names the columns; the result stays lost.
  EXPECT_EQ(CallResult(script.token).row, "a~b");
  EXPECT_EQ(CallFetch(script.token).row_status, ZR_ROW_FAILED);
  ASSERT_TRUE(zr_send(script.token, "COLS a ROWS 2"));
  EXPECT_EQ(CallFetch(script.token).row, "a1");
  EXPECT_EQ(CallFetch(script.token).row, "a2");
  EXPECT_EQ(CallFetch(script.token).row_status, ZR_NO_ROW);
}

// The "Column" line shows the length the driver reported, but never more of
// the value than the column buffer holds.
TEST(ScriptedRows, ColumnLineShowsOnlyWhatTheBufferHolds) {
  struct Case {
    const char* script;
    bool fetch;
    std::vector<std::string> lines;
  } cases[] = {
      {"COLS a,b GETDATA 2 NOTOTAL",
       true,
       {"Column: a1 [2]", "Column: " + Pattern(4094) + " [-4]"}},
      {"COLS a,b GETDATA 2 ERROR 5000",
       true,
       {"Column: a1 [2]", "Column: b1 [5000]"}},
      {"COLS a,b GETDATA 2 ERROR", true, {"Column: a1 [2]", "Column:  [0]"}},
      {"COLS a GETDATA 1 LONG 6000",
       true,
       {"Column: " + Pattern(4094) + " [6000]"}},
      {"COLS a,b GETDATA 1 NULL", true, {"Column:  [0]", "Column: b1 [2]"}},
      {"COLS abc,d DESCRIBE 1 ERROR 300", false, {"Column: abc [300]"}},
      {"COLS abc,d DESCRIBE 2 ERROR",
       false,
       {"Column: abc [3]", "Column:  [0]"}},
      {"COLS a,b GETDATA 2 LONG 4093",
       true,
       {"Column: a1 [2]", "Column: " + Pattern(4093) + " [4093]",
        "Buffer too small for column: 2"}},
  };
  Connected script(kScript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_TRUE(zr_send(script.token, c.script));
    Traced trace({TRACE_COMMENTS});
    if (c.fetch)
      CallFetch(script.token);
    else
      CallResult(script.token);
    EXPECT_EQ(trace.Lines(), c.lines);
  }
}

}  // namespace
