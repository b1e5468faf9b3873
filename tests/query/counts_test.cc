// counts_test.cc - statements without a result set, as one table over the
// three real databases (SQLite, PostgreSQL, MariaDB): the row count that
// zr_result gives as its one row, on a token of each ODBC version, and an
// update that touches no row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "internals.h"
#include "odbc_direct.h"
#include "query_support.h"
#include "zorvel2.h"

namespace {

enum { kSqlite, kPg, kMaria, kDatabases };

struct Database {
  const char* name;
  int index;  // kSqlite, kPg or kMaria
};

void PrintTo(const Database& d, std::ostream* os) { *os << d.name; }

const Database kAll[] = {{"Sqlite", kSqlite}, {"Pg", kPg}, {"Maria", kMaria}};

// The servers are shared by tests running side by side, so each process
// has a table of its own (on SQLite, a database file as well).
class OnEach : public testing::TestWithParam<Database> {
 protected:
  void SetUp() override {
    table_ = "zrq_counts_" + std::to_string(getpid());
    switch (GetParam().index) {
      case kSqlite:
        connection_ = SqliteConnection(FreshSqliteDb());
        break;
      case kPg:
        connection_ = PgConnection();
        break;
      default:
        connection_ = MariaConnection();
        break;
    }
  }
  // sql with each "$t" made the test's table.
  std::string Sql(const std::string& sql) const {
    std::string out = sql;
    for (size_t at = out.find("$t"); at != std::string::npos;
         at = out.find("$t", at + table_.size()))
      out.replace(at, 2, table_);
    return out;
  }
  std::string table_;
  std::string connection_;
};

std::string Named(const testing::TestParamInfo<Database>& info) {
  return info.param.name;
}

// ---- row counts -------------------------------------------------------------

// A statement and the count it gives on each database, in the order run;
// nullptr where the statement is not run there.
struct Count {
  const char* sql;
  const char* count[kDatabases];  // SQLite, PostgreSQL, MariaDB
};

const Count kCounts[] = {
    {"CREATE TABLE $t (a INTEGER, b TEXT)", {"0", "0", nullptr}},
    {"CREATE TABLE $t (a INT PRIMARY KEY, b TEXT)", {nullptr, nullptr, "0"}},
    {"INSERT INTO $t VALUES (1, 'x'), (2, 'y'), (3, NULL)", {"3", "3", "3"}},
    {"UPDATE $t SET b = 'z' WHERE a > 1", {"2", "2", "2"}},
    // On MariaDB the row replaced is deleted and inserted: two rows.
    {"REPLACE INTO $t VALUES (1, 'r')", {nullptr, nullptr, "2"}},
    {"REPLACE INTO $t VALUES (4, 'new')", {nullptr, nullptr, "1"}},
    {"INSERT INTO $t VALUES (4, 'd') ON DUPLICATE KEY UPDATE b = 'dup'",
     {nullptr, nullptr, "2"}},
    {"DELETE FROM $t WHERE a = 1", {"1", "1", "1"}},
    {"CREATE INDEX $t_a ON $t (a)", {"0", "0", nullptr}},
    {"CREATE INDEX $t_b ON $t (b(5))", {nullptr, nullptr, "0"}},
    {"TRUNCATE $t", {nullptr, "0", "0"}},
    {"DROP TABLE $t", {"0", "0", "0"}},
};

class RowCounts : public OnEach {};

// zr_result gives the count as its one row, counted and not terminated;
// zr_fetch then has no row and writes no length.
TEST_P(RowCounts, OfWritesAndDdlInBothOdbcVersions) {
  const int db = GetParam().index;
  for (const OdbcVersion& version : kOdbcVersions) {
    SCOPED_TRACE(version.name);
    Connected token(connection_ + version.keyword);
    for (const Count& c : kCounts) {
      if (c.count[db] == nullptr) continue;
      const std::string sql = Sql(c.sql);
      SCOPED_TRACE(sql);
      ASSERT_EQ(zr_send(token.token, sql.c_str()), 1) << zr_qerr();
      RowCall result = CallResult(token.token);
      EXPECT_EQ(result.returned, 1);
      EXPECT_EQ(result.row_status, ZR_ROW);
      EXPECT_EQ(result.row, c.count[db]);
      EXPECT_EQ(result.byte_after, kFill);
      RowCall fetch = CallFetch(token.token);
      EXPECT_EQ(fetch.returned, 1);
      EXPECT_EQ(fetch.row_status, ZR_NO_ROW);
      EXPECT_EQ(fetch.row_length, kUnwritten);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, RowCounts, testing::ValuesIn(kAll), Named);

// ---- an update touching no row ----------------------------------------------

// What ODBC 3 makes of it on each database: SQL_NO_DATA without a
// diagnostic record, the pending error whose text names the cause, or a
// count of 0 like ODBC 2.
const bool kNoDataInOdbc3[kDatabases] = {true, true, false};

class NoRow : public OnEach {};

TEST_P(NoRow, UpdateTouchingNoRow) {
  ASSERT_TRUE(DirectExec(connection_, {Sql("CREATE TABLE $t (a INTEGER)"),
                                       Sql("INSERT INTO $t VALUES (1)")}));
  const std::string none = Sql("UPDATE $t SET a = 2 WHERE a = 7");
  {
    // ODBC 2 knows no SQL_NO_DATA here: the count is 0.
    Connected odbc2(connection_);
    EXPECT_EQ(AllRows(odbc2.token, none), std::vector<std::string>{"0"});
  }
  Connected odbc3(connection_ + ";ODBC_VERSION=ODBC3");
  if (kNoDataInOdbc3[GetParam().index]) {
    EXPECT_EQ(zr_send(odbc3.token, none.c_str()), 1);
    EXPECT_EQ(zr_qern(), ZR_OK);
    EXPECT_EQ(zr_test::Slot(odbc3.token).pending_error, 1);
    RowCall result = CallResult(odbc3.token);
    EXPECT_EQ(result.row_status, ZR_ROW_FAILED);
    EXPECT_EQ(result.status, ZR_ODBC_ERROR);
    EXPECT_EQ(result.detail, ZR_DETAIL_EXECUTE);
    EXPECT_EQ(result.qerr, "the statement affected no rows");
  } else {
    EXPECT_EQ(AllRows(odbc3.token, none), std::vector<std::string>{"0"});
  }
  // The same statement touching a row counts it.
  EXPECT_EQ(AllRows(odbc3.token, Sql("UPDATE $t SET a = 2")),
            std::vector<std::string>{"1"});
  DirectExec(connection_, {Sql("DROP TABLE $t")});
}

INSTANTIATE_TEST_SUITE_P(Databases, NoRow, testing::ValuesIn(kAll), Named);

}  // namespace
