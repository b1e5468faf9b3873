// reasons_test.cc - zr_connect on the three real databases (SQLite,
// PostgreSQL, MariaDB): a connect is made once and without a prompt, so that
// the completed connection string is the driver's own and a refused connect
// reports the driver's or the server's own reason; zr_server_vsn then still
// asks the token's connection handle.
#include <sql.h>
#include <sqlext.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "connect_helpers.h"
#include "internals.h"
#include "odbc_direct.h"

namespace {

// The connection string with the value of one keyword replaced (the
// keyword as it is written in the text).
std::string With(const std::string& text, const std::string& keyword,
                 const std::string& value) {
  const size_t at = text.find(keyword + "=");
  if (at == std::string::npos) return text + ";" + keyword + "=" + value;
  const size_t end = text.find(';', at);
  return text.substr(0, at) + keyword + "=" + value +
         (end == std::string::npos ? "" : text.substr(end));
}

// The driver manager's trace of the running test, fresh: on a null
// connection handle for unixODBC; iODBC takes it only on a connection
// handle, one of the test's own, and traces the whole process all the same.
#ifdef ZR_IODBC
SQLHENV trace_env = SQL_NULL_HENV;
SQLHDBC trace_dbc = SQL_NULL_HDBC;
#endif

SQLHDBC TraceHandle() {
#ifdef ZR_IODBC
  if (trace_dbc == SQL_NULL_HDBC) {
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &trace_env),
              SQL_SUCCESS);
    SQLSetEnvAttr(trace_env, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, trace_env, &trace_dbc),
              SQL_SUCCESS);
  }
  return trace_dbc;
#else
  return SQL_NULL_HDBC;
#endif
}

std::string StartDmTrace() {
  const std::string path = TestFile(".sql.log");
  remove(path.c_str());
  EXPECT_EQ(SQLSetConnectAttr(TraceHandle(), SQL_ATTR_TRACEFILE,
                              const_cast<char*>(path.c_str()), SQL_NTS),
            SQL_SUCCESS);
  EXPECT_EQ(SQLSetConnectAttr(TraceHandle(), SQL_ATTR_TRACE,
                              reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_ON),
                              SQL_IS_INTEGER),
            SQL_SUCCESS);
  return path;
}

std::string StopDmTrace(const std::string& path) {
  SQLSetConnectAttr(TraceHandle(), SQL_ATTR_TRACE,
                    reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_OFF),
                    SQL_IS_INTEGER);
#ifdef ZR_IODBC
  SQLFreeHandle(SQL_HANDLE_DBC, trace_dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, trace_env);
  trace_dbc = SQL_NULL_HDBC;
  trace_env = SQL_NULL_HENV;
#endif
  return ReadFile(path);
}

// In a driver manager's trace: the SQLDriverConnect calls, and those told
// not to prompt.  unixODBC writes "[SQLDriverConnect.c]" on entry and exit
// and "Completion = 0" on entry; iODBC an ENTER and an EXIT block, the
// completion named in both.
int Connects(const std::string& log) {
#ifdef ZR_IODBC
  return Count(log, " ENTER SQLDriverConnect\n");
#else
  return Count(log, "[SQLDriverConnect.c]") / 2;
#endif
}

int NoPrompts(const std::string& log) {
#ifdef ZR_IODBC
  return Count(log, " 0 (SQL_DRIVER_NOPROMPT)\n") / 2;
#else
  return Count(log, "Completion = 0\n");
#endif
}

// ---- Connected: the completed connection string -----------------------------

struct Source {
  const char* name;
  std::string hoststring;
};

void PrintTo(const Source& c, std::ostream* os) { *os << c.name; }

class Completed : public testing::TestWithParam<Source> {};

// The driver completes the connection string the same way whether or not it
// may prompt: what the library keeps is what a plain SQL_DRIVER_COMPLETE
// connect of the same text returns.
TEST_P(Completed, SameAsACompletingConnect) {
  int token = NewToken();
  const std::string trace = StartDmTrace();
  ASSERT_EQ(zr_connect(token, GetParam().hoststring.c_str()), 1) << zr_qerr();
  const std::string log = StopDmTrace(trace);
  const zr_test::SlotView slot = zr_test::Slot(token);
  const std::string completed = slot.completed_connection_string;
  DirectConnectResult direct =
      DirectConnect(slot.connection_string, SQL_DRIVER_COMPLETE);
  ASSERT_TRUE(SQL_SUCCEEDED(direct.rc));
  EXPECT_FALSE(completed.empty());
  EXPECT_EQ(completed, direct.completed);
  EXPECT_EQ(NoPrompts(log), 1);
  EXPECT_EQ(zr_close(token), 1);
}

const std::string kPgDsn =
    std::string("DSN=zrpg;UID=") + ZR_PG_USER + ";PWD=" + ZR_PG_PASSWORD;
const std::string kMariaDsn = std::string("DSN=zrmaria;UID=") + ZR_MARIA_USER +
                              ";PWD=" + ZR_MARIA_PASSWORD;

const Source kSources[] = {
    {"SqliteDsn", "DSN=zrlite"},
    {"SqliteDsnLess", "DRIVER=SQLite3;Database=" ZR_SQLITE_DSN_DB},
    {"PgDsn", kPgDsn},
    {"PgDsnLess", PgConnection() + ";ODBC_VERSION=ODBC3"},
    {"MariaDsn", kMariaDsn},
    {"MariaDsnLess", MariaConnection() + ";ODBC_VERSION=ODBC3"},
};

INSTANTIATE_TEST_SUITE_P(Sources, Completed, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<Source>& info) {
                           return std::string(info.param.name);
                         });

// ---- Refused: the real reason -----------------------------------------------

struct Refusal {
  const char* name;
  std::string hoststring;
  const char* sqlstate;  // of the last record
  const char* reason;    // part of its message
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refused : public testing::TestWithParam<Refusal> {};

// One attempt, no prompt, and zr_qerr gives the message of the last record,
// the same as a plain connect that may not prompt; never the driver's
// "Dialog failed" (IM008) in place of the reason.
TEST_P(Refused, ReportsTheDriversOwnReasonAfterOneAttempt) {
  const Refusal& c = GetParam();
  int token = NewToken();
  zr_traceon(TRACE_DIAGNOSTICS);
  const std::string trace = StartDmTrace();
  int ok = -1;
  Output output = Traced([&] { ok = zr_connect(token, c.hoststring.c_str()); });
  const std::string log = StopDmTrace(trace);
  zr_traceoff();
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
  EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_CONNECT);
  const std::string qerr = zr_qerr();
  EXPECT_NE(qerr.find(c.reason), std::string::npos) << qerr;

  DirectConnectResult direct = DirectConnect(
      zr_test::Slot(token).connection_string, SQL_DRIVER_NOPROMPT);
  EXPECT_EQ(direct.rc, SQL_ERROR);
  ASSERT_FALSE(direct.records.empty());
  EXPECT_EQ(qerr, direct.records.back().substr(6));
  const Lines records = DiagnosticRecords(output.out);
  ASSERT_FALSE(records.empty()) << ReadFile(trace);
  EXPECT_EQ(records, direct.records);
  EXPECT_EQ(records.back().substr(0, 5), c.sqlstate) << records.back();
  for (const std::string& record : records)
    EXPECT_NE(record.substr(0, 5), "IM008") << record;

  // The driver manager saw one connect, told not to prompt.
  EXPECT_EQ(Connects(log), 1);
  EXPECT_EQ(NoPrompts(log), 1);

  // The token keeps its connection handle, which zr_server_vsn asks: the
  // driver manager refuses (no connection is open) and the answer is " ".
  zr_traceon(TRACE_DIAGNOSTICS);
  const char* version = nullptr;
  output = Traced([&] { version = zr_server_vsn(token); });
  zr_traceoff();
  EXPECT_STREQ(version, " ");
  EXPECT_EQ(zr_qern(), ZR_OK);
  const Lines refused = DiagnosticRecords(output.out);
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0].substr(0, 5), "08003");
#ifndef ZR_IODBC
  // iODBC goes on handing out the driver's records of the failed connect
  // after its own (those the driver has not given away already).
  EXPECT_EQ(refused.size(), 1u);
#endif
  EXPECT_EQ(zr_close(token), 1);
}

const std::string kNowhere = "/tmp/zorvel-no-server-here";

// ODBC 3 on both sides, so that the library's records and the plain
// connect's carry the same SQLSTATEs.
const std::string kOdbc3 = ";ODBC_VERSION=ODBC3";

const Refusal kRefusals[] = {
    {"SqliteNoSuchDsn", "DSN=zr_no_such_dsn" + kOdbc3, "IM002",
     "Data source name not found"},
    {"SqliteNoSuchDirectory",
     "DRIVER=SQLite3;Database=" + kNowhere + "/zr.db" + kOdbc3, "HY000",
     "connect failed"},
    {"PgWrongPassword", With(PgConnection(), "PWD", "wrong-password") + kOdbc3,
     "08001", "password authentication failed"},
    {"PgUnknownDatabase", With(PgConnection(), "Database", "zr_nodb") + kOdbc3,
     "08001", "FATAL:  database \"zr_nodb\""},
    {"PgStoppedServer", With(PgConnection(), "Servername", kNowhere) + kOdbc3,
     "08001", "No such file or directory"},
    {"MariaWrongPassword",
     With(MariaConnection(), "PWD", "wrong-password") + kOdbc3, "28000",
     "Access denied for user '" ZR_MARIA_USER "'@'localhost' (using "
     "password: YES)"},
    // The server does not tell a database that is missing from one the
    // account may not use.
    {"MariaUnknownDatabase",
     With(MariaConnection(), "DATABASE", "zr_nodb") + kOdbc3, "42000",
     "Access denied for user '" ZR_MARIA_USER "'@'localhost' to database "
     "'zr_nodb'"},
    {"MariaStoppedServer",
     With(MariaConnection(), "SOCKET", kNowhere + "/mysqld.sock") + kOdbc3,
     "HY000", "Can't connect to local server through socket"},
};

INSTANTIATE_TEST_SUITE_P(Databases, Refused, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

// An account allowed one connection at a time: while a plain connection
// holds it, zr_connect is refused with the server's own words for it.  Its
// password shares no piece with its name, which the message quotes (the
// library hides a password's pieces in quoted text).
TEST(RefusedWhileFull, MariaAccountAtItsConnectionLimit) {
  const std::string account = "zrq_limited_" + std::to_string(getpid());
  ASSERT_TRUE(
      DirectExec(MariaConnection(), {"CREATE USER '" + account +
                                     "'@'localhost' IDENTIFIED BY 'Pw-0f-ONE' "
                                     "WITH MAX_USER_CONNECTIONS 1"}));
  const std::string hoststring = std::string("DRIVER=MariaDB;SOCKET=") +
                                 ZR_MARIA_SOCKET + ";UID=" + account +
                                 ";PWD=Pw-0f-ONE;ODBC_VERSION=ODBC3";
  {
    // The one connection the account may have, held while the token tries.
    DirectSession holder(hoststring);
    ASSERT_TRUE(holder.open());
    int token = NewToken();
    EXPECT_EQ(zr_connect(token, hoststring.c_str()), 0);
    EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
    EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_CONNECT);
    const std::string qerr = zr_qerr();
    EXPECT_NE(qerr.find("User '" + account +
                        "' has exceeded the 'max_user_connections' resource"),
              std::string::npos)
        << qerr;
    EXPECT_EQ(zr_close(token), 1);
  }
  // Once the other connection is gone, the token gets in.  The server
  // counts a closed connection out in a thread of its own after the client
  // has gone, so under load the first tries may still meet the limit: the
  // test tries again for at most ten seconds.
  int token = NewToken();
  int connected = 0;
  for (int i = 0; i < 100 && !connected; ++i) {
    connected = zr_connect(token, hoststring.c_str());
    if (!connected) usleep(100 * 1000);
  }
  EXPECT_EQ(connected, 1) << zr_qerr();
  EXPECT_EQ(zr_close(token), 1);
  DirectExec(MariaConnection(), {"DROP USER '" + account + "'@'localhost'"});
}

}  // namespace
