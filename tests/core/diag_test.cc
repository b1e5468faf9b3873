// diag_test.cc - zr_show_diagnostics and zr_last_diagnostic on real handles
// of the driver manager, put into a token's slot.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "internals.h"
#include "trace_helpers.h"

namespace {

const char kHeaderError[] =
    "Error diagnostics for SQLDriverConnect: SQL_ERROR (state code text)";

// Token 1 with a connection handle of its own environment handle.
class Diag : public testing::Test {
 protected:
  void SetUp() override {
    int token = 0;
    ASSERT_EQ(zr_init("", "", "", &token), 1);
    ASSERT_EQ(token, 1);
    SQLHENV henv = zr_test::Slot(1).henv;
    ASSERT_EQ(SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, henv, &zr_test::Slot(1).hdbc),
              SQL_SUCCESS);
  }
  void TearDown() override {
    zr_traceoff();
    zr_exit();
  }

  // A connect to a data source that does not exist: SQL_ERROR, and the
  // driver manager's IM002 record on the connection handle.  Answers the
  // record as a record line of the printout.
  std::string FailConnect() {
    SQLHDBC hdbc = zr_test::Slot(1).hdbc;
    EXPECT_EQ(
        SQLDriverConnect(hdbc, nullptr,
                         reinterpret_cast<SQLCHAR*>(
                             const_cast<char*>("DSN=zr_no_such_source")),
                         SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
        SQL_ERROR);
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR text[512] = {0};
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_DBC, hdbc, 1, state, &native, text,
                            sizeof text, &length),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "IM002");
    message_ = reinterpret_cast<char*>(text);
    return "      IM002 " + std::to_string(native) + " " + message_;
  }

  Lines Show(SQLRETURN result, SQLSMALLINT type = SQL_HANDLE_DBC,
             const char* name = "SQLDriverConnect") {
    Output o = Traced([&] { zr_show_diagnostics(1, result, type, name); });
    EXPECT_TRUE(o.err.empty());  // never on the trace stream
    return o.out;
  }

  // Connects the slot's connection handle to the scripted driver and gives
  // the slot a statement handle.
  void ConnectScript() {
    SQLHDBC hdbc = zr_test::Slot(1).hdbc;
    ASSERT_EQ(SQLDriverConnect(
                  hdbc, nullptr,
                  reinterpret_cast<SQLCHAR*>(const_cast<char*>("DSN=zrscript")),
                  SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &zr_test::Slot(1).hstmt),
              SQL_SUCCESS);
  }

  // Runs a scripted statement on the slot's statement handle.
  SQLRETURN Exec(const char* text) {
    return SQLExecDirect(zr_test::Slot(1).hstmt,
                         reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)),
                         SQL_NTS);
  }

  std::string message_;
};

TEST_F(Diag, FailedConnectRecordIsPrintedAndKept) {
  std::string record = FailConnect();
  zr_traceon(TRACE_DIAGNOSTICS);
  EXPECT_EQ(Show(SQL_ERROR), (Lines{kHeaderError, record}));
  // Reading does not remove the records.
  EXPECT_EQ(Show(SQL_SUCCESS_WITH_INFO),
            (Lines{"Error diagnostics for SQLDriverConnect: "
                   "SQL_SUCCESS_WITH_INFO (state code text)",
                   record}));
  for (int report_timeouts : {0, 1, 2}) {
    strcpy(zr_test::State().error_text, "stale");
    EXPECT_EQ(zr_last_diagnostic(SQL_HANDLE_DBC, 1, report_timeouts), 0);
    EXPECT_EQ(zr_test::State().error_text, message_);
  }
  zr_set_status(ZR_ODBC_ERROR, ZR_DETAIL_CONNECT);
  EXPECT_EQ(zr_qerr(), message_);
}

TEST_F(Diag, OnlyErrorAndSuccessWithInfoArePrinted) {
  FailConnect();
  zr_traceon(TRACE_DIAGNOSTICS);
  for (SQLRETURN result : std::initializer_list<SQLRETURN>{
           SQL_SUCCESS, SQL_NO_DATA, SQL_INVALID_HANDLE, SQL_NEED_DATA,
           SQL_STILL_EXECUTING, SQLRETURN(-3)})
    EXPECT_TRUE(Show(result).empty()) << result;
}

TEST_F(Diag, SwitchOffPrintsNothingButTheMessageIsStillKept) {
  FailConnect();
  for (int i = 0; i < TRACE_SWITCHES; ++i)
    if (i != TRACE_DIAGNOSTICS) zr_traceon(i);
  EXPECT_TRUE(Show(SQL_ERROR).empty());
  EXPECT_EQ(zr_last_diagnostic(SQL_HANDLE_DBC, 1, 0), 0);
  EXPECT_EQ(zr_test::State().error_text, message_);
}

TEST_F(Diag, HandleTypeSelectsTheSlotsHandle) {
  std::string record = FailConnect();
  zr_traceon(TRACE_DIAGNOSTICS);
  // The records sit on the connection handle only; a header line is
  // written for a handle without records too.
  const struct {
    SQLSMALLINT type;
    bool record;
  } cases[] = {{SQL_HANDLE_ENV, false},
               {SQL_HANDLE_DBC, true},
               {SQL_HANDLE_STMT, false}};
  for (const auto& c : cases) {
    Lines expected = {
        "Error diagnostics for SQLFreeHandle: SQL_ERROR (state "
        "code text)"};
    if (c.record) expected.push_back(record);
    EXPECT_EQ(Show(SQL_ERROR, c.type, "SQLFreeHandle"), expected) << c.type;
    strcpy(zr_test::State().error_text, "stale");
    zr_last_diagnostic(c.type, 1, 0);
    EXPECT_EQ(zr_test::State().error_text, c.record ? message_ : "") << c.type;
  }
}

TEST_F(Diag, HandleWithoutRecordsLeavesErrorTextEmpty) {
  zr_traceon(TRACE_DIAGNOSTICS);
  EXPECT_EQ(Show(SQL_ERROR), (Lines{kHeaderError}));
  strcpy(zr_test::State().error_text, "stale");
  EXPECT_EQ(zr_last_diagnostic(SQL_HANDLE_DBC, 1, 1), 0);
  EXPECT_STREQ(zr_test::State().error_text, "");
  for (int detail : {ZR_DETAIL_CONNECT, ZR_DETAIL_EXECUTE, ZR_DETAIL_FETCH,
                     ZR_DETAIL_COLUMN}) {
    zr_set_status(ZR_ODBC_ERROR, detail);
    EXPECT_STREQ(zr_qerr(), "") << detail;
  }
}

// ---- on the scripted driver's records -------------------------------------

// The records of a failed statement: what zr_last_diagnostic answers and
// keeps when asked for the timeout answer, and when not.
struct LastCase {
  const char* statement;
  int timeout;               // answer with report_timeouts 1
  const char* with_timeout;  // error_text then
  const char* without;       // error_text with report_timeouts 0 (answer 0)
};

const LastCase kLastCases[] = {
    {"ERROR 01000,HYT00", 1, "scripted record 2", "scripted record 2"},
    {"ERROR 01000,HYT00,42000", 1, "scripted record 2", "scripted record 3"},
    {"ERROR HYT01,01000", 1, "scripted record 1", "scripted record 2"},
    {"ERROR 01000,08S01,HYT00", 1, "scripted record 2", "scripted record 3"},
    {"ERROR hyt00,01000", 0, "scripted record 2", "scripted record 2"},
    {"ERROR 42000", 0, "scripted record 1", "scripted record 1"},
    {"ERROR NONE", 0, "", ""},
    {"INFO HYT00,01000", 1, "scripted record 1", "scripted record 2"},
};

TEST_F(Diag, LastDiagnosticKeepsTheLastRecordOrTheFirstTimeout) {
  ConnectScript();
  for (const LastCase& c : kLastCases) {
    SCOPED_TRACE(c.statement);
    Exec(c.statement);
    strcpy(zr_test::State().error_text, "stale");
    EXPECT_EQ(zr_last_diagnostic(SQL_HANDLE_STMT, 1, 1), c.timeout);
    EXPECT_STREQ(zr_test::State().error_text, c.with_timeout);
    // Only the value 1 asks for the timeout answer.
    for (int report_timeouts : {0, 2, -1}) {
      strcpy(zr_test::State().error_text, "stale");
      EXPECT_EQ(zr_last_diagnostic(SQL_HANDLE_STMT, 1, report_timeouts), 0);
      EXPECT_STREQ(zr_test::State().error_text, c.without);
    }
  }
}

TEST_F(Diag, EveryRecordIsPrintedAfterTheHeaderLine) {
  ConnectScript();
  zr_traceon(TRACE_DIAGNOSTICS);
  const struct {
    const char* statement;
    Lines out;
  } cases[] = {
      {"INFO",
       {"Error diagnostics for SQLExecDirect: SQL_SUCCESS_WITH_INFO (state "
        "code text)",
        "      01000 1 scripted record 1", "      01000 2 scripted record 2"}},
      {"ERROR 01000,HYT00",
       {"Error diagnostics for SQLExecDirect: SQL_ERROR (state code text)",
        "      01000 1 scripted record 1", "      HYT00 2 scripted record 2"}},
      {"ERROR NONE",
       {"Error diagnostics for SQLExecDirect: SQL_ERROR (state code text)"}},
      {"NODATA", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SQLRETURN rc = Exec(c.statement);
    EXPECT_EQ(Show(rc, SQL_HANDLE_STMT, "SQLExecDirect"), c.out) << c.statement;
  }
  // An answer of the driver manager for a call it refused prints nothing,
  // whatever records the slot's handle holds.
  Exec("ERROR");
  SQLRETURN refused = SQLExecDirect(SQL_NULL_HSTMT, nullptr, 0);
  ASSERT_EQ(refused, SQL_INVALID_HANDLE);
  EXPECT_TRUE(Show(refused, SQL_HANDLE_STMT, "SQLExecDirect").empty());
}

TEST_F(Diag, LongMessagesArriveCutTo119Characters) {
  ConnectScript();
  zr_traceon(TRACE_DIAGNOSTICS);
  const std::string digits = [] {
    std::string d;
    while (d.size() < 1100) d += "1234567890";
    return d;
  }();
  for (int length : {118, 119, 120, 130, 1023}) {
    SCOPED_TRACE(length);
    std::string statement = "ERROR MSGLEN " + std::to_string(length);
    SQLRETURN rc = Exec(statement.c_str());
    std::string kept = digits.substr(0, length < 119 ? length : 119);
    EXPECT_EQ(Show(rc, SQL_HANDLE_STMT, "SQLExecDirect"),
              (Lines{"Error diagnostics for SQLExecDirect: SQL_ERROR (state "
                     "code text)",
                     "      42000 1 " + kept}));
    EXPECT_EQ(zr_last_diagnostic(SQL_HANDLE_STMT, 1, 0), 0);
    EXPECT_EQ(zr_test::State().error_text, kept);
    zr_set_status(ZR_ODBC_ERROR, ZR_DETAIL_EXECUTE);
    EXPECT_EQ(zr_qerr(), kept);
  }
}

}  // namespace
