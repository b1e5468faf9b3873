// query_support.cc - shared helpers of the statement, row and catalogue
// tests.
#include "query_support.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture.h"
#include "internals.h"
#include "odbc_direct.h"
#include "odbc_files.h"
#include "zorvel2.h"

// Runs statements on a library token and, beside it, through isql or plain ODBC, so that tests can
// compare both answers. A Connected holds one token for the length of its scope. AllRows sends a
// statement on that token, takes the first row text from CallResult and loops on CallFetch until
// no row is left; both calls go through Call, which records what was written and the status left
// behind. The Expect helpers build their checks on these pieces, so a statement must be sent
// before its rows are read.
Connected::Connected(const std::string& hoststring) {
  if (!zr_init("node", "", "IPC", &token)) {
    ADD_FAILURE() << "zr_init: " << zr_qerr();
    return;
  }
  // A failed connect leaves the token set, so the destructor still closes it. ADD_FAILURE records
  // the failure without ending the test.
  connected = zr_connect(token, hoststring.c_str());
  if (!connected) ADD_FAILURE() << "zr_connect: " << zr_qerr();
}

Connected::~Connected() {
  // A test that has closed its token itself sets it to 0 to skip this second close.
  if (token > 0) zr_close(token);
}

namespace {

// Works for zr_result and zr_fetch alike, as they share a signature. Buffers and lengths start out
// with marker values, so that a test can tell what the operation left unwritten.
RowCall Call(int (*operation)(int, char*, int*, int*, char*, int*), int token) {
  char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  memset(row, kFill, sizeof row);
  memset(delimiter, kFill, sizeof delimiter);
  RowCall call = {};
  call.row_status = kUnwritten;
  call.row_length = kUnwritten;
  call.delimiter_length = kUnwritten;
  call.returned = operation(token, row, &call.row_status, &call.row_length,
                            delimiter, &call.delimiter_length);
  // The copy goes by length, not by a terminator, so NUL bytes in binary values survive. A length
  // outside the buffer leaves the row empty instead of reading past the array.
  if (call.row_length >= 0 && call.row_length <= ROW_BUFFER_SIZE)
    call.row.assign(row, static_cast<size_t>(call.row_length));
  // A row that fills the whole buffer has no byte after it, so the fill value stands in.
  call.byte_after = call.row_length >= 0 && call.row_length < ROW_BUFFER_SIZE
                        ? row[call.row_length]
                        : kFill;
  call.buffer_untouched = true;
  for (char byte : row)
    if (byte != kFill) call.buffer_untouched = false;
  call.delimiter.assign(delimiter, sizeof delimiter);
  // Status, detail and message are asked for without a token, so they are taken here, before the
  // caller makes another library call.
  call.status = zr_qern();
  call.detail = zr_test::State().status_detail;
  call.qerr = zr_qerr();
  return call;
}

}  // namespace

RowCall CallResult(int token) { return Call(zr_result, token); }
RowCall CallFetch(int token) { return Call(zr_fetch, token); }

// The first entry is the text from zr_result: column names for a query, the count for a write.
// "SELECT 2 AS two" gives {"two", "2"}, and an UPDATE of one row gives {"1"}.
std::vector<std::string> AllRows(int token, const std::string& sql) {
  std::vector<std::string> rows;
  if (!zr_send(token, sql.c_str())) {
    ADD_FAILURE() << sql << ": zr_send: " << zr_qerr();
    return rows;
  }
  RowCall first = CallResult(token);
  // zr_send can return 1 although the server refused the statement; the pending error then shows
  // up here.
  if (first.row_status != ZR_ROW) {
    ADD_FAILURE() << sql << ": zr_result row status " << first.row_status
                  << ": " << first.qerr;
    return rows;
  }
  rows.push_back(first.row);
  for (;;) {
    RowCall next = CallFetch(token);
    if (next.row_status == ZR_NO_ROW) break;
    // Leaving the loop on a failed row keeps the rows read so far and avoids fetching forever.
    if (next.row_status != ZR_ROW) {
      ADD_FAILURE() << sql << ": zr_fetch row status " << next.row_status
                    << ": " << next.qerr;
      break;
    }
    rows.push_back(next.row);
  }
  return rows;
}

std::vector<std::string> IsqlArguments(const OdbcVersion& version,
                                       const std::vector<std::string>& rest) {
  std::vector<std::string> arguments;
  // The option may be null, and a std::string must not be built from a null pointer.
  if (version.isql_option) arguments.push_back(version.isql_option);
  arguments.push_back("-e");
  arguments.insert(arguments.end(), rest.begin(), rest.end());
  return arguments;
}

std::vector<std::string> IsqlRows(const std::vector<std::string>& arguments,
                                  const std::string& sql) {
  std::vector<std::string> words = {"isql"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.insert(words.end(), {"-b", "-d~", "-c"});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[0]);
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    UseUnixOdbcNames();
    execvp("isql", argv.data());
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  // isql reads one statement per line.
  std::string input = sql + "\n";
  if (write(to_child[1], input.data(), input.size()) !=
      static_cast<ssize_t>(input.size()))
    ADD_FAILURE() << "write to isql";
  close(to_child[1]);
  std::string output;
  char chunk[4096];
  for (ssize_t got; (got = read(from_child[0], chunk, sizeof chunk)) > 0;)
    output.append(chunk, static_cast<size_t>(got));
  close(from_child[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)
      << "isql for " << sql << " printed: " << output;
  return SplitLines(output);
}

// With a positive fetch_buffer it also fetches a row and reads column 1 into that many bytes, so
// the message is that of SQLGetData rather than of the execution.
std::string DirectLastMessage(const std::string& connection_string,
                              const std::string& sql, int fetch_buffer) {
  DirectSession connection(connection_string);
  if (!connection.open()) return "";
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc(), &stmt);
  SQLRETURN rc = SQLExecDirect(
      stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
      SQL_NTS);
  if (fetch_buffer > 0 && SQL_SUCCEEDED(rc)) {
    std::vector<char> value(static_cast<size_t>(fetch_buffer));
    SQLLEN indicator = 0;
    SQLFetch(stmt);
    SQLGetData(stmt, 1, SQL_C_CHAR, value.data(), fetch_buffer, &indicator);
  }
  // The records belong to the statement handle and must be read before it is freed.
  const std::vector<std::string> records = DirectRecords(SQL_HANDLE_STMT, stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  // A record is a five-character SQLSTATE, a blank and the text: "45000 zr signalled" yields "zr
  // signalled".
  return records.empty() ? "" : records.back().substr(6);
}

// Select({"x", "y"}) gives SELECT 'x' AS c1, 'y' AS c2. Values are not escaped, so they must hold
// no single quote.
std::string Select(const std::vector<std::string>& values) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < values.size(); ++i)
    sql += (i ? ", '" : "'") + values[i] + "' AS c" + std::to_string(i + 1);
  return sql;
}

namespace {

// n copies of text.
std::string Times(const std::string& text, int n) {
  std::string repeated;
  for (int i = 0; i < n; ++i) repeated += text;
  return repeated;
}

}  // namespace

// A column fits if the bytes already in the row, the delimiter and the value come to at most 4095:
// 2000 + 1 + 2094 fits, 2000 + 1 + 2095 does not.
void ExpectFitRuleAtItsEdges(const std::string& hoststring) {
  const std::string x4094(4094, 'x');
  const std::string a2000(2000, 'a');
  // 4094 bytes in characters of two and three bytes.
  const std::string euro4094 = Times("\u20ac", 1364) + "ab";
  const std::string e2000 = Times("\u00e9", 1000);
  const std::string euro2094 = Times("\u20ac", 698);
  // The expected lengths below count bytes, so the encoded sizes are checked first: 1364 * 3 + 2 =
  // 4094, 1000 * 2 = 2000 and 698 * 3 = 2094.
  ASSERT_EQ(euro4094.size(), 4094u);
  ASSERT_EQ(e2000.size(), 2000u);
  ASSERT_EQ(euro2094.size(), 2094u);
  struct Case {
    const char* delimiter;
    std::string sql;
    int status;
    int row_length;
    std::string row;
  } cases[] = {
      // 0 + 1 + 4094 = 4095 fits; 0 + 3 + 4094 = 4097 does not, though no
      // delimiter stands before the first column.
      {"~", Select({x4094}), ZR_OK, 4094, x4094},
      {"~", Select({euro4094}), ZR_OK, 4094, euro4094},
      {"abc", Select({x4094}), ZR_BUFFER_TOO_SMALL, 0, ""},
      {"abc", Select({euro4094}), ZR_BUFFER_TOO_SMALL, 0, ""},
      {"abc", Select({std::string(4092, 'x')}), ZR_OK, 4092,
       std::string(4092, 'x')},
      {"abc", Select({std::string(4093, 'x')}), ZR_BUFFER_TOO_SMALL, 0, ""},
      // Two columns of 4094 bytes together: a row of 4095 bytes.
      {"~", Select({a2000, std::string(2094, 'b')}), ZR_OK, 4095,
       a2000 + "~" + std::string(2094, 'b')},
      {"~", Select({e2000, euro2094}), ZR_OK, 4095, e2000 + "~" + euro2094},
      // One byte more in either, a row of 4096: the second column fails, the
      // first stays in the buffer.
      {"~", Select({a2000, std::string(2095, 'b')}), ZR_BUFFER_TOO_SMALL, 2000,
       a2000},
      {"~", Select({std::string(2001, 'a'), std::string(2094, 'b')}),
       ZR_BUFFER_TOO_SMALL, 2001, std::string(2001, 'a')},
      {"~", Select({e2000, euro2094 + "b"}), ZR_BUFFER_TOO_SMALL, 2000, e2000},
      {"~", Select({e2000 + "a", euro2094}), ZR_BUFFER_TOO_SMALL, 2001,
       e2000 + "a"},
  };
  Connected token(hoststring);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.delimiter) + " " + c.sql.substr(0, 40) + " " +
                 std::to_string(c.sql.size()));
    // All cases share one token, so each sets its own delimiter before sending.
    ASSERT_TRUE(zr_delimiter(token.token, c.delimiter));
    ASSERT_TRUE(zr_send(token.token, c.sql.c_str())) << zr_qerr();
    // This reads the column names; the row under test comes from the fetch after it.
    ASSERT_EQ(CallResult(token.token).row_status, ZR_ROW);
    RowCall fetch = CallFetch(token.token);
    EXPECT_EQ(fetch.status, c.status) << fetch.qerr;
    EXPECT_EQ(fetch.row_length, c.row_length);
    EXPECT_EQ(fetch.row, c.row);
    if (c.status == ZR_OK) {
      EXPECT_EQ(fetch.returned, 1);
      EXPECT_EQ(fetch.row_status, ZR_ROW);
    } else {
      EXPECT_EQ(fetch.returned, 0);
      EXPECT_EQ(fetch.row_status, ZR_ROW_FAILED);
      EXPECT_EQ(fetch.detail, ZR_DETAIL_COLUMN);
      EXPECT_EQ(fetch.qerr, "Unknown error number : -9\n");
    }
    // The cursor stays usable: the one row was read, the next is none.
    EXPECT_EQ(CallFetch(token.token).row_status, ZR_NO_ROW);
  }
}

// A 4095-byte buffer holds 4094 bytes of text and the terminator, so the shortest value here, 4095
// bytes, is already cut.
void ExpectDriversTruncation(const std::string& hoststring) {
  Connected token(hoststring);
  const std::string values[] = {
      std::string(4095, 'x'),      std::string(4096, 'x'),
      std::string(5000, 'x'),      Times("\u20ac", 1365),  // 4095 bytes
      Times("\u20ac", 1365) + "a",                         // 4096 bytes
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value.size());
    // The first column fails, so "after" must not reach the row and its length stays 0.
    const std::string sql = Select({value, "after"});
    ASSERT_TRUE(zr_send(token.token, sql.c_str())) << zr_qerr();
    RowCall fetch = CallFetch(token.token);
    EXPECT_EQ(fetch.returned, 0);
    EXPECT_EQ(fetch.row_status, ZR_ROW_FAILED);
    EXPECT_EQ(fetch.status, ZR_ODBC_ERROR);
    EXPECT_EQ(fetch.detail, ZR_DETAIL_COLUMN);
    EXPECT_EQ(fetch.row_length, 0);
    EXPECT_EQ(fetch.qerr, DirectLastMessage(hoststring, sql, 4095));
    // DirectLastMessage returns an empty string when it finds no record, so two empty messages
    // must not pass as equal.
    EXPECT_NE(fetch.qerr, "");
  }
}
