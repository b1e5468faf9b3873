// close_test.cc - zr_close and zr_exit: what is released, in which order,
// with which trace lines and status; the driver manager's own tracing.
//
// The driver manager's trace file shows every call that reached it with
// its handle, so the release sequences are read back from there.
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "control_helpers.h"
#include "internals.h"
#include "own_process.h"

namespace {

int Init() {
  int token = 0;
  zr_init("node", "", "", &token);
  return token;
}

std::string Handle(SQLHANDLE handle) {
  char text[32];
  snprintf(text, sizeof text, "%p", handle);
  return text;
}

// The release calls and trace switching in a driver manager trace file, one
// entry each: "SQLFreeHandle <type> <handle>", "SQLDisconnect <handle>",
// "logging off", and "<function> refused" for a call the driver manager
// rejected as an invalid handle.
Lines ReleaseCalls(const std::string& text) {
  Lines calls;
  Lines lines = SplitLines(text);
  auto field = [&](size_t from, const std::string& key) {
    for (size_t i = from; i < lines.size() && lines[i].rfind("[ODBC]", 0) != 0;
         ++i) {
      size_t at = lines[i].find(key + " = ");
      if (at != std::string::npos) return lines[i].substr(at + key.size() + 3);
    }
    return std::string("?");
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("[ODBC]", 0) != 0) continue;
    size_t dot = line.find(".c]");
    size_t open = line.rfind('[', dot);
    if (dot == std::string::npos || open == std::string::npos) continue;
    std::string function = line.substr(open + 1, dot - open - 1);
    std::string rest = line.substr(line.find(']', dot + 3) + 1);
    bool entry = i + 1 < lines.size() &&
                 lines[i + 1].find("Entry:") != std::string::npos;
    if (rest.find("SQL_INVALID_HANDLE") != std::string::npos)
      calls.push_back(function + " refused");
    else if (rest.find("turning logging off") != std::string::npos)
      calls.push_back("logging off");
    else if (entry && function == "SQLFreeHandle")
      calls.push_back("SQLFreeHandle " + field(i + 1, "Handle Type") + " " +
                      field(i + 1, "Input Handle"));
    else if (entry && function == "SQLDisconnect")
      calls.push_back("SQLDisconnect " + field(i + 1, "Connection"));
  }
  return calls;
}

// The driver manager's tracing switched on by the test itself, into a
// fresh file of the test.
std::string DriverManagerTraceOn() {
  std::string path = TestFile(".odbc.log");
  unlink(path.c_str());
  SQLSetConnectAttr(SQL_NULL_HDBC, SQL_ATTR_TRACEFILE,
                    const_cast<char*>(path.c_str()), SQL_NTS);
  SQLSetConnectAttr(SQL_NULL_HDBC, SQL_ATTR_TRACE,
                    reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_ON),
                    SQL_IS_INTEGER);
  return path;
}

std::string FetchOne(int token, const char* query) {
  char row[ROW_BUFFER_SIZE];
  char delimiter[4];
  int status = 0, length = 0, delimiter_length = 0;
  if (!zr_send(token, query)) return "send failed";
  zr_result(token, row, &status, &length, delimiter, &delimiter_length);
  zr_fetch(token, row, &status, &length, delimiter, &delimiter_length);
  return status == 1 ? std::string(row, length) : "no row";
}

// ---- zr_close --------------------------------------------------------------

TEST(Close, SecondCloseOfATokenIsRefusedAndChangesNothing) {
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(Init(), 2);
  zr_traceon(TRACE_CALLS);
  int first = -1, second = -1;
  Output o = Traced([&] {
    first = zr_close(1);
    second = zr_close(1);
  });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(o.err, (Lines{"Entering zr_close", "Leaving  zr_close",
                          "Entering zr_close",
                          "Leaving  zr_close (ERR=token not active)"}));
  EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
  EXPECT_EQ(zr_test::Slot(1).state, TOKEN_FREE);
  EXPECT_EQ(zr_test::Slot(2).state, TOKEN_OPEN);
}

TEST(Close, ConnectedTokenReleasesStatementConnectionThenEnvironment) {
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(zr_connect(1, "DSN=zrlite"), 1) << zr_qerr();
  const zr_test::SlotView slot = zr_test::Slot(1);
  Lines expected = {"SQLFreeHandle 3 " + Handle(slot.hstmt),
                    "SQLDisconnect " + Handle(slot.hdbc),
                    "SQLFreeHandle 2 " + Handle(slot.hdbc),
                    "SQLFreeHandle 1 " + Handle(slot.henv)};
  std::string trace = DriverManagerTraceOn();
  zr_set_status(ZR_BAD_TOKEN, 0);
  EXPECT_EQ(zr_close(1), 1);
  EXPECT_EQ(ReleaseCalls(ReadFile(trace)), expected);
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(slot.state, TOKEN_FREE);
  EXPECT_EQ(slot.henv, nullptr);
  EXPECT_EQ(slot.hdbc, nullptr);
  EXPECT_EQ(slot.hstmt, nullptr);
  EXPECT_EQ(slot.connected, 0);
}

TEST(Close, SlotReusedAfterCloseNeverPassesItsOldHandles) {
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(zr_connect(1, "DSN=zrlite"), 1) << zr_qerr();
  ASSERT_EQ(zr_close(1), 1);
  // Slot 1 again, never connected this time; token 2 connects and may well
  // get the very handles that slot 1 held before.
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(Init(), 2);
  ASSERT_EQ(zr_connect(2, "DSN=zrlite"), 1) << zr_qerr();
  std::string henv = Handle(zr_test::Slot(1).henv);
  std::string trace = DriverManagerTraceOn();
  EXPECT_EQ(zr_close(1), 1);
  EXPECT_EQ(ReleaseCalls(ReadFile(trace)), (Lines{"SQLFreeHandle 1 " + henv}));
  EXPECT_EQ(FetchOne(2, "select name from items where id = 1"), "apple");
}

TEST(Close, SpecialTokenReleasesConnectionHandleThenEnvironmentOnly) {
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(zr_connect(1, "DSN=AdminSpecial"), 1);
  ASSERT_EQ(zr_test::Slot(1).state, TOKEN_SPECIAL);
  Lines expected = {"SQLFreeHandle 2 " + Handle(zr_test::Slot(1).hdbc),
                    "SQLFreeHandle 1 " + Handle(zr_test::Slot(1).henv)};
  std::string trace = DriverManagerTraceOn();
  EXPECT_EQ(zr_close(1), 1);
  EXPECT_EQ(ReleaseCalls(ReadFile(trace)), expected);
}

TEST(Close, FailedDisconnectShowsItsRecordsAndTheReleaseGoesOn) {
  // A failed connect leaves the connection handle without a connection:
  // the disconnect is still made and fails with the driver manager's record.
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(zr_connect(1, "DSN=zr_no_such_source"), 0);
  const zr_test::SlotView slot = zr_test::Slot(1);
  Lines expected = {"SQLDisconnect " + Handle(slot.hdbc),
                    "SQLFreeHandle 2 " + Handle(slot.hdbc),
                    "SQLFreeHandle 1 " + Handle(slot.henv)};
  std::string trace = DriverManagerTraceOn();
  zr_traceon(TRACE_DIAGNOSTICS);
  int answer = -1;
  Output o = Traced([&] { answer = zr_close(1); });
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(slot.state, TOKEN_FREE);
  EXPECT_EQ(ReleaseCalls(ReadFile(trace)), expected);
  ASSERT_EQ(o.out.size(), 2u);
  EXPECT_EQ(o.out[0],
            "Error diagnostics for SQLDisconnect: SQL_ERROR (state code text)");
  EXPECT_EQ(o.out[1].rfind("      08003 ", 0), 0u) << o.out[1];
  EXPECT_TRUE(o.err.empty());
}

// ---- release failures on the scripted driver ------------------------------

// The scripted driver's call log of the running test.
class ScriptedClose : public testing::Test {
 protected:
  void SetUp() override {
    log_ = TestFile(".script.log");
    unlink(log_.c_str());
    setenv("ZR_SCRIPT_LOG", log_.c_str(), 1);
    ASSERT_EQ(Init(), 1);
  }
  Lines Log() { return SplitLines(ReadFile(log_)); }
  std::string log_;
};

// The driver manager's own records keep their state and native error;
// their wording is the driver manager's.
Lines Shortened(Lines out) {
  for (std::string& line : out)
    if (line.find("[unixODBC]") != std::string::npos)
      line = line.substr(0, line.find("[unixODBC]")) + "...";
  return out;
}

TEST_F(ScriptedClose, FailedDisconnectStillAttemptsBothReleases) {
  ASSERT_EQ(zr_connect(1, "DSN=zrscript;DISCONNECT=ERROR;ODBC_VERSION=ODBC3"),
            1)
      << zr_qerr();
  SQLHENV henv = zr_test::Slot(1).henv;
  SQLHDBC hdbc = zr_test::Slot(1).hdbc;
  size_t before = Log().size();
  zr_traceon(TRACE_DIAGNOSTICS);
  int answer = -1;
  Output o = Traced([&] { answer = zr_close(1); });
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(zr_test::Slot(1).state, TOKEN_FREE);
  // The driver manager keeps a connection whose disconnect failed and
  // refuses to free it and its environment: both releases are tried.
  EXPECT_EQ(
      Shortened(o.out),
      (Lines{"Error diagnostics for SQLDisconnect: SQL_ERROR (state code text)",
             "      HY000 1 scripted disconnect failure",
             "Error diagnostics for SQLFreeHandle: SQL_ERROR (state code text)",
             "      HY010 0 ...",
             "Error diagnostics for SQLFreeHandle: SQL_ERROR (state code text)",
             "      HY010 0 ..."}));
  Lines calls = Log();
  calls.erase(calls.begin(), calls.begin() + before);
  EXPECT_EQ(calls, (Lines{"SQLFreeHandle STMT", "SQLDisconnect"}));
  // The test cleans up what the driver manager kept.
  zr_traceoff();
  EXPECT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, hdbc), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, henv), SQL_SUCCESS);
}

TEST_F(ScriptedClose, FailedStatementReleaseIsShownAndTheReleaseGoesOn) {
  if (RanInOwnProcess()) return;
  ASSERT_EQ(zr_connect(1, "DSN=zrscript;ODBC_VERSION=ODBC3"), 1) << zr_qerr();
  size_t before = Log().size();
  setenv("ZR_SCRIPT_FAIL_CALL", std::to_string(before + 1).c_str(), 1);
  zr_traceon(TRACE_DIAGNOSTICS);
  int answer = -1;
  Output o = Traced([&] { answer = zr_close(1); });
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(zr_qern(), ZR_OK);
  // The driver manager answers SQL_ERROR but passes no record on; the
  // disconnect then takes the statement with it.
  EXPECT_EQ(o.out, (Lines{"Error diagnostics for SQLFreeHandle: SQL_ERROR "
                          "(state code text)"}));
  Lines calls = Log();
  calls.erase(calls.begin(), calls.begin() + before);
  EXPECT_EQ(calls, (Lines{"FAULT SQLFreeHandle STMT", "SQLDisconnect",
                          "SQLFreeHandle DBC", "SQLFreeHandle ENV"}));
}

TEST_F(ScriptedClose, DisconnectWarningIsShownUnderItsName) {
  ASSERT_EQ(zr_connect(1, "DSN=zrscript;DISCONNECT=INFO;ODBC_VERSION=ODBC3"), 1)
      << zr_qerr();
  zr_traceon(TRACE_DIAGNOSTICS);
  Output o = Traced([] { zr_close(1); });
  EXPECT_EQ(o.out, (Lines{"Error diagnostics for SQLDisconnect: "
                          "SQL_SUCCESS_WITH_INFO (state code text)",
                          "      01000 1 scripted disconnect warning"}));
  EXPECT_EQ(zr_qern(), ZR_OK);
}

// ---- zr_exit ---------------------------------------------------------------

TEST(Exit, ClosesOpenTokensInAscendingOrderThenEndsThePeriod) {
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Init(), i);
  for (int t : {4, 1, 3}) ASSERT_EQ(zr_close(t), 1);
  Lines expected = {"SQLFreeHandle 1 " + Handle(zr_test::Slot(2).henv),
                    "SQLFreeHandle 1 " + Handle(zr_test::Slot(5).henv)};
  std::string trace = DriverManagerTraceOn();
  zr_traceon(TRACE_CALLS);
  Output o = Traced([] { zr_exit(); });
  EXPECT_EQ(o.err, (Lines{"Entering zr_exit", "   Entering zr_close",
                          "   Leaving  zr_close", "   Entering zr_close",
                          "   Leaving  zr_close", "Leaving  zr_exit"}));
  // Without ODBC_DRIVER_TRACE_FILE the driver manager's tracing is not the
  // library's: zr_exit leaves it on.
  EXPECT_EQ(ReleaseCalls(ReadFile(trace)), expected);
  EXPECT_EQ(zr_test::State().initialised, 0);
  EXPECT_EQ(zr_test::Slot(2).state, TOKEN_FREE);
  EXPECT_EQ(zr_test::Slot(5).state, TOKEN_FREE);
  zr_traceoff();
  EXPECT_EQ(Init(), 1);
}

TEST(Exit, SecondExitWritesOnlyItsComment) {
  ASSERT_EQ(Init(), 1);
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_COMMENTS);
  Output o = Traced([] {
    zr_exit();
    zr_exit();
  });
  EXPECT_EQ(
      o.err,
      (Lines{"Entering zr_exit", "   Entering zr_close", "   Leaving  zr_close",
             "Leaving  zr_exit", "Entering zr_exit",
             "   Comment: not currently active", "Leaving  zr_exit"}));
}

TEST(Exit, BeforeAnyInitOnlyComments) {
  zr_traceon(TRACE_COMMENTS);
  Output o = Traced([] { zr_exit(); });
  EXPECT_EQ(o.err, (Lines{"Comment: not currently active"}));
  EXPECT_EQ(zr_test::State().initialised, 0);
}

TEST(Exit, StatusIsThatOfTheLastCloseOrLeftAsItWas) {
  // Not initialised: the status stays.
  zr_set_status(ZR_BAD_PARAMETER, 0);
  zr_exit();
  EXPECT_EQ(zr_qern(), ZR_BAD_PARAMETER);
  // Initialised with no token open: no close, the status stays.
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(zr_close(1), 1);
  ASSERT_EQ(zr_close(1), 0);
  zr_traceon(TRACE_CALLS);
  Output o = Traced([] { zr_exit(); });
  EXPECT_EQ(o.err, (Lines{"Entering zr_exit", "Leaving  zr_exit"}));
  EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
  EXPECT_EQ(zr_test::State().initialised, 0);
  // A token open: the close records ZR_OK.
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(zr_close(7), 0);
  Traced([] { zr_exit(); });
  EXPECT_EQ(zr_qern(), ZR_OK);
}

TEST(Exit, LibraryTracingIsSwitchedOffOnceAfterTheLastClose) {
  std::string trace = TestFile(".odbc.log");
  unlink(trace.c_str());
  setenv("ODBC_DRIVER_TRACE_FILE", trace.c_str(), 1);
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(zr_connect(1, "DSN=zrlite"), 1) << zr_qerr();
  ASSERT_EQ(Init(), 2);
  const zr_test::SlotView one = zr_test::Slot(1);
  Lines expected = {"SQLFreeHandle 3 " + Handle(one.hstmt),
                    "SQLDisconnect " + Handle(one.hdbc),
                    "SQLFreeHandle 2 " + Handle(one.hdbc),
                    "SQLFreeHandle 1 " + Handle(one.henv),
                    "SQLFreeHandle 1 " + Handle(zr_test::Slot(2).henv),
                    "logging off"};
  zr_traceon(TRACE_COMMENTS);
  Output o = Traced([] { zr_exit(); });
  EXPECT_TRUE(o.err.empty());  // the switching off succeeded
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  std::string text = ReadFile(trace);
  EXPECT_EQ(ReleaseCalls(text), expected);
  // The driver manager traces no more.
  SQLHENV env = SQL_NULL_HENV;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  EXPECT_EQ(ReadFile(trace), text);
}

}  // namespace
