// exhaustion_test.cc - every token at once: 255 tokens connected to the
// SQLite test database, a query on each, the 256th zr_init refused, and
// zr_exit giving everything back, down to the open file descriptors.
//
// The driver manager and the driver keep a few files open for good once
// loaded (their configuration, the loaded objects); a first whole cycle
// loads them, so the count taken after it is the one to return to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hardening_helpers.h"
#include "zorvel2.h"

namespace {

const char* const kNames[] = {"apple", "pear", "plum"};

// One token through a whole query: init, connect, send, result, fetch,
// and the query's one row.
void Query(int token) {
  int id = token % 3 + 1;
  std::string sql = "SELECT name FROM items WHERE id = " + std::to_string(id);
  ASSERT_EQ(1, zr_send(token, sql.c_str())) << token << ": " << zr_qerr();
  RowAnswer header = Result(token);
  ASSERT_EQ(1, header.ok) << token;
  EXPECT_EQ("name", header.text);
  EXPECT_EQ(std::vector<std::string>{kNames[id - 1]}, AllRows(token)) << token;
}

// All 255 tokens connected at once, each queried; the 256th refused.
void FillTheTable() {
  std::vector<int> tokens;
  for (int i = 1; i <= 255; ++i) {
    int token = 0;
    ASSERT_EQ(1, zr_init("node", "", "", &token)) << i << ": " << zr_qerr();
    ASSERT_EQ(i, token);
    ASSERT_EQ(1, zr_connect(token, "DSN=zrlite")) << i << ": " << zr_qerr();
    tokens.push_back(token);
  }
  for (int token : tokens) Query(token);

  int refused = 0;
  EXPECT_EQ(0, zr_init("node", "", "", &refused));
  EXPECT_EQ(ZR_TOO_MANY_TOKENS, zr_qern());
  EXPECT_STREQ("Too many SQL connection", zr_qerr());
  EXPECT_EQ(-1, refused);
  // The refusal changed none of the tokens: each still answers.
  Query(1);
  Query(255);
}

TEST(Exhaustion, EveryTokenAtOnceAndAllGivenBack) {
  int token = 0;
  ASSERT_EQ(1, zr_init("node", "", "", &token));
  ASSERT_EQ(1, zr_connect(token, "DSN=zrlite")) << zr_qerr();
  Query(token);
  zr_exit();
  const int before = OpenDescriptors();
  ASSERT_GT(before, 0);

  FillTheTable();
  // Each connection holds the database file open.
  EXPECT_GE(OpenDescriptors(), before + 255);
  zr_exit();
  EXPECT_EQ(before, OpenDescriptors());

  // The same again: nothing piles up from one full table to the next.
  FillTheTable();
  zr_exit();
  EXPECT_EQ(before, OpenDescriptors());

  // zr_close gives a slot back at once, and zr_init hands out the lowest.
  FillTheTable();
  EXPECT_EQ(1, zr_close(17));
  EXPECT_EQ(1, zr_close(200));
  int again = 0;
  EXPECT_EQ(1, zr_init("node", "", "", &again));
  EXPECT_EQ(17, again);
  EXPECT_EQ(1, zr_connect(again, "DSN=zrlite"));
  Query(again);
  zr_exit();
  EXPECT_EQ(before, OpenDescriptors());
}

// The same on the scripted driver, whose call log counts the handles it
// gives out and gets back: after zr_exit every one is back.
TEST(Exhaustion, EveryHandleOfEveryTokenReleased) {
  const std::string log = TestWorkDir() + "/hardening.exhaustion.script.log";
  unlink(log.c_str());
  setenv("ZR_SCRIPT_LOG", log.c_str(), 1);
  for (int i = 1; i <= 255; ++i) {
    int token = 0;
    ASSERT_EQ(1, zr_init("node", "", "", &token));
    ASSERT_EQ(1, zr_connect(token, "DSN=zrscript")) << i << ": " << zr_qerr();
    ASSERT_EQ(1, zr_send(token, "COLS a ROWS 1"));
    ASSERT_EQ((std::vector<std::string>{"a1"}), AllRows(token));
  }
  int refused = 0;
  EXPECT_EQ(0, zr_init("node", "", "", &refused));
  EXPECT_EQ(ZR_TOO_MANY_TOKENS, zr_qern());
  zr_exit();

  std::map<std::string, int> allocated, freed;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SQLAllocHandle ", 0) == 0) ++allocated[line.substr(15)];
    if (line.rfind("SQLFreeHandle ", 0) == 0) ++freed[line.substr(14)];
  }
  EXPECT_EQ(255, allocated["DBC"]);
  EXPECT_EQ(255, allocated["STMT"]);
  EXPECT_GE(allocated["ENV"], 1);
  EXPECT_EQ(allocated, freed);
}

}  // namespace
