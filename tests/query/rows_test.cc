// rows_test.cc - statements and rows on SQLite: the row text against isql,
// the fit rule, the pending error and the out-arguments that
// each path of zr_result and zr_fetch writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "internals.h"
#include "odbc_direct.h"
#include "query_support.h"
#include "zorvel2.h"

namespace {

// The fixture's database (items), read only.  DSN-less: the SQLite driver
// leaks the settings it reads for a DSN, which the sanitizer build would
// report.
std::string Fixture() { return SqliteConnection(ZR_SQLITE_DSN_DB); }

// A database with one value of every kind the row text shows: integers,
// reals, text with blanks and "~", NULL beside the empty text, dates, UTF-8.
std::string KindsDb() {
  // Both the library and isql read this one database, so a kind of value added here is covered by
  // every query that selects its column.
  std::string db = FreshSqliteDb("kinds");
  // The rows sit at the edges of the row text: the largest signed 64-bit integer, a negative
  // fraction, text with blanks at both ends and the default delimiter inside it, and NULL in one
  // row where another has the empty text.
  DirectExec(SqliteConnection(db),
             {"CREATE TABLE kinds (i INTEGER, big INTEGER, r REAL, "
              "t VARCHAR(20), d DATE, ts TIMESTAMP, u TEXT)",
              "INSERT INTO kinds VALUES (1, 9223372036854775807, 1.5, 'a b', "
              "'2024-02-29', '2024-02-29 13:14:15', 'grüße €')",
              "INSERT INTO kinds VALUES (-7, 0, -0.25, ' x~y ', NULL, NULL, "
              "'')",
              "INSERT INTO kinds VALUES (NULL, -1, 1e-3, '', '1999-12-31', "
              "'2000-01-01 00:00:00', '日本語')"});
  return db;
}

// Each query runs on both sides and the lines are compared in order, so a query whose rows differ
// needs an ORDER BY. The last one matches nothing (i is 1, -7 and NULL), which leaves only the
// header line to compare.
const char* const kKindsQueries[] = {
    "SELECT * FROM kinds ORDER BY rowid",
    ("SELECT t AS \"with blank\", t || '~' AS tilde, NULL AS nul, "
     "'' AS empty, u FROM kinds ORDER BY rowid"),
    "SELECT d, ts FROM kinds WHERE d IS NOT NULL ORDER BY d",
    // The driver names an expression with a "." one way in SQLDescribeCol
    // and another in the label that isql prints: such columns get a name.
    "SELECT 1 + 1, 7 / 2.0 AS half, 'x' || NULL, length(u) FROM kinds",
    "SELECT i, t FROM kinds WHERE i > 100",
};

// isql serves as the reference here: the same SQL goes through the library and through a separate
// isql process, and the two lists of lines must be equal, header included, under each ODBC
// version.
TEST(SqliteRows, SameTextAsIsqlThroughTheSameDriver) {
  const std::string db = KindsDb();
  for (const OdbcVersion& version : kOdbcVersions) {
    SCOPED_TRACE(version.name);
    // The version is asked for twice, by keyword in the hoststring here and by option in
    // IsqlArguments below. The two must name the same version, or a difference between ODBC 2 and
    // ODBC 3 would look like a difference in the row text.
    Connected file(SqliteConnection(db) + version.keyword);
    const std::vector<std::string> isql =
        IsqlArguments(version, {"-k", SqliteConnection(db)});
    for (const char* sql : kKindsQueries)
      EXPECT_EQ(AllRows(file.token, sql), IsqlRows(isql, sql)) << sql;
    // The fixture's database.
    Connected dsn(Fixture() + version.keyword);
    const char* items = "SELECT id, name, price, note FROM items ORDER BY id";
    const std::vector<std::string> dsn_isql =
        IsqlArguments(version, {"-k", Fixture()});
    // Kept in a variable because it is compared twice. The literal rows below also catch the case
    // where both sides agree on something wrong, such as two empty lists. An item without a note
    // ends in the bare delimiter, as in "2~pear~2.25~".
    std::vector<std::string> rows = AllRows(dsn.token, items);
    EXPECT_EQ(rows, IsqlRows(dsn_isql, items));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"id~name~price~note", "1~apple~1.5~red",
                                        "2~pear~2.25~", "3~plum~0.75~"}));
  }
}

// The column that can be empty stands in the middle, so its two delimiters meet: with "<=>" the
// second item reads "2<=><=>pear". No delimiter stands before the first column or after the last,
// and the header row follows the same pattern as the data.
TEST(SqliteRows, DelimiterOfAnyLengthStandsOnlyBetweenColumns) {
  Connected dsn(Fixture());
  const char* items = "SELECT id, note, name FROM items ORDER BY id";
  struct Case {
    const char* delimiter;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {"idnotename", "1redapple", "2pear", "3plum"}},
      {"|", {"id|note|name", "1|red|apple", "2||pear", "3||plum"}},
      {"<=>",
       {"id<=>note<=>name", "1<=>red<=>apple", "2<=><=>pear", "3<=><=>plum"}},
      // Only the first three characters count.
      {"::::",
       {"id:::note:::name", "1:::red:::apple", "2::::::pear", "3::::::plum"}},
  };
  for (const Case& c : cases) {
    // The delimiter belongs to the token and is set before the statement is sent. Each round
    // replaces the one before, so the cases may run in any order.
    ASSERT_TRUE(zr_delimiter(dsn.token, c.delimiter));
    EXPECT_EQ(AllRows(dsn.token, items), c.rows) << c.delimiter;
  }
}

TEST(SqliteRows, TraceOfAQueryAndOfAWrite) {
  std::string db = FreshSqliteDb();
  Connected file(SqliteConnection(db));
  // Creates the table before the trace is switched on, so that its calls do not appear among the
  // expected lines.
  ASSERT_EQ(AllRows(file.token, "CREATE TABLE t (id INTEGER, name TEXT)"),
            std::vector<std::string>{"0"});
  // TRACE_CALLS gives the Entering and Leaving lines, TRACE_DATA the lines between them with the
  // SQL, the counts and the row text. The expected list needs both.
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  Capture capture;
  capture.Start();
  std::vector<std::string> written =
      AllRows(file.token, "INSERT INTO t VALUES (1, 'apple'), (2, NULL)");
  std::vector<std::string> read = AllRows(file.token, "SELECT * FROM t");
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(written, std::vector<std::string>{"2"});
  EXPECT_EQ(read, (std::vector<std::string>{"id~name", "1~apple", "2~"}));
  // The INSERT makes three calls (send, result, one fetch without data), the SELECT five (send,
  // result, two rows, one fetch without data). zr_get_row shows up for the header and for each
  // data row, but not for a row count or at the end of the data, because no row is built there.
  EXPECT_EQ(capture.ErrLines(),
            (std::vector<std::string>{
                "Entering zr_send",
                "   Send[1]: INSERT INTO t VALUES (1, 'apple'), (2, NULL)",
                "   Number of Columns[1]: 0",
                "Leaving  zr_send (OK)",
                "Entering zr_result",
                "   Number of Rows[1]: 2",
                "Leaving  zr_result (OK)",
                "Entering zr_fetch",
                "Leaving  zr_fetch (OK - no data)",
                "Entering zr_send",
                "   Send[1]: SELECT * FROM t",
                "   Number of Columns[1]: 2",
                "Leaving  zr_send (OK)",
                "Entering zr_result",
                "   Entering zr_get_row",
                "   Leaving  zr_get_row",
                "   Results[1]: id~name",
                "Leaving  zr_result (OK)",
                "Entering zr_fetch",
                "   Entering zr_get_row",
                "   Leaving  zr_get_row",
                "   Fetch[1]: 1~apple",
                "Leaving  zr_fetch (OK)",
                "Entering zr_fetch",
                "   Entering zr_get_row",
                "   Leaving  zr_get_row",
                "   Fetch[1]: 2~",
                "Leaving  zr_fetch (OK)",
                "Entering zr_fetch",
                "Leaving  zr_fetch (OK - no data)"}));
}

// The lengths are chosen to miss by one byte: 2000 for the first name, 1 for the delimiter and
// 2095 for the second make 4096, while the longest row that fits has 4095. Changing either length
// or the delimiter moves the test off that edge.
TEST(SqliteRows, HeaderRowFollowsTheFitRule) {
  Connected dsn(Fixture());
  const std::string first(2000, 'a');
  const std::string sql =
      "SELECT 1 AS " + first + ", 2 AS " + std::string(2095, 'b');
  // Sent before the trace starts, so that only the lines of zr_result are captured.
  ASSERT_TRUE(zr_send(dsn.token, sql.c_str()));
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_COMMENTS);
  Capture capture;
  capture.Start();
  RowCall result = CallResult(dsn.token);
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(result.returned, 0);
  EXPECT_EQ(result.row_status, ZR_ROW_FAILED);
  EXPECT_EQ(result.status, ZR_BUFFER_TOO_SMALL);
  EXPECT_EQ(result.detail, ZR_DETAIL_COLUMN);
  // The failing column adds nothing, not even its delimiter: the buffer ends after the 2000 bytes
  // of the first name.
  EXPECT_EQ(result.row, first);
  EXPECT_EQ(capture.ErrLines(),
            (std::vector<std::string>{
                "Entering zr_result", "   Entering zr_get_row",
                "      Column: " + first + " [2000]",
                "      Column: " + std::string(2095, 'b') + " [2095]",
                "      Buffer too small for column: 2",
                "   Leaving  zr_get_row (ERR=Buffer too small)",
                "Leaving  zr_result (ERR_ODBCLB from zr_get_row)"}));
  // One name less and the header fits.
  ASSERT_TRUE(zr_send(dsn.token, ("SELECT 1 AS " + first).c_str()));
  EXPECT_EQ(CallResult(dsn.token).row, first);
}

// The token preamble of the four row operations, with the out-arguments it
// leaves.
TEST(SqliteRows, PreambleRefusals) {
  struct Case {
    const char* why;
    // False skips zr_init, and the case then expects a library that is not initialised, so
    // whatever ran earlier in the process must have left it that way.
    bool initialised;
    // 0, -1 and 256 fail the range check. 255 passes it and is refused only because nobody was
    // given that token.
    int token;
  } cases[] = {
      {"not initialised", false, 1},       {"invalid token number", true, 0},
      {"invalid token number", true, 256}, {"invalid token number", true, -1},
      {"token not active", true, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + " " + std::to_string(c.token));
    // This token only receives what zr_init hands out. The calls under test use c.token instead,
    // so the two must differ for the "not active" case to hold.
    int token = 0;
    if (c.initialised) {
      ASSERT_TRUE(zr_init("node", "", "IPC", &token));
    }
    zr_traceon(TRACE_CALLS);
    Capture capture;
    capture.Start();
    int sent = zr_send(c.token, "SELECT 1");
    int started = zr_startfetch(c.token);
    RowCall result = CallResult(c.token);
    RowCall fetch = CallFetch(c.token);
    capture.Stop();
    zr_traceoff();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(started, 0);
    // The row and delimiter arguments must all keep their canaries: this refusal comes before
    // either call writes anything but the row status. "###" is three kFill bytes.
    for (const RowCall& call : {result, fetch}) {
      EXPECT_EQ(call.returned, 0);
      EXPECT_EQ(call.row_status, ZR_ROW_TOKEN);
      EXPECT_EQ(call.status, ZR_BAD_TOKEN);
      EXPECT_EQ(call.detail, 0);
      EXPECT_EQ(call.qerr, "Invalid server token");
      EXPECT_EQ(call.row_length, kUnwritten);
      EXPECT_TRUE(call.buffer_untouched);
      EXPECT_EQ(call.delimiter_length, kUnwritten);
      EXPECT_EQ(call.delimiter, "###");
    }
    const std::string refused = std::string(" (ERR=") + c.why + ")";
    EXPECT_EQ(capture.ErrLines(),
              (std::vector<std::string>{
                  "Entering zr_send", "Leaving  zr_send" + refused,
                  "Entering zr_startfetch", "Leaving  zr_startfetch" + refused,
                  "Entering zr_result", "Leaving  zr_result" + refused,
                  "Entering zr_fetch", "Leaving  zr_fetch" + refused}));
    // Undoes zr_init, so that the next round starts from an uninitialised library.
    if (c.initialised) zr_exit();
  }
}

TEST(SqliteRows, FitRuleAtItsEdges) { ExpectFitRuleAtItsEdges(Fixture()); }

TEST(SqliteRows, ValueTooLongForTheColumnBufferIsTheDriversTruncation) {
  ExpectDriversTruncation(Fixture());
}

TEST(SqliteRows, ColumnLineShowsOnlyWhatTheBufferHolds) {
  Connected dsn(Fixture());
  std::string sql = Select({"ab", std::string(5000, 'x')});
  ASSERT_TRUE(zr_send(dsn.token, sql.c_str()));
  // With TRACE_CALLS off there are no Entering and Leaving lines, and the Column lines stand
  // without the indent they have in the header test above.
  zr_traceon(TRACE_COMMENTS);
  Capture capture;
  capture.Start();
  // zr_fetch is called without zr_result, so the trace holds the columns of the data row only and
  // none of the header.
  RowCall fetch = CallFetch(dsn.token);
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(fetch.row_status, ZR_ROW_FAILED);
  // The driver reports all 5000 characters but holds 4094 of them.
  EXPECT_EQ(
      capture.ErrLines(),
      (std::vector<std::string>{
          "Column: ab [2]", "Column: " + std::string(4094, 'x') + " [5000]"}));
}

// A statement that the driver rejects does not fail zr_send: it returns 1 with status ZR_OK, and
// the error waits in the token for zr_result. Only the trace line shows it at this point.
TEST(SqliteRows, FailedStatementIsThePendingErrorUntilTheNextSend) {
  Connected dsn(Fixture() + ";ODBC_VERSION=ODBC3");
  const char* bad = "SELECT nosuch FROM items";
  zr_traceon(TRACE_CALLS);
  Capture capture;
  capture.Start();
  int sent = zr_send(dsn.token, bad);
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(capture.ErrLines(),
            (std::vector<std::string>{"Entering zr_send",
                                      "Leaving  zr_send (OK) pending error"}));
  // The expected text is fetched through plain ODBC, so the test does not depend on the driver's
  // wording. That helper connects with ODBC 3, which is why the token above asks for ODBC 3 too.
  const std::string message = DirectLastMessage(Fixture(), bad);
  // Without this check two empty messages would compare equal below and prove nothing.
  ASSERT_NE(message, "");
  // Every zr_result until the next zr_send reports it again.
  for (int i = 0; i < 2; ++i) {
    RowCall result = CallResult(dsn.token);
    EXPECT_EQ(result.returned, 0);
    EXPECT_EQ(result.row_status, ZR_ROW_FAILED);
    EXPECT_EQ(result.status, ZR_ODBC_ERROR);
    EXPECT_EQ(result.detail, ZR_DETAIL_EXECUTE);
    EXPECT_EQ(result.qerr, message);
    EXPECT_EQ(result.row_length, kUnwritten);
    EXPECT_TRUE(result.buffer_untouched);
    // The delimiter is written even though the row failed: one byte of "~", with the other two
    // still kFill.
    EXPECT_EQ(result.delimiter, "~##");
    EXPECT_EQ(result.delimiter_length, 1);
  }
  // zr_fetch does not report the pending error. The failed statement has no columns, so it looks
  // like an empty result, and a caller who skips zr_result does not learn of the failure here.
  EXPECT_EQ(CallFetch(dsn.token).row_status, ZR_NO_ROW);
  EXPECT_EQ(AllRows(dsn.token, "SELECT name FROM items WHERE id = 2"),
            (std::vector<std::string>{"name", "pear"}));
}

// A new statement may be sent while rows of the old one are unread. Each half stops after one row
// on purpose, so that a cursor is still open when the next zr_send comes.
TEST(SqliteRows, SendDiscardsUnreadRows) {
  Connected dsn(Fixture());
  ASSERT_TRUE(zr_send(dsn.token, "SELECT id FROM items ORDER BY id"));
  RowCall first = CallFetch(dsn.token);
  ASSERT_EQ(first.row, "1");
  // Rows 2 and 3 are never seen: the new statement answers at once.
  EXPECT_EQ(AllRows(dsn.token, "SELECT name FROM items ORDER BY id DESC"),
            (std::vector<std::string>{"name", "plum", "pear", "apple"}));
  // Also when the new statement writes.
  std::string db = FreshSqliteDb();
  Connected file(SqliteConnection(db));
  ASSERT_EQ(AllRows(file.token, "CREATE TABLE t (a INTEGER)"),
            std::vector<std::string>{"0"});
  ASSERT_EQ(AllRows(file.token, "INSERT INTO t VALUES (1), (2), (3)"),
            std::vector<std::string>{"3"});
  ASSERT_TRUE(zr_send(file.token, "SELECT a FROM t ORDER BY a"));
  ASSERT_EQ(CallFetch(file.token).row, "1");
  EXPECT_EQ(AllRows(file.token, "DELETE FROM t"),
            std::vector<std::string>{"3"});
  // Reads the table back: the count of 3 above came from a DELETE that really emptied it.
  EXPECT_EQ(AllRows(file.token, "SELECT count(*) AS n FROM t"),
            (std::vector<std::string>{"n", "0"}));
}

TEST(SqliteRows, ResultMayBeRepeatedAndFetchNeedsNoResult) {
  Connected dsn(Fixture());
  ASSERT_TRUE(zr_send(dsn.token, "SELECT id, name FROM items ORDER BY id"));
  // Without zr_result first, zr_fetch starts with the first row.
  EXPECT_EQ(CallFetch(dsn.token).row, "1~apple");
  // zr_result takes the header from the column names and does not move the cursor, so after two
  // calls the next fetch still gives row 2.
  EXPECT_EQ(CallResult(dsn.token).row, "id~name");
  EXPECT_EQ(CallResult(dsn.token).row, "id~name");
  EXPECT_EQ(CallFetch(dsn.token).row, "2~pear");
  // zr_startfetch changes nothing.
  EXPECT_EQ(zr_startfetch(dsn.token), 1);
  EXPECT_EQ(CallFetch(dsn.token).row, "3~plum");
  EXPECT_EQ(CallFetch(dsn.token).row_status, ZR_NO_ROW);
  // A query without rows still has its header.
  ASSERT_TRUE(zr_send(dsn.token, "SELECT name FROM items WHERE id > 9"));
  EXPECT_EQ(CallResult(dsn.token).row, "name");
  EXPECT_EQ(CallResult(dsn.token).row, "name");
  EXPECT_EQ(CallFetch(dsn.token).row_status, ZR_NO_ROW);
}

// What each path of zr_result and zr_fetch writes into its out-arguments.
TEST(SqliteRows, OutArgumentsWrittenExactlyOnEachPath) {
  // A database of its own, because some cases write and the fixture is read only.
  std::string db = FreshSqliteDb();
  ASSERT_TRUE(DirectExec(SqliteConnection(db),
                         {"CREATE TABLE items (id INTEGER, name TEXT)",
                          "INSERT INTO items VALUES (1, 'apple')"}));
  Connected dsn(SqliteConnection(db) + ";ODBC_VERSION=ODBC3");
  // The cases keep only the pointer from c_str(), so this string must outlive the array. Its
  // second value has 4095 characters, one more than the column buffer holds, which makes the row
  // fail after "ab".
  const std::string long_value = Select({"ab", std::string(4095, 'x')});
  struct Case {
    const char* what;
    const char* send;  // nullptr: no zr_send before the call
    bool fetch;        // zr_fetch, else zr_result
    // Extra zr_fetch calls whose records are dropped. With one row in the result, a value of 1
    // makes the tested call the one that finds no more data.
    int fetches_before;
    int token_offset;  // added to the token: a refused token
    int row_status;
    int row_length;  // kUnwritten: untouched
    const char* row;
    int delimiter_length;  // kUnwritten: untouched
  } cases[] = {
      {"result, token not active", nullptr, false, 0, 1, ZR_ROW_TOKEN,
       kUnwritten, "", kUnwritten},
      {"fetch, token not active", nullptr, true, 0, 1, ZR_ROW_TOKEN, kUnwritten,
       "", kUnwritten},
      {"result, header", "SELECT id, name FROM items WHERE id = 1", false, 0, 0,
       ZR_ROW, 7, "id~name", 1},
      {"fetch, data row", "SELECT id, name FROM items WHERE id = 1", true, 0, 0,
       ZR_ROW, 7, "1~apple", 1},
      {"fetch after the last row", "SELECT id, name FROM items WHERE id = 1",
       true, 1, 0, ZR_NO_ROW, kUnwritten, "", 1},
      {"result, row count", "UPDATE items SET name = name WHERE id = 1", false,
       0, 0, ZR_ROW, 1, "1", 1},
      {"fetch without result columns",
       "UPDATE items SET name = name WHERE id = 1", true, 0, 0, ZR_NO_ROW,
       kUnwritten, "", 1},
      {"result, pending error", "SELECT nosuch FROM items", false, 0, 0,
       ZR_ROW_FAILED, kUnwritten, "", 1},
      // The columns before the failing one stay in the buffer.
      {"fetch, row fails", long_value.c_str(), true, 0, 0, ZR_ROW_FAILED, 2,
       "ab", 1},
  };
  // All cases share one token. The two without a zr_send are refused for their token number, and
  // the others start with a statement that replaces what the case before left. The UPDATE sets
  // name to itself, so the data stays the same for later cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.send) {
      ASSERT_TRUE(zr_send(dsn.token, c.send));
    }
    for (int i = 0; i < c.fetches_before; ++i) CallFetch(dsn.token);
    RowCall call = c.fetch ? CallFetch(dsn.token + c.token_offset)
                           : CallResult(dsn.token + c.token_offset);
    EXPECT_EQ(call.row_status, c.row_status);
    EXPECT_EQ(call.row_length, c.row_length);
    EXPECT_EQ(call.row, c.row);
    if (c.row_length == kUnwritten) {
      EXPECT_TRUE(call.buffer_untouched);
    }
    EXPECT_EQ(call.delimiter_length, c.delimiter_length);
    // Only the refused token leaves the delimiter alone. Every other path writes it, even with no
    // row or a failed one.
    EXPECT_EQ(call.delimiter, c.delimiter_length == 1 ? "~##" : "###");
  }
  // An empty delimiter: its length is written, the copy is not.
  ASSERT_TRUE(zr_delimiter(dsn.token, ""));
  ASSERT_TRUE(zr_send(dsn.token, "SELECT id, name FROM items WHERE id = 1"));
  RowCall call = CallResult(dsn.token);
  EXPECT_EQ(call.row, "idname");
  // Here 0 is a written value: an untouched length would still be kUnwritten, which is -99.
  EXPECT_EQ(call.delimiter_length, 0);
  EXPECT_EQ(call.delimiter, "###");
}

// A token that zr_init handed out but that has no connection, never had one
// or lost its connect, has no statement handle to give the driver manager.
TEST(SqliteRows, TokenWithoutConnectionIsRefused) {
  for (const char* hoststring :
       {static_cast<const char*>(nullptr), "DSN=zrnosuchdsn"}) {
    SCOPED_TRACE(hoststring ? hoststring : "never connected");
    int token = 0;
    ASSERT_TRUE(zr_init("node", "", "IPC", &token));
    if (hoststring) {
      ASSERT_FALSE(zr_connect(token, hoststring));
    }
    zr_traceon(TRACE_CALLS);
    Capture capture;
    capture.Start();
    int sent = zr_send(token, "SELECT 1");
    int sent_status = zr_qern();
    RowCall result = CallResult(token);
    RowCall fetch = CallFetch(token);
    capture.Stop();
    zr_traceoff();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(sent_status, ZR_BAD_TOKEN);
    EXPECT_EQ(result.returned, 0);
    EXPECT_EQ(result.row_status, ZR_ROW_TOKEN);
    EXPECT_EQ(result.status, ZR_BAD_TOKEN);
    EXPECT_EQ(result.qerr, "Invalid server token");
    EXPECT_EQ(result.row_length, kUnwritten);
    EXPECT_EQ(result.delimiter_length, 1);
    // No statement ran, so there are no columns: no data, no driver call.
    EXPECT_EQ(fetch.returned, 1);
    EXPECT_EQ(fetch.row_status, ZR_NO_ROW);
    EXPECT_EQ(fetch.status, ZR_OK);
    EXPECT_EQ(
        capture.ErrLines(),
        (std::vector<std::string>{
            "Entering zr_send", "Leaving  zr_send (ERR=not connected)",
            "Entering zr_result", "Leaving  zr_result (ERR=not connected)",
            "Entering zr_fetch", "Leaving  zr_fetch (OK - no data)"}));
    EXPECT_TRUE(zr_close(token));
  }
}

}  // namespace
