// diag_test.cc - zr_show_diagnostics and zr_last_diagnostic on real handles
// of the driver manager, put into a token's slot.
#include <string.h>

#include <string>

#include "core/state.h"
#include "core_helpers.h"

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
    SQLHENV henv = token_table[1].henv;
    ASSERT_EQ(SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, henv, &token_table[1].hdbc),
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
    SQLHDBC hdbc = token_table[1].hdbc;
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
    strcpy(zr_state.error_text, "stale");
    EXPECT_EQ(zr_last_diagnostic(SQL_HANDLE_DBC, 1, report_timeouts), 0);
    EXPECT_EQ(zr_state.error_text, message_);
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
  EXPECT_EQ(zr_state.error_text, message_);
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
    strcpy(zr_state.error_text, "stale");
    zr_last_diagnostic(c.type, 1, 0);
    EXPECT_EQ(zr_state.error_text, c.record ? message_ : "") << c.type;
  }
}

TEST_F(Diag, HandleWithoutRecordsLeavesErrorTextEmpty) {
  zr_traceon(TRACE_DIAGNOSTICS);
  EXPECT_EQ(Show(SQL_ERROR), (Lines{kHeaderError}));
  strcpy(zr_state.error_text, "stale");
  EXPECT_EQ(zr_last_diagnostic(SQL_HANDLE_DBC, 1, 1), 0);
  EXPECT_STREQ(zr_state.error_text, "");
  for (int detail : {ZR_DETAIL_CONNECT, ZR_DETAIL_EXECUTE, ZR_DETAIL_FETCH,
                     ZR_DETAIL_COLUMN}) {
    zr_set_status(ZR_ODBC_ERROR, detail);
    EXPECT_STREQ(zr_qerr(), "") << detail;
  }
}

}  // namespace
