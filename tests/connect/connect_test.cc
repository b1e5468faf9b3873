// connect_test.cc - zr_connect on the SQLite ODBC driver, through the public
// calls and the trace: the forms of hoststring, the full trace of a connect,
// failures of the real driver manager, the refusals, the catalogue pseudo
// data source, a second connect on the same token, and the driver manager's
// own tracing.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "connect_helpers.h"
#include "internals.h"
#include "odbc_direct.h"
#include "odbc_files.h"

namespace {

// A fresh SQLite database file named after the running test.
std::string FreshDb() {
  std::string path = TestFile(".db");
  unlink(path.c_str());
  return path;
}

// Whether a returned connection string holds "PWD=" with the password, or
// with a beginning of it where the string was cut.
bool CarriesPassword(const std::string& returned, const std::string& password) {
  size_t at = returned.find("PWD=");
  if (at == std::string::npos) return false;
  std::string value = returned.substr(at + 4);
  value = value.substr(0, value.find(';'));
  return !value.empty() && password.compare(0, value.size(), value) == 0;
}

// Replaces every "<db>" in text with path.
std::string WithDb(std::string text, const std::string& path) {
  for (size_t at = text.find("<db>"); at != std::string::npos;
       at = text.find("<db>", at + path.size()))
    text.replace(at, 4, path);
  return text;
}

std::string RegexEscape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (strchr(".^$|()[]{}*+?\\/", c)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

const char kVersionText[] = "[0-9][0-9.]*";

// The lines of zr_init_op under every switch.
Lines InitOpLines(const char* version) {
  return {"   Entering zr_init_op",
          std::string("      Selecting version ODBC") + version + " for driver",
          std::string("      ODBC Driver Manager: ") + kDriverManager,
          Re("      ODBC Driver Manager Version: " + std::string(kVersionText)),
          Re("      ODBC Driver Manager Conformance Version: " +
             std::string(kVersionText)),
          "   Leaving  zr_init_op (OK)"};
}

Lines DriverVersionLines(const Lines& found) {
  Lines lines;
  for (const std::string& version : found) {
    lines.push_back("   Entering zr_get_driver_version");
    lines.push_back("      ODBC driver version: " + version);
    lines.push_back("   Leaving  zr_get_driver_version (OK)");
  }
  return lines;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---- The full trace of a successful connect ---------------------------------

struct TraceCase {
  const char* name;
  const char* hoststring;  // "<db>" stands for a fresh database file
  const char* masked;
  Lines found;  // versions of the "ODBC driver version" lines
  const char* odbc_version;
  const char* connection;  // masked connection string
  const char* returned;    // pattern of the returned connection string
  const char* password;    // carried in the clear by the returned string
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class FullTrace : public testing::TestWithParam<TraceCase> {};

TEST_P(FullTrace, EveryLineInOrder) {
  const TraceCase& c = GetParam();
  // A short path, so that the returned connection string stays within 255
  // characters wherever the build tree lies.
  char db_path[] = "/tmp/zr-connect-XXXXXX";
  int fd = mkstemp(db_path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string db = db_path;
  AllSwitchesOn();
  int token = 0;
  Traced([&] { token = NewToken(); });
  ASSERT_EQ(token, 1);
  std::string hoststring = WithDb(c.hoststring, db);
  int ok = 0;
  Output output = Traced([&] { ok = zr_connect(token, hoststring.c_str()); });
  ASSERT_EQ(ok, 1) << zr_qerr();
  EXPECT_EQ(zr_qern(), ZR_OK);
  const std::string t = "[" + std::to_string(token) + "]";
  ExpectLines(
      output.err,
      Join({{"Entering zr_connect",
             "   Hoststring" + t + ": " + WithDb(c.masked, db)},
            DriverVersionLines(c.found),
            InitOpLines(c.odbc_version),
            {"   Entering zr_check_adminspecial", "      AdminSpecial test: 0",
             "   Leaving  check_adminspecial (OK)",
             "   Connection string" + t + ": " + WithDb(c.connection, db),
             Re(RegexEscape("   Returned Connection string" + t + ": ") +
                WithDb(c.returned, RegexEscape(db))),
             "   ODBC DBMS Name: SQLite",
             Re("   ODBC DBMS Version: " + std::string(kVersionText)),
             "   ODBC Driver Name: sqlite3odbc.so",
             Re("   ODBC Driver Version: " + std::string(kVersionText)),
             "Leaving  zr_connect (OK)"}}));
  EXPECT_EQ(output.out, Lines{});
  // The driver hands the password back in the clear (perhaps cut with the
  // rest at 255 characters); only the trace masks it.
  EXPECT_TRUE(CarriesPassword(zr_test::Slot(token).completed_connection_string,
                              c.password))
      << zr_test::Slot(token).completed_connection_string;
  zr_exit();
  unlink(db_path);
}

const TraceCase kTraceCases[] = {
    {"PartsFormDsn",
     "scott/tiger@zrlite",
     "scott/********@zrlite",
     {"0"},
     "2",
     "UID=scott;PWD=********;DSN=zrlite",
     // The database file shows whole: no password can stand in a path.
     "DSN=zrlite;Database=/[^*;]*;.*PWD=\\*{8}.*",
     "tiger"},
    {"KeywordFormDsnLessOdbc3",
     "DRIVER=SQLite3;Database=<db>;PWD=tiger;ODBC_VERSION=ODBC3",
     "DRIVER=SQLite3;Database=<db>;PWD=********;ODBC_VERSION=ODBC3",
     {"0", "3"},
     "3",
     "DRIVER=SQLite3;Database=<db>;PWD=********;",
     "DSN=;Database=<db>;.*PWD=\\*{8}.*",
     "tiger"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FullTrace, testing::ValuesIn(kTraceCases),
                         [](const testing::TestParamInfo<TraceCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The forms of hoststring ------------------------------------------------

// What a connected token holds.
void ExpectConnected(int token) {
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_EQ(slot.state, TOKEN_OPEN);
  EXPECT_NE(slot.hdbc, nullptr);
  EXPECT_NE(slot.hstmt, nullptr);
  EXPECT_EQ(slot.connected, 1);
}

struct FormCase {
  const char* name;
  const char* daemon_path;
  const char* hoststring;  // "<db>" stands for a fresh database file
  const char* query;
  const char* row;
  int odbc_version;
  const char* user_name;  // SQL_USER_NAME as the driver answers it
  const char* data_source_name;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class Forms : public testing::TestWithParam<FormCase> {};

TEST_P(Forms, ConnectAndQuery) {
  const FormCase& c = GetParam();
  std::string db = FreshDb();
  int token = NewToken(c.daemon_path);
  ASSERT_EQ(token, 1);
  std::string hoststring = WithDb(c.hoststring, db);
  ASSERT_EQ(zr_connect(token, hoststring.c_str()), 1) << zr_qerr();
  EXPECT_EQ(zr_qern(), ZR_OK);
  ExpectConnected(token);
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_EQ(slot.odbc_version, c.odbc_version);
  EXPECT_STREQ(slot.user_name, c.user_name);
  EXPECT_STREQ(slot.data_source_name, c.data_source_name);
  // The SQLite driver reports nine of the ten catalogue functions: all but
  // SQLColumnPrivileges (bit 6).
  EXPECT_EQ(slot.function_support, 0x3bfu);
  EXPECT_EQ(FirstRow(token, c.query), c.row);
  EXPECT_EQ(zr_close(token), 1);
}

const FormCase kFormCases[] = {
    {"DsnKeyword", "", "DSN=zrlite", "SELECT name FROM items WHERE id = 2",
     "pear", 0, "", "zrlite"},
    {"DsnParts", "", "@zrlite", "SELECT name FROM items WHERE id = 3", "plum",
     0, "", "zrlite"},
    {"DsnPartsUserPassword", "", "scott/tiger@zrlite",
     "SELECT price FROM items WHERE id = 1", "1.5", 0, "", "zrlite"},
    {"DsnKeywordUserPassword", "", "UID=scott;PWD=tiger;DSN=zrlite",
     "SELECT count(*) FROM items", "3", 0, "", "zrlite"},
    {"DsnLess", "", "DRIVER=SQLite3;Database=<db>", "SELECT 1 + 1", "2", 0, "",
     ""},
    {"DsnLessOdbc3", "", "DRIVER=SQLite3;Database=<db>;ODBC_VERSION=ODBC3",
     "SELECT 'a' || 'b'", "ab", 3, "", ""},
    // The daemon path is the connection string when the parts are empty.
    {"DaemonPathBase", "DSN=zrlite;odbc_version=odbc3", "/@",
     "SELECT name FROM items WHERE id = 1", "apple", 3, "", "zrlite"},
    {"DaemonPathReplaced", "DSN=nosuch", "@zrlite",
     "SELECT name FROM items WHERE id = 1", "apple", 0, "", "zrlite"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Forms, testing::ValuesIn(kFormCases),
                         [](const testing::TestParamInfo<FormCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Failures of the real driver manager ------------------------------------

struct FailureCase {
  const char* name;
  const char* daemon_path;
  const char* hoststring;
  const char* sqlstate;
  const char* message;  // part of the driver manager's message
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public testing::TestWithParam<FailureCase> {};

TEST_P(Failures, OdbcErrorWithTheMessage) {
  const FailureCase& c = GetParam();
  int token = NewToken(c.daemon_path);
  ASSERT_EQ(token, 1);
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DIAGNOSTICS);
  int ok = -1;
  Output output = Traced([&] { ok = zr_connect(token, c.hoststring); });
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
  EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_CONNECT);
  const std::string message = zr_qerr();
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  // The record on standard output carries the same message.
  EXPECT_EQ(output.out,
            (Lines{"Error diagnostics for SQLDriverConnect: "
                   "SQL_ERROR (state code text)",
                   "      " + std::string(c.sqlstate) + " 0 " + message}));
  EXPECT_EQ(output.err.back(), "Leaving  zr_connect (ERR)");
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_EQ(slot.state, TOKEN_OPEN);
  EXPECT_NE(slot.hdbc, nullptr);
  EXPECT_EQ(slot.hstmt, nullptr);
  EXPECT_EQ(slot.connected, 0);
}

const FailureCase kFailureCases[] = {
    {"NoSuchDsnParts", "", "@nosuch", "IM002", "Data source name not found"},
    {"NoSuchDsnKeyword", "", "DSN=nosuch;UID=u", "IM002",
     "Data source name not found"},
    // Only the hoststring can make a catalogue token.
    {"AdminSpecialInDaemonPath", "DSN=AdminSpecial", "@nosuch", "IM002",
     "Data source name not found"},
#ifdef ZR_IODBC
    // iODBC: a connection string naming no data source at all is IM007.
    {"NoDsnAtAll", "", "scott/tiger", "IM007",
     "No data source or driver specified"},
#else
    {"NoDsnAtAll", "", "scott/tiger", "IM002", "Data source name not found"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, Failures, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Refusals ---------------------------------------------------------------

struct RefusalCase {
  const char* name;
  int initialise;  // tokens handed out before the call (0: no zr_init)
  int token;
  const char* hoststring;  // may be null
  const char* exit_text;
  int status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, NothingChanges) {
  const RefusalCase& c = GetParam();
  for (int i = 0; i < c.initialise; ++i) NewToken();
  zr_test::SlotView slot = zr_test::Slot(1);
  slot.odbc_version = 9;
  slot.pending_error = 9;
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  int ok = -1;
  Output output = Traced([&] { ok = zr_connect(c.token, c.hoststring); });
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(zr_qern(), c.status);
  EXPECT_EQ(zr_test::State().status_detail, 0);
  // The hoststring line comes before every check, masked.
  std::string shown = "u/********@d";
  if (c.hoststring == nullptr || c.hoststring[0] == '\0') shown = "";
  EXPECT_EQ(output.err,
            (Lines{"Entering zr_connect",
                   "   Hoststring[" + std::to_string(c.token) + "]: " + shown,
                   std::string("Leaving  ") + c.exit_text}));
  EXPECT_EQ(slot.odbc_version, 9);
  EXPECT_EQ(slot.pending_error, 9);
  EXPECT_EQ(slot.hdbc, nullptr);
}

const RefusalCase kRefusalCases[] = {
    {"EmptyHoststring", 1, 1, "", "zr_connect (ERR=empty hoststring",
     ZR_BAD_PARAMETER},
    {"NullHoststring", 1, 1, nullptr, "zr_connect (ERR=empty hoststring",
     ZR_BAD_PARAMETER},
    {"NotInitialised", 0, 1, "u/p@d", "zr_connect (ERR=not initialised)",
     ZR_BAD_TOKEN},
    {"TokenZero", 1, 0, "u/p@d", "zr_connect (ERR=invalid token number)",
     ZR_BAD_TOKEN},
    {"Token256", 1, 256, "u/p@d", "zr_connect (ERR=invalid token number)",
     ZR_BAD_TOKEN},
    {"TokenNotHandedOut", 1, 2, "u/p@d", "zr_connect (ERR=token not active)",
     ZR_BAD_TOKEN},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refusals, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Refusals, EmptyHoststringStatusText) {
  int token = NewToken();
  EXPECT_EQ(zr_connect(token, nullptr), 0);
  EXPECT_STREQ(zr_qerr(), "Unknown error number : -7\n");
}

// ---- The catalogue pseudo data source ---------------------------------------

class AdminSpecial : public testing::TestWithParam<const char*> {};

TEST_P(AdminSpecial, CatalogueTokenWithoutConnection) {
  const std::string hoststring = GetParam();
  int token = NewToken();
  AllSwitchesOn();
  int ok = 0;
  Output output = Traced([&] { ok = zr_connect(token, hoststring.c_str()); });
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(zr_qern(), ZR_OK);
  bool keyword_form = hoststring.find('=') != std::string::npos;
  ExpectLines(
      output.err,
      Join({{"Entering zr_connect", "   Hoststring[1]: " + hoststring},
            DriverVersionLines(keyword_form ? Lines{"0", "0"} : Lines{"0"}),
            InitOpLines("2"),
            {"   Entering zr_check_adminspecial", "      AdminSpecial test: 1",
             "   Leaving  check_adminspecial (OK)",
             "Leaving  zr_connect (OK) special"}}));
  EXPECT_EQ(output.out, Lines{});
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_EQ(slot.state, TOKEN_SPECIAL);
  EXPECT_EQ(slot.catalog_kind, CATALOG_NONE);
  EXPECT_EQ(slot.fetch_direction, SQL_FETCH_FIRST);
  EXPECT_NE(slot.hdbc, nullptr);
  EXPECT_EQ(slot.hstmt, nullptr);
  EXPECT_EQ(slot.connected, 0);
  // It lists the data sources of the test configuration.
  zr_traceoff();
  std::string first = FirstRow(token, "LIST DSN");
  EXPECT_EQ(first.substr(0, first.find('~')), "zrlite") << first;
}

INSTANTIATE_TEST_SUITE_P(Hoststrings, AdminSpecial,
                         testing::Values("AdminSpecial",
                                         "UID=x;dsn = Admin Special"));

// ---- A second connect on the same token -------------------------------------

struct AgainCase {
  const char* name;
  const char* first;
  const char* second;
  int second_ok;
  int state;  // after the second connect
};

void PrintTo(const AgainCase& c, std::ostream* os) { *os << c.name; }

class SecondConnect : public testing::TestWithParam<AgainCase> {};

TEST_P(SecondConnect, ReleasesFirstAndFollowsTheNewConnect) {
  const AgainCase& c = GetParam();
  int token = NewToken();
  bool first_ok = zr_connect(token, c.first) == 1;
  // Leave a statement behind on a connected token, a list on a catalogue
  // token.
  if (first_ok) {
    EXPECT_EQ(zr_send(token, "SELECT id FROM items LIST DSN"), 1);
  }
  zr_traceon(TRACE_CALLS);
  int ok = -1;
  Output output = Traced([&] { ok = zr_connect(token, c.second); });
  EXPECT_EQ(ok, c.second_ok) << zr_qerr();
  // The environment holds no connection handle any more when the version
  // is set again (else HY010 and detail 2).
  EXPECT_EQ(CountLines(output.err, "Leaving  zr_init_op (OK)"), 1);
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_EQ(slot.state, c.state);
  if (c.state == TOKEN_SPECIAL) {
    EXPECT_EQ(slot.connected, 0);
    EXPECT_EQ(slot.hstmt, nullptr);
    EXPECT_EQ(slot.catalog_kind, CATALOG_NONE);
    zr_traceoff();
    std::string first = FirstRow(token, "LIST DSN");
    EXPECT_EQ(first.substr(0, first.find('~')), "zrlite");
  } else if (c.second_ok) {
    ExpectConnected(token);
    // The statement of the first connection is gone with it.
    char row[4096];
    char delimiter[4];
    int status = -1, length = -1, delimiter_length = 0;
    EXPECT_EQ(
        zr_fetch(token, row, &status, &length, delimiter, &delimiter_length),
        1);
    EXPECT_EQ(status, 0);
    zr_traceoff();
    EXPECT_EQ(FirstRow(token, "SELECT name FROM items WHERE id = 1"), "apple");
  } else {
    EXPECT_EQ(slot.connected, 0);
    EXPECT_EQ(slot.hstmt, nullptr);
    EXPECT_NE(slot.hdbc, nullptr);
  }
  EXPECT_EQ(zr_close(token), 1);
}

const AgainCase kAgainCases[] = {
    {"OpenThenOpen", "@zrlite", "DSN=zrlite", 1, TOKEN_OPEN},
    {"OpenThenSpecial", "@zrlite", "AdminSpecial", 1, TOKEN_SPECIAL},
    {"SpecialThenOpen", "AdminSpecial", "@zrlite", 1, TOKEN_OPEN},
    {"SpecialThenSpecial", "AdminSpecial", "DSN=AdminSpecial", 1,
     TOKEN_SPECIAL},
    {"FailedThenOpen", "@nosuch", "@zrlite", 1, TOKEN_OPEN},
    {"OpenThenFailed", "@zrlite", "@nosuch", 0, TOKEN_OPEN},
    {"SpecialThenFailed", "AdminSpecial", "@nosuch", 0, TOKEN_OPEN},
};

INSTANTIATE_TEST_SUITE_P(Cases, SecondConnect, testing::ValuesIn(kAgainCases),
                         [](const testing::TestParamInfo<AgainCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The driver manager's own tracing ---------------------------------------

struct DriverTraceCase {
  const char* name;
  // Before the connect: 'i' a zr_init, 'x' a zr_exit.  The connect uses the
  // last token handed out.
  const char* steps;
  bool written;
};

void PrintTo(const DriverTraceCase& c, std::ostream* os) { *os << c.name; }

class DriverTrace : public testing::TestWithParam<DriverTraceCase> {};

TEST_P(DriverTrace, OnlyAConnectAfterTheStartingInit) {
  const DriverTraceCase& c = GetParam();
  std::string path = TestFile(".odbctrace");
  unlink(path.c_str());
  setenv("ODBC_DRIVER_TRACE_FILE", path.c_str(), 1);
  int token = 0;
  for (const char* step = c.steps; *step; ++step) {
    if (*step == 'i') token = NewToken();
    if (*step == 'x') zr_exit();
  }
  ASSERT_GT(token, 0);
  ASSERT_EQ(zr_connect(token, "@zrlite"), 1) << zr_qerr();
  zr_exit();
  std::string trace = ReadFile(path);
  if (c.written) {
    EXPECT_NE(trace.find("SQLDriverConnect"), std::string::npos) << trace;
    EXPECT_NE(trace.find("DSN=zrlite"), std::string::npos);
  } else {
    EXPECT_EQ(trace, "");
  }
}

const DriverTraceCase kDriverTraceCases[] = {
    {"AfterStartingInit", "i", true},
    {"AfterFurtherInit", "ii", false},
    {"AfterStartAgain", "ixi", true},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverTrace, testing::ValuesIn(kDriverTraceCases),
    [](const testing::TestParamInfo<DriverTraceCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
