// connect_helpers.h - small helpers of the connect tests: tokens, trace
// switches, the first row of a query; the trace helpers of every area.
#ifndef ZORVEL_TESTS_CONNECT_HELPERS_H
#define ZORVEL_TESTS_CONNECT_HELPERS_H

#include <gtest/gtest.h>

#include <string>

#include "internals.h"
#include "odbc_files.h"
#include "trace_helpers.h"
#include "zorvel2.h"

// A file in the test work directory named after the running test.
inline std::string TestFile(const char* suffix) {
  return TestFileOf("connect", suffix);
}

// Every trace switch on.
inline void AllSwitchesOn() {
  for (int i = TRACE_CALLS; i <= TRACE_VERSIONS; ++i) zr_traceon(i);
}

// A new token on the daemon path; 0 when zr_init refused.
inline int NewToken(const char* daemon_path = "") {
  int token = 0;
  return zr_init("node", daemon_path, "IPC", &token) ? token : 0;
}

// The first data row of a query on a connected token, "" when none.
inline std::string FirstRow(int token, const char* sql) {
  char row[4096];
  char delimiter[4];
  int status = 0, length = 0, delimiter_length = 0;
  if (!zr_send(token, sql))
    return "<send failed: " + std::string(zr_qerr()) + ">";
  if (!zr_result(token, row, &status, &length, delimiter, &delimiter_length))
    return "<result failed>";
  if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length) ||
      status != 1)
    return "";
  return std::string(row, length);
}

// One hoststring form for a server, as a test parameter: what the token
// holds once it is connected with it.
struct ConnectForm {
  const char* name;
  std::string hoststring;
  int odbc_version;
  const char* data_source_name;
};

inline void PrintTo(const ConnectForm& c, std::ostream* os) { *os << c.name; }

inline std::string FormName(const testing::TestParamInfo<ConnectForm>& info) {
  return info.param.name;
}

// A token connected with the form holds an open connection, a statement
// handle, the version, the user and data source names and the probed
// functions, and answers sql with row; zr_close releases it.
inline void ExpectConnectForm(const ConnectForm& c, const std::string& user,
                              const char* sql, const std::string& row) {
  int token = NewToken();
  ASSERT_EQ(zr_connect(token, c.hoststring.c_str()), 1) << zr_qerr();
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_EQ(slot.state, TOKEN_OPEN);
  EXPECT_EQ(slot.connected, 1);
  EXPECT_NE(slot.hstmt, nullptr);
  EXPECT_EQ(slot.odbc_version, c.odbc_version);
  EXPECT_EQ(slot.user_name, user);
  EXPECT_STREQ(slot.data_source_name, c.data_source_name);
  EXPECT_NE(slot.function_support, 0u);
  EXPECT_EQ(FirstRow(token, sql), row);
  EXPECT_EQ(zr_close(token), 1);
}

// A connect of user/password@dsn with every switch on writes every line of
// its trace in order, with the versions the driver reports and the password
// masked; the driver hands the password back in the clear, and no trace
// line shows it.
inline void ExpectEveryConnectLine(const std::string& user,
                                   const std::string& password,
                                   const std::string& dsn,
                                   const std::string& dbms_name,
                                   const std::string& driver_name) {
  int token = 0;
  AllSwitchesOn();
  Traced([&] { token = NewToken(); });
  ASSERT_EQ(token, 1);
  std::string hoststring = user + "/" + password + "@" + dsn;
  int ok = 0;
  Output output = Traced([&] { ok = zr_connect(token, hoststring.c_str()); });
  ASSERT_EQ(ok, 1) << zr_qerr();
  const std::string v = "[0-9][0-9.]*";
  ExpectLines(
      output.err,
      {"Entering zr_connect",
       "   Hoststring[1]: " + user + "/********@" + dsn,
       "   Entering zr_get_driver_version",
       "      ODBC driver version: 0",
       "   Leaving  zr_get_driver_version (OK)",
       "   Entering zr_init_op",
       "      Selecting version ODBC2 for driver",
       std::string("      ODBC Driver Manager: ") + kDriverManager,
       Re("      ODBC Driver Manager Version: " + v),
       Re("      ODBC Driver Manager Conformance Version: " + v),
       "   Leaving  zr_init_op (OK)",
       "   Entering zr_check_adminspecial",
       "      AdminSpecial test: 0",
       "   Leaving  check_adminspecial (OK)",
       "   Connection string[1]: UID=" + user + ";PWD=********;DSN=" + dsn,
       Re("   Returned Connection string\\[1\\]: (?=.*DSN=" + dsn +
          ").*(PWD|PASSWORD)=\\*{8}.*"),
       "   ODBC DBMS Name: " + dbms_name,
       Re("   ODBC DBMS Version: " + v),
       "   ODBC Driver Name: " + driver_name,
       Re("   ODBC Driver Version: " + v),
       "Leaving  zr_connect (OK)"});
  EXPECT_NE(std::string(zr_test::Slot(token).completed_connection_string)
                .find(password),
            std::string::npos);
  for (const std::string& line : output.err)
    EXPECT_EQ(line.find(password), std::string::npos) << line;
}

#endif  // ZORVEL_TESTS_CONNECT_HELPERS_H
