// script_test.cc - zr_connect on the scripted driver, for the paths no real
// driver takes on demand: a connect answered without data, a statement
// handle that cannot be allocated, a driver without catalogue functions,
// long version texts and returned connection strings, the timeouts as the
// driver receives them, the release order of a second connect, and one
// attempt without a prompt however a connect ends.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "connect_helpers.h"
#include "internals.h"

namespace {

// The scripted driver's log of the calls it received, fresh for the test.
std::string StartLog() {
  std::string path = TestFile(".log");
  unlink(path.c_str());
  setenv("ZR_SCRIPT_LOG", path.c_str(), 1);
  return path;
}

Lines ReadLog(const std::string& path) { return SplitLines(ReadFile(path)); }

// The lines of log that start with one of the prefixes, in order.
Lines Only(const Lines& log, const Lines& prefixes) {
  Lines kept;
  for (const std::string& line : log)
    for (const std::string& prefix : prefixes)
      if (line.compare(0, prefix.size(), prefix) == 0) {
        kept.push_back(line);
        break;
      }
  return kept;
}

// ---- How a connect ends -----------------------------------------------------

struct EndCase {
  const char* name;
  const char* hoststring;
  int ok;
  int status;
  int detail;
  const char* qerr;         // part of zr_qerr's answer
  int connected;            // afterwards
  bool statement;           // a statement handle afterwards
  const char* stdout_text;  // part of standard output, "" for none at all
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class Ends : public testing::TestWithParam<EndCase> {};

TEST_P(Ends, StatusAndWhatTheTokenHolds) {
  const EndCase& c = GetParam();
  std::string log = StartLog();
  int token = NewToken();
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DIAGNOSTICS);
  int ok = -1;
  Output output = Traced([&] { ok = zr_connect(token, c.hoststring); });
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(zr_qern(), c.status);
  EXPECT_EQ(zr_test::State().status_detail, c.detail);
  std::string qerr = zr_qerr();
  EXPECT_NE(qerr.find(c.qerr), std::string::npos) << qerr;
  EXPECT_EQ(output.err.back(),
            c.ok ? "Leaving  zr_connect (OK)" : "Leaving  zr_connect (ERR)");
  // One attempt, whatever its end, and the driver told not to prompt
  // (SQL_DRIVER_NOPROMPT, 0): no second login follows a refusal.
  const Lines connects = Only(ReadLog(log), {"SQLDriverConnect"});
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].rfind("SQLDriverConnect 0 256 ", 0), 0u) << connects[0];
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_EQ(slot.state, TOKEN_OPEN);
  EXPECT_EQ(slot.connected, c.connected);
  EXPECT_EQ(slot.hstmt != nullptr, c.statement);
  std::string out;
  for (const std::string& line : output.out) out += line + "\n";
  if (c.stdout_text[0] == '\0')
    EXPECT_EQ(out, "");
  else
    EXPECT_NE(out.find(c.stdout_text), std::string::npos) << out;
  // zr_close releases what the token holds: the connection only when one
  // was made.
  zr_traceoff();
  EXPECT_EQ(zr_close(token), 1);
  Lines released = Only(ReadLog(log), {"SQLDisconnect"});
  EXPECT_EQ(released.size(), c.connected ? 1u : 0u);
}

const EndCase kEndCases[] = {
    {"Connected", "DSN=zrscript", 1, ZR_OK, 0, "OK", 1, true, ""},
    {"ConnectedWithInfo", "DSN=zrscript;CONNECT=INFO", 1, ZR_OK, 0, "OK", 1,
     true,
     "Error diagnostics for SQLDriverConnect: SQL_SUCCESS_WITH_INFO (state "
     "code text)\n      01000 "},
    {"NoData", "DSN=zrscript;CONNECT=NODATA", 0, ZR_NO_DATA_YET, 0,
     "No data yet", 0, false, ""},
    {"Error", "DSN=zrscript;CONNECT=ERROR;CONNECTMSG=scripted refusal", 0,
     ZR_ODBC_ERROR, ZR_DETAIL_CONNECT, "scripted refusal", 0, false,
     "Error diagnostics for SQLDriverConnect: SQL_ERROR (state code text)\n"
     "      08001 "},
    // The connection stays open; the failed allocation shows no records.
    {"NoStatementHandle", "DSN=zrscript;STMTALLOC=ERROR", 0, ZR_ODBC_ERROR,
     ZR_DETAIL_ALLOC, "ODBC Library error", 1, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Ends, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The function probe -----------------------------------------------------

struct ProbeCase {
  const char* name;
  const char* hoststring;
  unsigned support;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, FunctionSupportBits) {
  const ProbeCase& c = GetParam();
  int token = NewToken();
  ASSERT_EQ(zr_connect(token, c.hoststring), 1) << zr_qerr();
  EXPECT_EQ(zr_test::Slot(token).function_support, c.support);
  EXPECT_NE(zr_test::Slot(token).hstmt, nullptr);
}

const ProbeCase kProbeCases[] = {
    {"All", "DSN=zrscript;FUNCTIONS=ALL", 0x3ffu},
    {"None", "DSN=zrscript;FUNCTIONS=NONE", 0u},
    {"NoneOdbc3", "DSN=zrscript;FUNCTIONS=NONE;ODBC_VERSION=ODBC3", 0u},
};

INSTANTIATE_TEST_SUITE_P(Cases, Probe, testing::ValuesIn(kProbeCases),
                         [](const testing::TestParamInfo<ProbeCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The version lines ------------------------------------------------------

const std::string k34 = "abcdefghijklmnopqrstuvwxyz01234567";  // 34 characters
const std::string k29 = k34.substr(0, 29);

struct VersionCase {
  const char* name;
  std::string settings;  // added to the hoststring
  Lines lines;           // the four server lines
  int truncations;       // 01004 records shown on standard output
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class Versions : public testing::TestWithParam<VersionCase> {};

TEST_P(Versions, ServerLines) {
  const VersionCase& c = GetParam();
  int token = NewToken();
  zr_traceon(TRACE_VERSIONS);
  zr_traceon(TRACE_DIAGNOSTICS);
  std::string hoststring = "DSN=zrscript;" + c.settings;
  int ok = 0;
  Output output = Traced([&] { ok = zr_connect(token, hoststring.c_str()); });
  ASSERT_EQ(ok, 1) << zr_qerr();
  // The three driver manager lines, then the four of the server.
  ASSERT_EQ(output.err.size(), 7u);
  EXPECT_EQ(Lines(output.err.begin() + 3, output.err.end()), c.lines);
  EXPECT_EQ(CountLines(output.out, " 01004 "), c.truncations);
}

const VersionCase kVersionCases[] = {
    {"Defaults",
     "",
     {"ODBC DBMS Name: ZorvelScript", "ODBC DBMS Version: 01.00.0000",
      "ODBC Driver Name: libzr_script_driver.so",
      "ODBC Driver Version: 01.00.0000"},
     0},
    {"LongTextsCutTo29",
     "DBMSNAME=" + k34 + ";DBMSVER=" + k34 + ";DRIVERNAME=" + k34 +
         ";DRIVERVER=" + k34,
     {"ODBC DBMS Name: " + k29, "ODBC DBMS Version: " + k29,
      "ODBC Driver Name: " + k29, "ODBC Driver Version: " + k29},
     4},
    {"ExactlyTwentyNine",
     "DBMSNAME=" + k29,
     {"ODBC DBMS Name: " + k29, "ODBC DBMS Version: 01.00.0000",
      "ODBC Driver Name: libzr_script_driver.so",
      "ODBC Driver Version: 01.00.0000"},
     0},
    {"FailedOrEmptyAnswers",
     "INFOFAIL=17,6;DBMSVER=;DRIVERVER=",
     {"ODBC DBMS Name: ?", "ODBC DBMS Version: ?", "ODBC Driver Name: ?",
      "ODBC Driver Version: ?"},
     0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Versions, testing::ValuesIn(kVersionCases),
                         [](const testing::TestParamInfo<VersionCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The returned connection string -----------------------------------------

struct ReturnedCase {
  const char* name;
  int length;    // of the driver's answer
  int returned;  // characters kept
};

void PrintTo(const ReturnedCase& c, std::ostream* os) { *os << c.name; }

class Returned : public testing::TestWithParam<ReturnedCase> {};

TEST_P(Returned, CutByTheDriverManagerTo255) {
  const ReturnedCase& c = GetParam();
  int token = NewToken();
  zr_traceon(TRACE_DATA);
  std::string hoststring = "DSN=zrscript;OUTLEN=" + std::to_string(c.length);
  int ok = 0;
  Output output = Traced([&] { ok = zr_connect(token, hoststring.c_str()); });
  ASSERT_EQ(ok, 1) << zr_qerr();
  std::string expected;
  while (static_cast<int>(expected.size()) < c.returned)
    expected += "1234567890";
  expected.resize(c.returned);
  EXPECT_EQ(std::string(zr_test::Slot(token).completed_connection_string),
            expected);
  EXPECT_EQ(
      CountLines(output.err, "Returned Connection string[1]: " + expected), 1);
}

const ReturnedCase kReturnedCases[] = {
    {"Short", 10, 10},
    {"Fits", 255, 255},
    {"OneOver", 256, 255},
    {"Long", 1000, 255},
};

INSTANTIATE_TEST_SUITE_P(Cases, Returned, testing::ValuesIn(kReturnedCases),
                         [](const testing::TestParamInfo<ReturnedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReturnedPassword, ShownMasked) {
  int token = NewToken();
  zr_traceon(TRACE_DATA);
  int ok = 0;
  Output output = Traced([&] {
    ok = zr_connect(token,
                    "DSN=zrscript;UID=u;OUTCONN={DSN=x;PWD={a;b}}}};Y=1}");
  });
  ASSERT_EQ(ok, 1) << zr_qerr();
  EXPECT_STREQ(zr_test::Slot(token).completed_connection_string,
               "DSN=x;PWD={a;b}};Y=1");
  EXPECT_EQ(CountLines(output.err,
                       "Returned Connection string[1]: "
                       "DSN=x;PWD=********"),
            1)
      << output.err[2];
}

// ---- ODBC version and timeouts, as the driver receives them -----------------

struct TimeoutCase {
  const char* name;
  const char* timeout;  // ODBC_TIMEOUT_VALUE, null: not set
  const char* daemon_path;
  const char* hoststring;
  Lines received;  // the driver's SQLSet{Env,Connect,Stmt}Attr lines
};

void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class Timeouts : public testing::TestWithParam<TimeoutCase> {};

TEST_P(Timeouts, SetForEveryConnectAndItsStatements) {
  const TimeoutCase& c = GetParam();
  if (c.timeout) setenv("ODBC_TIMEOUT_VALUE", c.timeout, 1);
  std::string log = StartLog();
  int token = NewToken(c.daemon_path);
  ASSERT_EQ(zr_connect(token, c.hoststring), 1) << zr_qerr();
  EXPECT_EQ(Only(ReadLog(log),
                 {"SQLSetEnvAttr", "SQLSetConnectAttr", "SQLSetStmtAttr"}),
            c.received);
}

const TimeoutCase kTimeoutCases[] = {
    {"Odbc3",
     "30",
     "",
     "DSN=zrscript;ODBC_VERSION=ODBC3",
     {"SQLSetEnvAttr 200 3", "SQLSetConnectAttr 103 30",
      "SQLSetConnectAttr 113 30", "SQLSetStmtAttr 0 30"}},
    {"Odbc3FromDaemonPath",
     "30",
     "ODBC_VERSION=ODBC3",
     "@zrscript",
     {"SQLSetEnvAttr 200 3", "SQLSetConnectAttr 103 30",
      "SQLSetConnectAttr 113 30", "SQLSetStmtAttr 0 30"}},
    // ODBC 2 connects are bounded alike: the driver manager passes the
    // timeouts on as connect and statement options.
    {"Odbc2",
     "30",
     "",
     "DSN=zrscript;ODBC_VERSION=ODBC2",
     {"SQLSetEnvAttr 200 2", "SQLSetConnectAttr 103 30",
      "SQLSetConnectAttr 113 30", "SQLSetStmtAttr 0 30"}},
    {"NoKeyword",
     "30",
     "",
     "DSN=zrscript",
     {"SQLSetEnvAttr 200 2", "SQLSetConnectAttr 103 30",
      "SQLSetConnectAttr 113 30", "SQLSetStmtAttr 0 30"}},
    {"PartsForm",
     "30",
     "",
     "@zrscript",
     {"SQLSetEnvAttr 200 2", "SQLSetConnectAttr 103 30",
      "SQLSetConnectAttr 113 30", "SQLSetStmtAttr 0 30"}},
    {"Odbc3NoTimeout",
     nullptr,
     "",
     "DSN=zrscript;ODBC_VERSION=ODBC3",
     {"SQLSetEnvAttr 200 3"}},
    {"Odbc3ZeroTimeout",
     "0",
     "",
     "DSN=zrscript;ODBC_VERSION=ODBC3",
     {"SQLSetEnvAttr 200 3"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Timeouts, testing::ValuesIn(kTimeoutCases),
                         [](const testing::TestParamInfo<TimeoutCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- A second connect -------------------------------------------------------

TEST(SecondConnect, ReleasesInCloseOrderBeforeConnectingAgain) {
  std::string log = StartLog();
  int token = NewToken();
  ASSERT_EQ(zr_connect(token, "DSN=zrscript;UID=first"), 1) << zr_qerr();
  ASSERT_EQ(zr_connect(token, "DSN=zrscript;UID=second"), 1) << zr_qerr();
  EXPECT_STREQ(zr_test::Slot(token).user_name, "second");
  Lines calls = Only(ReadLog(log), {"SQLDriverConnect", "SQLFreeHandle STMT",
                                    "SQLDisconnect", "SQLFreeHandle DBC"});
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_NE(calls[0].find("UID=first"), std::string::npos);
  EXPECT_EQ(
      Lines(calls.begin() + 1, calls.begin() + 4),
      (Lines{"SQLFreeHandle STMT", "SQLDisconnect", "SQLFreeHandle DBC"}));
  EXPECT_NE(calls[4].find("UID=second"), std::string::npos);
}

}  // namespace
