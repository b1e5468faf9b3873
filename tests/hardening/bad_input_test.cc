// bad_input_test.cc - bad input at every argument a caller can pass: every
// invalid token value at every token call, texts far over every field's
// size, null texts, bytes above 127, and rows that fill the caller's
// 4096-byte buffer to the last byte.  Each call gets its documented status,
// and the caller's buffers sit between pages that may not be touched, so a
// byte written outside them ends the test at once.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "hardening_helpers.h"
#include "odbc_direct.h"
#include "odbc_files.h"
#include "own_process.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

const size_t kMegabyte = 1 << 20;

std::string Repeat(char c, size_t n) { return std::string(n, c); }

int Init() {
  int token = 0;
  EXPECT_EQ(1, zr_init("node", "", "", &token)) << zr_qerr();
  return token;
}

int Connected(const std::string& hoststring = "DSN=zrlite") {
  int token = Init();
  EXPECT_EQ(1, zr_connect(token, hoststring.c_str())) << zr_qerr();
  return token;
}

// ---- every token call with every invalid token --------------------------

struct TokenCall {
  const char* name;
  // Runs the call on token with the guarded arguments; returns its result.
  int (*run)(int token, GuardedRow* row);
  bool row_arguments;
};

const TokenCall kTokenCalls[] = {
    {"zr_connect",
     [](int t, GuardedRow*) { return zr_connect(t, "DSN=zrlite"); }, false},
    {"zr_send", [](int t, GuardedRow*) { return zr_send(t, "SELECT 1"); },
     false},
    {"zr_result", [](int t, GuardedRow* r) { return r->Call(zr_result, t); },
     true},
    {"zr_fetch", [](int t, GuardedRow* r) { return r->Call(zr_fetch, t); },
     true},
    {"zr_startfetch", [](int t, GuardedRow*) { return zr_startfetch(t); },
     false},
    {"zr_delimiter", [](int t, GuardedRow*) { return zr_delimiter(t, "|"); },
     false},
    {"zr_tog_comp", [](int t, GuardedRow*) { return zr_tog_comp(t); }, false},
    {"zr_tog_trace", [](int t, GuardedRow*) { return zr_tog_trace(t); }, false},
    {"zr_server_vsn",
     [](int t, GuardedRow*) {
       return std::string(zr_server_vsn(t)) == " " ? 0 : 1;
     },
     false},
    {"zr_close", [](int t, GuardedRow*) { return zr_close(t); }, false},
};

// Each call on token is refused with ZR_BAD_TOKEN and touches none of the
// caller's buffers but row_status.
void ExpectRefusedEverywhere(int token) {
  for (const TokenCall& call : kTokenCalls) {
    GuardedRow row;
    EXPECT_EQ(0, call.run(token, &row)) << call.name << " " << token;
    EXPECT_EQ(ZR_BAD_TOKEN, zr_qern()) << call.name << " " << token;
    EXPECT_STREQ("Invalid server token", zr_qerr());
    if (call.row_arguments) {
      EXPECT_EQ(ZR_ROW_TOKEN, *row.status()) << call.name << " " << token;
      EXPECT_TRUE(row.row.Untouched()) << call.name;
      EXPECT_TRUE(row.row_length.Untouched()) << call.name;
      EXPECT_TRUE(row.delimiter.Untouched()) << call.name;
      EXPECT_TRUE(row.delimiter_length.Untouched()) << call.name;
    }
    EXPECT_TRUE(row.FrontsIntact()) << call.name;
  }
}

const int kInvalidTokens[] = {INT_MIN, -1, 0, 256, INT_MAX};

TEST(BadTokens, RefusedBeforeTheFirstInit) {
  for (int token : kInvalidTokens) ExpectRefusedEverywhere(token);
  ExpectRefusedEverywhere(1);
}

TEST(BadTokens, RefusedWhileInitialisedAndAfterExit) {
  int token = Connected();
  for (int bad : kInvalidTokens) ExpectRefusedEverywhere(bad);
  // Slots that were never handed out, or were given back.
  ExpectRefusedEverywhere(token + 1);
  int closed = Init();
  EXPECT_EQ(1, zr_close(closed));
  ExpectRefusedEverywhere(closed);
  ExpectRefusedEverywhere(255);

  // None of it changed the token in use.
  EXPECT_EQ(1, zr_send(token, "SELECT name FROM items WHERE id = 3"));
  EXPECT_EQ("name", Result(token).text);
  EXPECT_EQ(std::vector<std::string>{"plum"}, AllRows(token));

  zr_exit();
  ExpectRefusedEverywhere(token);
  for (int bad : kInvalidTokens) ExpectRefusedEverywhere(bad);
}

// ---- zr_init -------------------------------------------------------------

TEST(BadInit, OverLongAndNullTexts) {
  const std::string limit = Repeat('d', 1024);
  const std::string huge = Repeat('d', kMegabyte);
  struct Case {
    const char* node;
    const char* daemon;
    const char* ipc;
    int ok;
    int status;
  } cases[] = {
      {"node", limit.c_str(), "", 0, ZR_BAD_PARAMETER},
      {"node", huge.c_str(), "", 0, ZR_BAD_PARAMETER},
      {"node", nullptr, "", 0, ZR_BAD_PARAMETER},
      {limit.c_str(), "", "", 0, ZR_BAD_PARAMETER},
      {huge.c_str(), "", "", 0, ZR_BAD_PARAMETER},
      {nullptr, "", "", 0, ZR_BAD_PARAMETER},
      {nullptr, nullptr, nullptr, 0, ZR_BAD_PARAMETER},
      {huge.c_str(), huge.c_str(), huge.c_str(), 0, ZR_BAD_PARAMETER},
      // Only echoed in the trace: any length will do.
      {"node", "", huge.c_str(), 1, ZR_OK},
      {"node", "", nullptr, 0, ZR_BAD_PARAMETER},
      {limit.c_str() + 1, limit.c_str() + 1, "", 1, ZR_OK},
  };
  for (const Case& c : cases) {
    GuardedBuffer token(sizeof(int));
    int* out = reinterpret_cast<int*>(token.data());
    EXPECT_EQ(c.ok, zr_init(c.node, c.daemon, c.ipc, out))
        << (c.node ? strlen(c.node) : 0) << " "
        << (c.daemon ? strlen(c.daemon) : 0);
    EXPECT_EQ(c.status, zr_qern());
    EXPECT_TRUE(token.FrontIntact());
    if (c.ok == 1) {
      EXPECT_EQ(1, zr_close(*out));
    } else if (*out >= 1 && *out <= 255) {
      // A refused zr_init leaves no active token behind.
      EXPECT_EQ(0, zr_close(*out));
      EXPECT_EQ(ZR_BAD_TOKEN, zr_qern());
    }
  }
  EXPECT_EQ(0, zr_init("node", "", "", nullptr));
  EXPECT_EQ(ZR_BAD_PARAMETER, zr_qern());
  zr_exit();
}

// ---- null pointers -------------------------------------------------------

// Each pointer argument of zr_result and zr_fetch null in turn, also on a
// token that would be refused: ZR_BAD_PARAMETER, an exit line that names
// the argument, and nothing written to the other arguments.  The statement
// is unharmed: the next call with every argument reads its first row.
TEST(NullArguments, RowCallsWriteNothing) {
  const char* const kNames[] = {"row_buffer", "row_status", "row_length",
                                "delimiter_copy", "delimiter_copy_length"};
  struct Call {
    std::string name;
    int (*call)(int, char*, int*, int*, char*, int*);
  } calls[] = {{"zr_result", zr_result}, {"zr_fetch", zr_fetch}};
  int token = Connected();
  for (const Call& c : calls) {
    for (int missing = 0; missing < 5; ++missing) {
      for (int on : {token, 0}) {
        SCOPED_TRACE(c.name + " " + kNames[missing] + " " + std::to_string(on));
        ASSERT_EQ(1, zr_send(token, "SELECT id FROM items ORDER BY id"));
        GuardedRow row;
        char* buffer = missing == 0 ? nullptr : row.row.data();
        int* status = missing == 1 ? nullptr : row.status();
        int* length = missing == 2 ? nullptr : row.length();
        char* delimiter = missing == 3 ? nullptr : row.delimiter.data();
        int* copied = missing == 4 ? nullptr : row.copied_length();
        int result = -1;
        zr_traceon(TRACE_CALLS);
        Output output = Traced([&] {
          result = c.call(on, buffer, status, length, delimiter, copied);
        });
        zr_traceoff();
        EXPECT_EQ(0, result);
        EXPECT_EQ(ZR_BAD_PARAMETER, zr_qern());
        EXPECT_EQ(output.err, (Lines{"Entering " + c.name,
                                     "Leaving  " + c.name + " (ERR=null " +
                                         kNames[missing] + ")"}));
        EXPECT_TRUE(row.row.Untouched());
        EXPECT_TRUE(row.row_status.Untouched());
        EXPECT_TRUE(row.row_length.Untouched());
        EXPECT_TRUE(row.delimiter.Untouched());
        EXPECT_TRUE(row.delimiter_length.Untouched());
        EXPECT_TRUE(row.FrontsIntact());
        EXPECT_EQ("1", Fetch(token).text);
      }
    }
  }
  // A null statement leaves the open cursor where it was.
  ASSERT_EQ(1, zr_send(token, "SELECT id FROM items ORDER BY id"));
  EXPECT_EQ("1", Fetch(token).text);
  zr_traceon(TRACE_CALLS);
  Output output = Traced([&] { EXPECT_EQ(0, zr_send(token, nullptr)); });
  zr_traceoff();
  EXPECT_EQ(ZR_BAD_PARAMETER, zr_qern());
  EXPECT_EQ(output.err,
            (Lines{"Entering zr_send", "Leaving  zr_send (ERR=null command)"}));
  EXPECT_EQ("2", Fetch(token).text);
  zr_exit();
}

// ---- zr_connect ----------------------------------------------------------

// A hoststring whose connection string would not fit its 1024 characters is
// refused, on the token's earlier connection, before anything changes: cut
// to fit, it would name another database (here the fixture's, in place of
// "<fixture>_other") and the rows would come from there.
TEST(BadHoststrings, TooLongForTheConnectionStringIsRefused) {
  const std::string db = ZR_SQLITE_DSN_DB;
  auto padded = [&](size_t total, const std::string& tail) {
    std::string head = "DRIVER=SQLite3;XPAD=";
    return head + Repeat('x', total - head.size() - tail.size()) + tail;
  };
  struct Case {
    std::string hoststring;
    int ok;
  } cases[] = {
      {padded(1030, ";Database=" + db + "_other"), 0},
      {padded(1024, ";Database=" + db), 1},
      {padded(1025, ";Database=" + db), 0},
      // UID=<user>;DSN=zrlite: 1024 characters fit, 1025 do not.
      {Repeat('u', 1024 - 15) + "@zrlite", 1},
      {Repeat('u', 1025 - 15) + "@zrlite", 0},
      {"u/" + Repeat('p', 1025 - 17) + "@zrlite", 0},
  };
  int token = Init();
  ASSERT_EQ(1, zr_connect(token, "DSN=zrlite"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hoststring.substr(0, 24) + "... (" +
                 std::to_string(c.hoststring.size()) + ")");
    zr_traceon(TRACE_CALLS);
    int ok = -1;
    Output output =
        Traced([&] { ok = zr_connect(token, c.hoststring.c_str()); });
    zr_traceoff();
    EXPECT_EQ(c.ok, ok) << zr_qerr();
    if (c.ok) {
      EXPECT_EQ(ZR_OK, zr_qern());
      continue;
    }
    EXPECT_EQ(ZR_BAD_PARAMETER, zr_qern());
    EXPECT_EQ(output.err,
              (Lines{"Entering zr_connect",
                     "Leaving  zr_connect (ERR=hoststring too long for the "
                     "connection string)"}));
    // The token keeps the connection it had.
    EXPECT_EQ(1, zr_send(token, "SELECT id FROM items ORDER BY id"));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), AllRows(token));
  }
  zr_exit();
}

TEST(BadHoststrings, OverLongNullAndHighBytes) {
  const std::string tail = Repeat('y', kMegabyte);
  struct Case {
    std::string hoststring;
    int ok;
    int status;
  } cases[] = {
      // Too long for the connection string, in either form: refused, never
      // cut into another text.
      {"DSN=zrlite;X=" + tail, 0, ZR_BAD_PARAMETER},
      {"DSN=AdminSpecial;" + tail, 0, ZR_BAD_PARAMETER},
      {Repeat('u', kMegabyte) + "@zrlite", 0, ZR_BAD_PARAMETER},
      {"u/" + Repeat('p', kMegabyte) + "@zrlite", 0, ZR_BAD_PARAMETER},
      {"@" + Repeat('n', kMegabyte), 0, ZR_BAD_PARAMETER},
      {Repeat(';', kMegabyte), 0, ZR_BAD_PARAMETER},
      {Repeat('=', kMegabyte), 0, ZR_BAD_PARAMETER},
      {"", 0, ZR_BAD_PARAMETER},
      // Bytes above 127 pass through as they are.
      {"DSN=zr\xe9lite", 0, ZR_ODBC_ERROR},
      {"DSN=zrlite;X=\xff\xfe\x80", 1, ZR_OK},
      {"\xc3\xa9/\xff@zrlite", 1, ZR_OK},
  };
  int token = Init();
  for (const Case& c : cases) {
    EXPECT_EQ(c.ok, zr_connect(token, c.hoststring.c_str()))
        << c.hoststring.substr(0, 40) << ": " << zr_qerr();
    EXPECT_EQ(c.status, zr_qern()) << c.hoststring.substr(0, 40);
  }
  EXPECT_EQ(0, zr_connect(token, nullptr));
  EXPECT_EQ(ZR_BAD_PARAMETER, zr_qern());

  // After all of them the token connects and queries as ever.
  EXPECT_EQ(1, zr_connect(token, "DSN=zrlite"));
  EXPECT_EQ(1, zr_send(token, "SELECT id FROM items ORDER BY id"));
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), AllRows(token));
  zr_exit();
}

// ---- zr_send -------------------------------------------------------------

TEST(BadStatements, OneMegabyteOfSql) {
  int token = Connected();
  GuardedRow row;

  // A valid statement of 1 MB whose value cannot be read whole.
  std::string big = "SELECT '" + Repeat('a', kMegabyte) + "' AS big";
  EXPECT_EQ(1, zr_send(token, big.c_str())) << zr_qerr();
  EXPECT_EQ(1, row.Call(zr_result, token));
  EXPECT_EQ("big", row.Text());
  EXPECT_EQ(0, row.Call(zr_fetch, token));
  EXPECT_EQ(ZR_ODBC_ERROR, zr_qern());
  EXPECT_EQ(ZR_ROW_FAILED, *row.status());
  EXPECT_EQ(1, row.Call(zr_fetch, token));
  EXPECT_EQ(ZR_NO_ROW, *row.status());

  // 1 MB that is no statement: the failure waits for zr_result.
  std::string junk = Repeat('x', kMegabyte);
  EXPECT_EQ(1, zr_send(token, junk.c_str()));
  EXPECT_EQ(0, row.Call(zr_result, token));
  EXPECT_EQ(ZR_ODBC_ERROR, zr_qern());
  EXPECT_EQ(ZR_ROW_FAILED, *row.status());
  EXPECT_NE(std::string(""), zr_qerr());

  // 1 MB of comment around a small query.
  std::string padded = "SELECT 7 AS n /*" + Repeat('c', kMegabyte) + "*/";
  EXPECT_EQ(1, zr_send(token, padded.c_str()));
  EXPECT_EQ(1, row.Call(zr_fetch, token));
  EXPECT_EQ("7", row.Text());
  EXPECT_TRUE(row.FrontsIntact());
  zr_exit();
}

// ---- zr_delimiter --------------------------------------------------------

TEST(BadDelimiters, OverLongNullAndHighBytes) {
  int token = Connected();
  GuardedRow row;
  struct Case {
    std::string text;
    std::string joined;  // the header row of "id, name"
  } cases[] = {
      {Repeat('#', kMegabyte), "id###name"},
      {"\xc3\xa9\xff", "id\xc3\xa9\xffname"},
      {"\x80", "id\x80name"},
      {"", "idname"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(1, zr_delimiter(token, c.text.c_str()));
    EXPECT_EQ(1, zr_send(token, "SELECT id, name FROM items WHERE id = 1"));
    EXPECT_EQ(1, row.Call(zr_result, token));
    EXPECT_EQ(c.joined, row.Text());
    int length = *row.copied_length();
    EXPECT_EQ(c.text.substr(0, 3), std::string(row.delimiter.data(), length));
    EXPECT_EQ(1, row.Call(zr_fetch, token));
    EXPECT_EQ("1" + c.text.substr(0, 3) + "apple", row.Text());
  }
  EXPECT_EQ(0, zr_delimiter(token, nullptr));
  EXPECT_EQ(ZR_BAD_PARAMETER, zr_qern());
  EXPECT_TRUE(row.FrontsIntact());
  zr_exit();
}

// ---- the registers -------------------------------------------------------

TEST(BadRegisters, AnyLengthAnyBytes) {
  int token = Connected();
  const int status = zr_qern();
  const std::string huge = Repeat('r', kMegabyte);
  zr_set_synonym(huge.c_str());
  zr_set_hoststring(huge.c_str());
  EXPECT_EQ(0, ZRSYNM(huge.c_str(), static_cast<int>(huge.size())));
  ZRHSTR(huge.c_str(), static_cast<int>(huge.size()));

  // Whatever the length says, no more than 256 characters are read: the
  // data ends at a page that may not be touched.
  GuardedBuffer chars(256);
  memset(chars.data(), ' ', 256);
  memcpy(chars.data(), "odbc", 4);
  EXPECT_EQ(-1, ZRSYNM(chars.data(), INT_MAX));
  ZRHSTR(chars.data(), INT_MAX);
  EXPECT_EQ(0, ZRSYNM(chars.data(), INT_MIN));
  EXPECT_EQ(0, ZRSYNM(chars.data(), -1));
  ZRHSTR(chars.data(), INT_MIN);

  struct Case {
    std::string chars;
    int reserved;
  } cases[] = {
      {"\xcf\xc4\xc2\xc3", 0},  // ODBC with the high bit set
      {"\xe4\x61\x65mon", 0},  {"DAEMON\xa0", 0},
      {"odbc\x80", 0},         {"Daemon", -1},
  };
  for (const Case& c : cases) {
    GuardedBuffer exact(c.chars.size());
    memcpy(exact.data(), c.chars.data(), c.chars.size());
    EXPECT_EQ(c.reserved,
              ZRSYNM(exact.data(), static_cast<int>(c.chars.size())));
    ZRHSTR(exact.data(), static_cast<int>(c.chars.size()));
    zr_set_synonym(c.chars.c_str());
    zr_set_hoststring(c.chars.c_str());
  }
  EXPECT_TRUE(chars.FrontIntact());
  // The registers record no status and leave the token alone.
  EXPECT_EQ(status, zr_qern());
  EXPECT_EQ(1, zr_send(token, "SELECT 1"));
  zr_exit();
}

// ---- rows that fill the 4096-byte buffer ---------------------------------

class FullRows : public testing::Test {
 protected:
  void SetUp() override {
    path_ = FreshSqliteDb();
    ASSERT_TRUE(
        DirectExec(SqliteConnection(path_),
                   {"CREATE TABLE t (id INTEGER, a TEXT, b TEXT)",
                    "INSERT INTO t VALUES (1, '" + Repeat('x', 4094) + "', '')",
                    "INSERT INTO t VALUES (2, '" + Repeat('y', 2000) + "', '" +
                        Repeat('z', 2094) + "')",
                    "INSERT INTO t VALUES (3, '" + Repeat('y', 2000) + "', '" +
                        Repeat('z', 2095) + "')",
                    "INSERT INTO t VALUES (4, '" + Repeat('w', 4095) + "', '')",
                    "INSERT INTO t VALUES (5, NULL, NULL)"}));
    token_ = Connected(SqliteConnection(path_));
  }
  void TearDown() override { zr_exit(); }

  std::string path_;
  int token_ = 0;
};

TEST_F(FullRows, EveryRowInsideTheBuffer) {
  GuardedRow row;
  ASSERT_EQ(1, zr_send(token_, "SELECT a, b FROM t ORDER BY id"));
  // 4094 + "~" + 0 = 4095 bytes, the longest row there is.
  EXPECT_EQ(1, row.Call(zr_fetch, token_));
  EXPECT_EQ(4095, *row.length());
  EXPECT_EQ(Repeat('x', 4094) + "~", row.Text());
  // 2000 + 1 + 2094 = 4095.
  EXPECT_EQ(1, row.Call(zr_fetch, token_));
  EXPECT_EQ(4095, *row.length());
  // One byte more: the second column does not fit; the first stays.
  EXPECT_EQ(0, row.Call(zr_fetch, token_));
  EXPECT_EQ(ZR_BUFFER_TOO_SMALL, zr_qern());
  EXPECT_EQ(ZR_ROW_FAILED, *row.status());
  EXPECT_EQ(Repeat('y', 2000), row.Text());
  // A value of 4095 characters cannot be read whole.
  EXPECT_EQ(0, row.Call(zr_fetch, token_));
  EXPECT_EQ(ZR_ODBC_ERROR, zr_qern());
  EXPECT_EQ(ZR_ROW_FAILED, *row.status());
  EXPECT_EQ(1, row.Call(zr_fetch, token_));
  EXPECT_EQ("~", row.Text());
  EXPECT_EQ(1, row.Call(zr_fetch, token_));
  EXPECT_EQ(ZR_NO_ROW, *row.status());
  EXPECT_TRUE(row.FrontsIntact());

  // With a delimiter of three the first row no longer fits: its delimiter
  // is counted for the first column too.
  ASSERT_EQ(1, zr_delimiter(token_, "<|>"));
  ASSERT_EQ(1, zr_send(token_, "SELECT a, b FROM t WHERE id = 1"));
  EXPECT_EQ(0, row.Call(zr_fetch, token_));
  EXPECT_EQ(ZR_BUFFER_TOO_SMALL, zr_qern());
  EXPECT_EQ(0, *row.length());
  EXPECT_TRUE(row.FrontsIntact());
}

TEST_F(FullRows, HeaderOfTheLongestName) {
  GuardedRow row;
  std::string name = Repeat('n', 4094);
  std::string sql = "SELECT 1 AS \"" + name + "\"";
  ASSERT_EQ(1, zr_send(token_, sql.c_str()));
  EXPECT_EQ(1, row.Call(zr_result, token_));
  EXPECT_EQ(name, row.Text());
  // The SQLite driver cuts a longer name to what the column buffer holds
  // and calls it success: the header is the cut name, inside the buffer.
  std::string longer = "SELECT 1 AS \"" + name + "nnnnnnnn\"";
  ASSERT_EQ(1, zr_send(token_, longer.c_str()));
  EXPECT_EQ(1, row.Call(zr_result, token_));
  EXPECT_EQ(name, row.Text());
  EXPECT_TRUE(row.FrontsIntact());
}

// A catalogue entry longer than the buffer is cut at exactly 4096 bytes:
// a driver whose attribute list runs past 4096 bytes, in an ODBC
// configuration of this test's own.
TEST(FullCatalogueEntry, CutAtTheLastByte) {
  if (RanInOwnProcess()) return;
  std::string dir = TestWorkDir() + "/hardening.catalogue";
  ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
  std::string sections = "[LongDriver]\nDriver=/nonexistent/long.so\n";
  for (int i = 0; i < 8; ++i)
    sections +=
        "Attribute" + std::to_string(i) + "=" + Repeat('a' + i, 900) + "\n";
  UseOwnDrivers(dir, sections);

  int token = Connected("AdminSpecial");
  GuardedRow row;
  ASSERT_EQ(1, zr_send(token, "LIST Drivers"));
  EXPECT_EQ(1, row.Call(zr_result, token));
  EXPECT_EQ("Driver Name~Description", row.Text());
  EXPECT_EQ(1, row.Call(zr_fetch, token)) << zr_qerr();
  EXPECT_EQ(ZR_ROW, *row.status());
  EXPECT_EQ(ROW_BUFFER_SIZE, *row.length());
  const std::string start = "LongDriver~Driver=/nonexistent/long.so~";
  EXPECT_EQ(start, row.Text().substr(0, start.size()));
  EXPECT_EQ(1, row.Call(zr_fetch, token));
  EXPECT_EQ(ZR_NO_ROW, *row.status());
  EXPECT_TRUE(row.FrontsIntact());
  zr_exit();
}

}  // namespace
