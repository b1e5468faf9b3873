// server_loss_test.cc - a PostgreSQL server that goes away mid-session.
//
// The test runs a server of its own (tests/support/pg.sh, in a directory of
// its own next to the suite's server), connects tokens to it, stops it
// under them, and checks that every call on those tokens answers with a
// documented status and no row, promptly; after the server is back, a new
// token connects and queries.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hardening_helpers.h"
#include "zorvel2.h"

namespace {

// One per process: a second run of the suite on the same tree runs its own.
std::string ServerDir() {
  return std::string(ZR_PG_SOCKET_DIR) + "-loss-" + std::to_string(getpid());
}

bool Server(const std::string& command) {
  std::string line = "sh " ZR_PG_SH " " + command + " " + ServerDir();
  if (command == "start")
    line += " " ZR_PG_USER " " ZR_PG_PASSWORD " " ZR_PG_DATABASE;
  line += " >/dev/null";
  return system(line.c_str()) == 0;
}

std::string Hoststring() {
  return "DRIVER=PostgreSQL;Servername=" + ServerDir() +
         ";Port=5432;Database=" ZR_PG_DATABASE ";UID=" ZR_PG_USER
         ";PWD=" ZR_PG_PASSWORD;
}

int Connected() {
  int token = 0;
  EXPECT_EQ(1, zr_init("node", "", "", &token));
  EXPECT_EQ(1, zr_connect(token, Hoststring().c_str())) << zr_qerr();
  return token;
}

// A statement on a token whose server is gone fails: at once (a broken
// link) or at zr_result (any other failure, deferred); no row comes back.
void ExpectStatementFails(int token, const char* sql) {
  int sent = zr_send(token, sql);
  int sent_status = zr_qern();
  RowAnswer result = Result(token);
  if (sent == 0) {
    EXPECT_EQ(ZR_ODBC_ERROR, sent_status) << sql;
    // Nothing was executed: no columns, and no row count either.
    EXPECT_NE(ZR_ROW, result.row_status) << sql;
  } else {
    EXPECT_EQ(ZR_OK, sent_status);
    EXPECT_EQ(0, result.ok) << sql;
    EXPECT_EQ(ZR_ODBC_ERROR, result.status) << sql;
    EXPECT_EQ(ZR_ROW_FAILED, result.row_status) << sql;
  }
  RowAnswer fetched = Fetch(token);
  EXPECT_NE(ZR_ROW, fetched.row_status) << sql;
}

class ServerLoss : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Server("start")); }
  void TearDown() override {
    zr_exit();
    Server("stop");
  }
};

TEST_F(ServerLoss, EveryCallFailsCleanlyThenANewTokenWorks) {
  int idle = Connected();
  int busy = Connected();
  ASSERT_EQ(1, zr_send(idle, "SELECT 1"));
  EXPECT_EQ("1", Fetch(idle).text);
  // A cursor left open across the loss.
  ASSERT_EQ(1, zr_send(busy, "SELECT generate_series(1, 5) AS n"));
  EXPECT_EQ("n", Result(busy).text);
  EXPECT_EQ("1", Fetch(busy).text);
  int unconnected = 0;
  ASSERT_EQ(1, zr_init("node", "", "", &unconnected));

  ASSERT_TRUE(Server("stop"));

  ExpectStatementFails(idle, "SELECT 2");
  ExpectStatementFails(idle, "SELECT 3");  // and again: no recovery, no hang
  // psqlODBC has read the whole result already: the open cursor may still
  // give its rows, and then ends; a new statement fails.
  std::vector<std::string> rest = AllRows(busy);
  EXPECT_LE(rest.size(), 4u);
  ExpectStatementFails(busy, "SELECT 4");

  // Connecting fails with the driver's words, on old and new tokens alike.
  EXPECT_EQ(0, zr_connect(idle, Hoststring().c_str()));
  EXPECT_EQ(ZR_ODBC_ERROR, zr_qern());
  EXPECT_NE(std::string(""), zr_qerr());
  EXPECT_EQ(0, zr_connect(unconnected, Hoststring().c_str()));
  EXPECT_EQ(ZR_ODBC_ERROR, zr_qern());
  // The failed reconnect left idle without a connection.
  EXPECT_EQ(0, zr_send(idle, "SELECT 5"));
  EXPECT_EQ(ZR_BAD_TOKEN, zr_qern());

  // Calls that need no server answer as ever.
  EXPECT_EQ(1, zr_startfetch(busy));
  EXPECT_EQ(1, zr_tog_comp(busy));
  EXPECT_EQ(1, zr_delimiter(busy, "|"));
  zr_server_vsn(busy);
  EXPECT_EQ(ZR_OK, zr_qern());
  // Releasing is best effort: a disconnect that fails frees the token all
  // the same.
  EXPECT_EQ(1, zr_close(busy));
  EXPECT_EQ(ZR_OK, zr_qern());

  ASSERT_TRUE(Server("start"));
  int fresh = Connected();
  ASSERT_EQ(1, zr_send(fresh, "SELECT 40 + 2 AS answer"));
  EXPECT_EQ("answer", Result(fresh).text);
  EXPECT_EQ(std::vector<std::string>{"42"}, AllRows(fresh));
  // The token whose connect failed connects now too.
  EXPECT_EQ(1, zr_connect(unconnected, Hoststring().c_str())) << zr_qerr();
  ASSERT_EQ(1, zr_send(unconnected, "SELECT 'back' AS word"));
  EXPECT_EQ(std::vector<std::string>{"back"}, AllRows(unconnected));
}

}  // namespace
