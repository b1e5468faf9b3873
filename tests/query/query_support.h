// query_support.h - what the statement, row and catalogue tests share: a
// connected token, one zr_result or zr_fetch call as a record, every row of
// a statement, and the rows that unixODBC's isql prints for the same query.
#ifndef ZORVEL_TESTS_QUERY_SUPPORT_H
#define ZORVEL_TESTS_QUERY_SUPPORT_H

#include <string>
#include <vector>

// A token connected with hoststring (a gtest failure when it is not);
// closed again when the record goes.
struct Connected {
  explicit Connected(const std::string& hoststring);
  ~Connected();
  int token = 0;
  int connected = 0;
};

// One call of zr_result or zr_fetch and what it left behind.  The out
// arguments start as canaries: kUnwritten for the integers, kFill bytes in
// the buffers, so that a test sees exactly which ones the call wrote.
const int kUnwritten = -99;
const char kFill = '#';
struct RowCall {
  int returned;
  int row_status;
  int row_length;         // kUnwritten when not written
  std::string row;        // the first row_length bytes of the buffer
  char byte_after;        // the buffer byte just after the row
  bool buffer_untouched;  // every byte of the row buffer still kFill
  std::string delimiter;  // the 3 bytes of delimiter_copy
  int delimiter_length;   // kUnwritten when not written
  int status;
  int detail;
  std::string qerr;
};

RowCall CallResult(int token);
RowCall CallFetch(int token);

// zr_send, then zr_result and zr_fetch until row status 0: the header row
// (or row count) and every data row.  Any failure on the way is a gtest
// failure naming the statement.
std::vector<std::string> AllRows(int token, const std::string& sql);

// The lines that `isql -b -d~ -c` prints for sql, run as a process with the
// arguments given (a DSN with user and password, or -k and a connection
// string) in the test's ODBC environment.
std::vector<std::string> IsqlRows(const std::vector<std::string>& arguments,
                                  const std::string& sql);

// The two ODBC versions a token can ask for: the keyword that asks for one
// in a hoststring, and isql's option for the same (isql without -3 leaves
// the driver manager's ODBC 2 default, as does a hoststring without a
// version keyword).
struct OdbcVersion {
  const char* name;         // "ODBC 2", "ODBC 3"
  const char* keyword;      // appended to a hoststring
  const char* isql_option;  // nullptr for isql's default
};
const OdbcVersion kOdbcVersions[] = {
    {"ODBC 2", "", nullptr},
    {"ODBC 3", ";ODBC_VERSION=ODBC3", "-3"},
};

// isql's arguments for IsqlRows: the version's option, -e, then the rest
// (a DSN with user and password, or -k and a connection string).
std::vector<std::string> IsqlArguments(const OdbcVersion& version,
                                       const std::vector<std::string>& rest);

// The message of the last diagnostic record that plain ODBC gets for sql
// on a connection of its own (ODBC 3), cut as the library cuts it (119
// characters): after SQLExecDirect, or with fetch_buffer above 0 after
// SQLFetch and SQLGetData of column 1 into that many bytes.
std::string DirectLastMessage(const std::string& connection_string,
                              const std::string& sql, int fetch_buffer = 0);

// SELECT of text literals, each under a short column name (c1, c2, ...).
std::string Select(const std::vector<std::string>& values);

// The fit rule of the row buffer on a connection made with hoststring (a
// connection string, which also serves the plain ODBC comparisons): rows of
// 4094 and 4095 bytes fit, a row that would need 4096 fails with
// ZR_BUFFER_TOO_SMALL and keeps the columns before, in ASCII and in
// multi-byte UTF-8, the delimiter counted before the first column too.
void ExpectFitRuleAtItsEdges(const std::string& hoststring);

// A value of 4095 bytes or more never reaches the fit rule: the driver
// truncates it into the column buffer, and the row fails with ZR_ODBC_ERROR,
// detail 15 and the driver's own message; in ASCII and multi-byte UTF-8.
void ExpectDriversTruncation(const std::string& hoststring);

#endif  // ZORVEL_TESTS_QUERY_SUPPORT_H
