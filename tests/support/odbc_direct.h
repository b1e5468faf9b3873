// odbc_direct.h - the tests' own way to the databases: paths, connection
// strings, and set-up statements run straight through the driver manager.
#ifndef ZORVEL_TESTS_ODBC_DIRECT_H
#define ZORVEL_TESTS_ODBC_DIRECT_H

#include <string>
#include <vector>

// A fresh SQLite database file for the running test (any earlier file of the
// same name is removed): <work dir>/<test suite>.<test name>[.tag].db
std::string FreshSqliteDb(const char* tag = nullptr);

// "DRIVER=SQLite3;Database=<path>"
std::string SqliteConnection(const std::string& path);

// A DSN-less connection string for the private PostgreSQL server, with the
// test role's user and password.
std::string PgConnection();

// A DSN-less connection string for the private MariaDB server (its Unix
// socket), with the test account's user and password.
std::string MariaConnection();

// The diagnostic records of an ODBC handle (its type and the handle) as
// "SQLSTATE message", each message read into the library's 120 bytes, so cut
// to 119 characters as the library cuts it.
std::vector<std::string> DirectRecords(short handle_type, void* handle);

// One SQLDriverConnect through plain ODBC (ODBC 3) with the completion
// mode given, and what it left: the answer, the completed connection string
// (256 bytes offered, as the library offers), and the connection's
// diagnostic records (DirectRecords).  The connection is closed again.
struct DirectConnectResult {
  int rc;
  std::string completed;
  std::vector<std::string> records;
};
DirectConnectResult DirectConnect(const std::string& connection_string,
                                  int completion);

// A plain ODBC connection (ODBC 3) held while the object lives; a gtest
// failure when it cannot be made.
class DirectSession {
 public:
  explicit DirectSession(const std::string& connection_string);
  ~DirectSession();
  DirectSession(const DirectSession&) = delete;
  DirectSession& operator=(const DirectSession&) = delete;
  bool open() const { return open_; }
  void* dbc() const { return dbc_; }  // the connection handle

 private:
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  bool open_ = false;
};

// Runs each statement on a connection of its own; false (and a gtest
// failure naming the statement) when one fails.
bool DirectExec(const std::string& connection_string,
                const std::vector<std::string>& statements);

// Rows of one query as "~"-joined text, through plain ODBC (NULL as empty).
std::vector<std::string> DirectQuery(const std::string& connection_string,
                                     const std::string& query);

#endif  // ZORVEL_TESTS_ODBC_DIRECT_H
