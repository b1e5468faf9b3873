// maria_test.cc - statements and rows on MariaDB through Connector/ODBC: the
// row text of MariaDB's types against isql, binary values byte for byte,
// the fit rule, the server's errors, a connection killed from a
// second token, the first of two result sets, and the catalogue's entries
// for the MariaDB data source and driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture.h"
#include "internals.h"
#include "odbc_direct.h"
#include "query_support.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

using Rows = std::vector<std::string>;

// The server is shared by tests running side by side: tables of our own.
std::string Table(const char* stem) {
  return std::string("zrq_") + stem + "_" + std::to_string(getpid());
}

// A table with one column of each MariaDB type the row text shows, and rows
// of typical values, of their edges, and of NULL beside the empty value.
class MariaTypes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DirectExec(
        MariaConnection(),
        {"CREATE TABLE " + table_ +
             " (id INT PRIMARY KEY, i INT, b BIGINT, d DECIMAL(10,3), "
             "dbl DOUBLE, f FLOAT, v VARCHAR(40), c CHAR(5), t TEXT, dt DATE, "
             "ts DATETIME(6), tm TIME, y YEAR, e ENUM('red','green'), j JSON, "
             "bl BLOB, vb VARBINARY(10), bt BIT(10), n VARCHAR(5))",
         "INSERT INTO " + table_ +
             " VALUES (1, -2147483648, 9223372036854775807, -1234567.891, "
             "0.1, 1.5, 'grüße € 日本語', 'ab', 'a ~ b', '2024-02-29', "
             "'2024-02-29 13:14:15.123456', '-838:59:59', 2024, 'green', "
             "'{\"a\": [1, \"x\"]}', x'00ff41', x'0001', b'1000000001', '')",
         "INSERT INTO " + table_ +
             " (id) VALUES (2)",  // NULL in every other column
         "INSERT INTO " + table_ +
             " VALUES (3, 0, -1, 0.5, -2.5e-300, 3.4e38, '', '', '', "
             "'1000-01-01', '9999-12-31 23:59:59.999999', '00:00:00', 1901, "
             "'red', 'null', '', '', b'0', 'x')"}));
  }
  void TearDown() override {
    DirectExec(MariaConnection(), {"DROP TABLE " + table_});
  }
  const std::string table_ = Table("types");
};

TEST_F(MariaTypes, SameTextAsIsqlThroughTheSameDriver) {
  // isql stops a value at its first NUL byte: binary columns through HEX().
  const std::vector<std::string> queries = {
      "SELECT id, i, b, d, dbl, f, v, c, t, dt, ts, tm, y, e, j, n FROM " +
          table_ + " ORDER BY id",
      "SELECT id, HEX(bl), HEX(vb), HEX(bt), bt + 0 AS bits FROM " + table_ +
          " ORDER BY id",
      "SELECT 'a b' AS `with blank`, ' x~y ' AS tilde, NULL AS nul, '' AS "
      "empty, CHAR_LENGTH('日本語') AS n",
      "SELECT 1 AS one FROM DUAL WHERE 1 = 0",
  };
  for (const OdbcVersion& version : kOdbcVersions) {
    SCOPED_TRACE(version.name);
    Connected dsnless(MariaConnection() + version.keyword);
    const std::vector<std::string> isql =
        IsqlArguments(version, {"-k", MariaConnection()});
    for (const std::string& sql : queries) {
      const Rows rows = AllRows(dsnless.token, sql);
      EXPECT_EQ(rows, IsqlRows(isql, sql)) << sql;
      EXPECT_FALSE(rows.empty()) << sql;
    }
    // The test DSN, with user and password on both sides: the
    // user/password@dsn form of the hoststring.
    Connected dsn(std::string(ZR_MARIA_USER) + "/" + ZR_MARIA_PASSWORD +
                  "@zrmaria");
    const std::string sql =
        "SELECT id, v, n, i FROM " + table_ + " ORDER BY id";
    const Rows rows = AllRows(dsn.token, sql);
    EXPECT_EQ(rows, IsqlRows(IsqlArguments(version, {"zrmaria", ZR_MARIA_USER,
                                                     ZR_MARIA_PASSWORD}),
                             sql));
    // NULL and the empty value alike are empty in the row text.
    EXPECT_EQ(rows, (Rows{"id~v~n~i", "1~grüße € 日本語~~-2147483648", "2~~~",
                          "3~~x~0"}));
  }
}

// The driver hands binary values over as their bytes: row text that holds
// NUL bytes, counted by its length.
TEST_F(MariaTypes, BinaryValuesAreTheirBytes) {
  Connected maria(MariaConnection());
  const std::string sql = "SELECT bl, vb, bt FROM " + table_ + " WHERE id = 1";
  const Rows rows = AllRows(maria.token, sql);
  ASSERT_EQ(rows.size(), 2u);
  // x'00ff41', x'0001' and b'1000000001', joined by the delimiter.
  const char bytes[] = {0, '\xff', 'A', '~', 0, 1, '~', 2, 1};
  EXPECT_EQ(rows[1], std::string(bytes, sizeof bytes));
  EXPECT_EQ(rows[1], DirectQuery(MariaConnection(), sql).at(0));
}

TEST(MariaRows, FitRuleAtItsEdges) {
  ExpectFitRuleAtItsEdges(MariaConnection());
}

TEST(MariaRows, ValueTooLongForTheColumnBufferIsTheDriversTruncation) {
  ExpectDriversTruncation(MariaConnection());
}

// The server's errors are the pending error of zr_result, with the words and
// the SQLSTATE that plain ODBC gets for the same statement.
TEST(MariaRows, ServerErrorsAreThePendingError) {
  const std::string table = Table("errors");
  ASSERT_TRUE(DirectExec(MariaConnection(),
                         {"CREATE TABLE " + table + " (a INT PRIMARY KEY)",
                          "INSERT INTO " + table + " VALUES (1)"}));
  struct Case {
    const char* what;
    std::string sql;
    const char* sqlstate;
    std::string message;  // part of the message
  } cases[] = {
      {"syntax error", "SELEC 1", "42000",
       "You have an error in your SQL syntax"},
      {"missing table", "SELECT * FROM zrq_no_such_table", "42S02",
       "Table 'zrtest.zrq_no_such_table' doesn't exist"},
      {"duplicate key", "INSERT INTO " + table + " VALUES (1)", "23000",
       "Duplicate entry '1' for key 'PRIMARY'"},
      {"signal", "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'zr signalled'",
       "45000", "zr signalled"},
  };
  Connected maria(MariaConnection() + ";ODBC_VERSION=ODBC3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zr_traceon(TRACE_DIAGNOSTICS);
    int sent = 0;
    Output output = Traced([&] { sent = zr_send(maria.token, c.sql.c_str()); });
    zr_traceoff();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(zr_qern(), ZR_OK);
    const Lines records = DiagnosticRecords(output.out);
    ASSERT_EQ(records.size(), 1u) << c.sql;
    EXPECT_EQ(records[0].substr(0, 5), c.sqlstate);
    RowCall result = CallResult(maria.token);
    EXPECT_EQ(result.returned, 0);
    EXPECT_EQ(result.row_status, ZR_ROW_FAILED);
    EXPECT_EQ(result.status, ZR_ODBC_ERROR);
    EXPECT_EQ(result.detail, ZR_DETAIL_EXECUTE);
    EXPECT_NE(result.qerr.find(c.message), std::string::npos) << result.qerr;
    EXPECT_EQ(result.qerr, DirectLastMessage(MariaConnection(), c.sql));
    EXPECT_EQ(result.qerr, records[0].substr(6));
  }
  // The token goes on.
  EXPECT_EQ(AllRows(maria.token, "SELECT COUNT(*) AS n FROM " + table),
            (Rows{"n", "1"}));
  DirectExec(MariaConnection(), {"DROP TABLE " + table});
}

// A connection that a second token kills: the next zr_send fails at once
// with the driver's link failure, zr_close releases the token cleanly, and
// the token connects again.
TEST(MariaRows, ConnectionKilledFromASecondToken) {
  const std::string hoststring = MariaConnection() + ";ODBC_VERSION=ODBC3";
  Connected victim(hoststring);
  Connected killer(hoststring);
  const Rows id = AllRows(victim.token, "SELECT CONNECTION_ID() AS id");
  ASSERT_EQ(id.size(), 2u);
  EXPECT_EQ(AllRows(killer.token, "KILL " + id[1]), Rows{"0"});
  // KILL returns before the killed thread is gone: wait until the server
  // has closed the connection.
  const std::string left =
      "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE ID = " +
      id[1];
  for (int i = 0; i < 100 && AllRows(killer.token, left) != Rows{"n", "0"}; ++i)
    usleep(50 * 1000);
  ASSERT_EQ(AllRows(killer.token, left), (Rows{"n", "0"}));

  zr_traceon(TRACE_DIAGNOSTICS);
  int sent = -1;
  Output output = Traced([&] { sent = zr_send(victim.token, "SELECT 1"); });
  zr_traceoff();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
  EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_EXECUTE);
  const Lines records = DiagnosticRecords(output.out);
  ASSERT_FALSE(records.empty()) << output.out.size();
  EXPECT_EQ(records.back().substr(0, 5), "08S01") << records.back();
  EXPECT_EQ(zr_qerr(), records.back().substr(6));
  EXPECT_EQ(zr_test::Slot(victim.token).pending_error, 0);

  EXPECT_EQ(zr_close(victim.token), 1);
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_TRUE(zr_test::Slot(victim.token).hdbc == SQL_NULL_HDBC);
  int token = 0;
  ASSERT_EQ(zr_init("node", "", "IPC", &token), 1);
  EXPECT_EQ(token, victim.token);  // the lowest free slot again
  ASSERT_EQ(zr_connect(token, hoststring.c_str()), 1) << zr_qerr();
  const Rows again = AllRows(token, "SELECT CONNECTION_ID() AS id");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_NE(again[1], id[1]);
  // The killer's connection was never touched.
  EXPECT_EQ(AllRows(killer.token, "SELECT 2 AS two"), (Rows{"two", "2"}));
}

// Only a statement's first result set is read; the next statement still
// runs on the same token, the second result set discarded with the cursor.
TEST(MariaRows, CallWithTwoResultSetsGivesTheFirst) {
  const std::string procedure = Table("two");
  ASSERT_TRUE(DirectExec(MariaConnection(),
                         {"CREATE PROCEDURE " + procedure +
                          "() BEGIN SELECT 1 AS first UNION ALL SELECT 2; "
                          "SELECT 'x' AS second; END"}));
  Connected maria(MariaConnection());
  EXPECT_EQ(AllRows(maria.token, "CALL " + procedure + "()"),
            (Rows{"first", "1", "2"}));
  EXPECT_EQ(AllRows(maria.token, "SELECT 3 AS third"), (Rows{"third", "3"}));
  DirectExec(MariaConnection(), {"DROP PROCEDURE " + procedure});
}

TEST(MariaCatalogue, ListsTheDataSourceAndTheDriver) {
  Connected special("AdminSpecial");
  const Rows sources = AllRows(special.token, "LIST DSN");
  EXPECT_NE(std::find(sources.begin(), sources.end(), "zrmaria~MariaDB"),
            sources.end());
  const Rows drivers = AllRows(special.token, "LIST Drivers");
  const std::string entry =
      "MariaDB~Description=MariaDB Connector/ODBC~Driver=" ZR_MARIA_DRIVER "~";
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), entry), drivers.end());
}

}  // namespace
