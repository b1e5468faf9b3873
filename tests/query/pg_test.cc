// pg_test.cc - statements and rows on PostgreSQL through psqlODBC: the row
// text against isql, the warning path, and a connection whose server
// process is terminated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capture.h"
#include "internals.h"
#include "odbc_direct.h"
#include "query_support.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

const char* const kQueries[] = {
    "SELECT * FROM (VALUES (1, 'apple', 1.5::float8, 'red'), "
    "(2, 'pear', 2.25, NULL), (3, 'plum', 0.75, '')) "
    "AS items (id, name, price, note) ORDER BY id",
    "SELECT 42 AS i, -7::bigint AS b, 9223372036854775807::bigint AS big, "
    "0.1::real AS f, 12.345::numeric(6,3) AS n, -0.25::float8 AS r",
    "SELECT 'a b' AS \"with blank\", ' x~y ' AS tilde, NULL::text AS nul, "
    "'' AS empty, NULL AS untyped",
    "SELECT DATE '2024-02-29' AS d, TIMESTAMP '2024-02-29 13:14:15' AS ts, "
    "TIME '23:59:58' AS t",
    "SELECT 'grüße €' AS u, '日本語' AS j, length('日本語') AS n",
    "SELECT 1 AS one WHERE false",
};

TEST(PgRows, SameTextAsIsqlThroughTheSameDriver) {
  for (const OdbcVersion& version : kOdbcVersions) {
    SCOPED_TRACE(version.name);
    Connected dsnless(PgConnection() + version.keyword);
    const std::vector<std::string> isql =
        IsqlArguments(version, {"-k", PgConnection()});
    for (const char* sql : kQueries) {
      std::vector<std::string> rows = AllRows(dsnless.token, sql);
      EXPECT_EQ(rows, IsqlRows(isql, sql)) << sql;
      EXPECT_FALSE(rows.empty()) << sql;
    }
    // The test DSN, with user and password on both sides: the
    // user/password@dsn form of the hoststring.
    Connected dsn(std::string(ZR_PG_USER) + "/" + ZR_PG_PASSWORD + "@zrpg");
    const char* sql = kQueries[0];
    const std::vector<std::string> dsn_isql =
        IsqlArguments(version, {"zrpg", ZR_PG_USER, ZR_PG_PASSWORD});
    std::vector<std::string> rows = AllRows(dsn.token, sql);
    EXPECT_EQ(rows, IsqlRows(dsn_isql, sql));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"id~name~price~note", "1~apple~1.5~red",
                                        "2~pear~2.25~", "3~plum~0.75~"}));
  }
}

TEST(PgRows, NoticeIsAWarningAndBecomesThePendingError) {
  const std::string table = "zrq_notice_" + std::to_string(getpid());
  const std::string notice =
      "DO $$BEGIN INSERT INTO " + table +
      " VALUES (1); RAISE NOTICE 'zr notice from the server'; END$$";
  ASSERT_TRUE(
      DirectExec(PgConnection(), {"CREATE TABLE " + table + " (a integer)"}));
  const std::string message = DirectLastMessage(PgConnection(), notice);
  EXPECT_NE(message.find("zr notice from the server"), std::string::npos)
      << message;
  for (const char* keyword : {"", ";ODBC_VERSION=ODBC3"}) {
    SCOPED_TRACE(keyword);
    Connected pg(PgConnection() + keyword);
    zr_traceon(TRACE_DIAGNOSTICS);
    Capture capture;
    capture.Start();
    int sent = zr_send(pg.token, notice.c_str());
    capture.Stop();
    zr_traceoff();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(zr_qern(), ZR_OK);
    ASSERT_FALSE(capture.OutLines().empty());
    EXPECT_EQ(capture.OutLines()[0],
              "Error diagnostics for SQLExecDirect: SQL_SUCCESS_WITH_INFO "
              "(state code text)");
    RowCall result = CallResult(pg.token);
    EXPECT_EQ(result.returned, 0);
    EXPECT_EQ(result.row_status, ZR_ROW_FAILED);
    EXPECT_EQ(result.status, ZR_ODBC_ERROR);
    EXPECT_EQ(result.detail, ZR_DETAIL_EXECUTE);
    EXPECT_EQ(result.qerr, message);
    EXPECT_EQ(CallFetch(pg.token).row_status, ZR_NO_ROW);
  }
  // What the statement did stays done: one row from the direct run, one
  // from each token.
  EXPECT_EQ(DirectQuery(PgConnection(), "SELECT count(*) FROM " + table),
            std::vector<std::string>{"3"});
  DirectExec(PgConnection(), {"DROP TABLE " + table});
}

TEST(PgRows, TerminatedServerProcessIsALinkFailure) {
  Connected pg(PgConnection() + ";ODBC_VERSION=ODBC3");
  std::vector<std::string> pid =
      AllRows(pg.token, "SELECT pg_backend_pid() AS pid");
  ASSERT_EQ(pid.size(), 2u);
  // A second connection ends the token's server process and waits until it
  // is gone.
  ASSERT_EQ(DirectQuery(PgConnection(),
                        "SELECT pg_terminate_backend(" + pid[1] + ", 600000)"),
            std::vector<std::string>{"1"});

  zr_traceon(TRACE_DIAGNOSTICS);
  Capture capture;
  // psqlODBC first hands on the server's farewell, SQLSTATE 57P01, which is
  // no link-failure state: the statement fails the ordinary way.
  capture.Start();
  int sent = zr_send(pg.token, "SELECT 1");
  capture.Stop();
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(zr_test::Slot(pg.token).pending_error, 1);
  std::vector<std::string> records = DiagnosticRecords(capture.OutLines());
  ASSERT_EQ(records.size(), 1u) << capture.out();
  EXPECT_EQ(records[0].substr(0, 5), "57P01");
  RowCall result = CallResult(pg.token);
  EXPECT_EQ(result.detail, ZR_DETAIL_EXECUTE);
  EXPECT_EQ(result.qerr, records[0].substr(6));

  // From then on the driver knows the link is gone (08S01): zr_send fails at
  // once with the driver's message.
  capture.Start();
  sent = zr_send(pg.token, "SELECT 1");
  capture.Stop();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
  EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_EXECUTE);
  EXPECT_EQ(zr_test::Slot(pg.token).pending_error, 0);
  EXPECT_EQ(zr_test::Slot(pg.token).column_count, 0);
  records = DiagnosticRecords(capture.OutLines());
  ASSERT_EQ(records.size(), 1u) << capture.out();
  EXPECT_EQ(records[0].substr(0, 5), "08S01");
  EXPECT_EQ(zr_qerr(), records[0].substr(6));

  // The token is still released cleanly.
  capture.Start();
  int closed = zr_close(pg.token);
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(capture.out(), "");
  EXPECT_EQ(zr_test::Slot(pg.token).state, TOKEN_FREE);
  EXPECT_TRUE(zr_test::Slot(pg.token).hdbc == SQL_NULL_HDBC);
  EXPECT_TRUE(zr_test::Slot(pg.token).henv == SQL_NULL_HENV);
  pg.token = 0;
}

}  // namespace
