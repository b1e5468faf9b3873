// manager_test.cc - a driver manager that refuses: the four outcomes that
// only it gives (no environment handle for zr_init; the ODBC version
// refused, no connection or statement handle for zr_connect; zr_tog_trace
// refused), each with its status, detail, text and trace lines, and every
// call of a whole session through the seam failed in turn, refused and
// answered with info, with nothing leaked.  The calls go through
// support/manager_seam.h to the real driver manager and the SQLite driver.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "internals.h"
#include "manager_seam.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

using manager_seam::Form;
using manager_seam::kRefused;
using manager_seam::kWithInfo;

const char kSqlite[] = "DSN=zrlite;ODBC_VERSION=ODBC3";

int NewToken() {
  int token = 0;
  return zr_init("node", "", "", &token) == 1 ? token : 0;
}

// ---- the four outcomes ------------------------------------------------------

struct Refusal {
  const char* name;
  const char* call;  // the call the driver manager refuses
  int (*work)();     // the library's call that meets it, its result
  int detail;
  Lines last_lines;  // the trace's last lines, with the calls traced
  int token_state;   // the state of token 1 afterwards
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

int InitFails() { return NewToken(); }
int ConnectFails() {
  int token = NewToken();
  return token ? zr_connect(token, kSqlite) : -1;
}
// With a trace file named, the start-up counts the driver manager's tracing
// as on, and the toggle, before any connect, asks the driver manager to
// switch it off.
int TogTraceFails() {
  setenv("ODBC_DRIVER_TRACE_FILE", TestFileOf("hardening", ".sql.log").c_str(),
         1);
  int token = NewToken();
  return token ? zr_tog_trace(token) : -1;
}

const Refusal kRefusals[] = {
    {"EnvironmentHandle",
     "SQLAllocHandle(ENV)",
     InitFails,
     ZR_DETAIL_ALLOC,
     {"Leaving  zr_init (ERR=Cannot allocate ENV handle)"},
     TOKEN_FREE},
    {"OdbcVersion",
     "SQLSetEnvAttr(ODBC_VERSION)",
     ConnectFails,
     ZR_DETAIL_ODBC_VERSION,
     {"   Leaving  zr_init_op (ERR=Cannot set ODBC version)",
      "Leaving  zr_connect (ERR)"},
     TOKEN_OPEN},
    {"ConnectionHandle",
     "SQLAllocHandle(DBC)",
     ConnectFails,
     ZR_DETAIL_ALLOC,
     {"   Leaving  zr_init_op (ERR=Cannot allocate DBC handle)",
      "Leaving  zr_connect (ERR)"},
     TOKEN_OPEN},
    {"StatementHandle",
     "SQLAllocHandle(STMT)",
     ConnectFails,
     ZR_DETAIL_ALLOC,
     {"Leaving  zr_connect (ERR)"},
     TOKEN_OPEN},
    {"TogTrace",
     "SQLSetConnectAttr(TRACE)",
     TogTraceFails,
     ZR_DETAIL_TRACE,
     {"Leaving  zr_tog_trace (ERR=Cannot toggle server tracing)"},
     TOKEN_OPEN},
};

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, RecordsItsStatusAndLeaksNothing) {
  const Refusal& r = GetParam();
  manager_seam::FailFirst(r.call);
  zr_traceon(TRACE_CALLS);
  int result = -1;
  Output o = Traced([&] { result = r.work(); });
  zr_traceoff();
  ASSERT_EQ(manager_seam::Failed(), r.call);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
  EXPECT_EQ(zr_test::State().status_detail, r.detail);
  EXPECT_STREQ(zr_qerr(), "ODBC Library error");
  ASSERT_GE(o.err.size(), r.last_lines.size()) << testing::PrintToString(o.err);
  ExpectLines(Lines(o.err.end() - r.last_lines.size(), o.err.end()),
              r.last_lines);
  EXPECT_TRUE(o.out.empty());
  EXPECT_EQ(zr_test::Slot(1).state, r.token_state);
  if (r.token_state == TOKEN_OPEN) {
    // The token stays usable: the next connect, not refused, goes through.
    EXPECT_EQ(zr_connect(1, kSqlite), 1) << zr_qerr();
  }
  if (r.detail == ZR_DETAIL_TRACE) {
    // The library's flag flipped all the same, from the start-up's on.
    EXPECT_EQ(zr_test::State().driver_tracing, 0);
  }
  zr_exit();
  EXPECT_EQ(manager_seam::HandlesOut(), 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, Refused, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

// ---- every call of a session in turn ---------------------------------------

// What a session gave: the first of its calls that failed ("" for none),
// the status and detail then, and the row it read.
struct Session {
  std::string failed_at;
  int status = 0;
  int detail = 0;
  std::string row;
};

Session RunSession() {
  Session s;
  auto step = [&](const char* name, bool ok) {
    if (ok || !s.failed_at.empty()) return ok;
    s.failed_at = name;
    s.status = zr_qern();
    s.detail = zr_test::State().status_detail;
    return false;
  };
  // A timeout, so that the connect sets its two timeouts as well.
  setenv("ODBC_TIMEOUT_VALUE", "20", 1);
  int token = 0;
  char row[ROW_BUFFER_SIZE], delimiter[3];
  int status = 0, length = 0, delimiter_length = 0;
  step("zr_init", zr_init("node", "", "", &token) == 1) &&
      step("zr_connect", zr_connect(token, kSqlite) == 1) &&
      step("zr_send", zr_send(token, "select 1, 'one'") == 1) &&
      step("zr_result", zr_result(token, row, &status, &length, delimiter,
                                  &delimiter_length) == 1) &&
      step("zr_fetch", zr_fetch(token, row, &status, &length, delimiter,
                                &delimiter_length) == 1 &&
                           status == ZR_ROW) &&
      (s.row.assign(row, static_cast<size_t>(length)), true) &&
      step("zr_close", zr_close(token) == 1);
  zr_exit();
  return s;
}

// The outcome of each call failed: where the session stops and with which
// detail; the connect's timeouts change nothing when refused.
struct Expected {
  const char* failed_at;
  int detail;
};

Expected ExpectedFor(const std::string& call) {
  if (call == "SQLAllocHandle(ENV)") return {"zr_init", ZR_DETAIL_ALLOC};
  if (call == "SQLSetEnvAttr(ODBC_VERSION)")
    return {"zr_connect", ZR_DETAIL_ODBC_VERSION};
  if (call == "SQLAllocHandle(DBC)" || call == "SQLAllocHandle(STMT)")
    return {"zr_connect", ZR_DETAIL_ALLOC};
  if (call == "SQLSetConnectAttr(LOGIN_TIMEOUT)" ||
      call == "SQLSetConnectAttr(CONNECTION_TIMEOUT)")
    return {"", 0};
  ADD_FAILURE() << "a call the session should not make: " << call;
  return {"?", 0};
}

class EveryCall : public testing::TestWithParam<Form> {};

TEST_P(EveryCall, FailsInTurnWithItsOutcomeAndLeaksNothing) {
  int failed = 0;
  for (int n = 1; n < 50; ++n) {
    manager_seam::FailNth(n, GetParam());
    const Session s = RunSession();
    if (manager_seam::Failed().empty()) {
      // The run that injected nothing: the whole session went through.
      EXPECT_EQ(s.failed_at, "");
      EXPECT_EQ(s.row, "1~one");
      break;
    }
    ++failed;
    const std::string call = manager_seam::Failed();
    SCOPED_TRACE("call " + std::to_string(n) + ": " + call);
    const Expected e = ExpectedFor(call);
    EXPECT_EQ(s.failed_at, e.failed_at);
    if (e.failed_at[0] != '\0') {
      EXPECT_EQ(s.status, ZR_ODBC_ERROR);
      EXPECT_EQ(s.detail, e.detail);
    } else {
      EXPECT_EQ(s.row, "1~one");
    }
    EXPECT_EQ(manager_seam::HandlesOut(), 0);
  }
  // zr_init's environment; the connect's version, connection handle, two
  // timeouts and statement handle.
  EXPECT_EQ(failed, 6);
}

INSTANTIATE_TEST_SUITE_P(Forms, EveryCall, testing::Values(kRefused, kWithInfo),
                         [](const testing::TestParamInfo<Form>& info) {
                           return std::string(info.param == kRefused
                                                  ? "Refused"
                                                  : "AnsweredWithInfo");
                         });

}  // namespace
