// catalog_test.cc - the catalogue token against the test-local odbc.ini and
// odbcinst.ini: which list a command chooses, the header, every entry, the
// cut at 4096 bytes and where the listing restarts.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "internals.h"
#include "odbc_files.h"
#include "own_process.h"
#include "query_support.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

// What "LIST DSN" and "LIST Drivers" must give: what the driver manager
// lists from the files the environment names.
std::vector<std::string> ExpectedDataSources(const std::string& delimiter) {
  return ListedDataSources(delimiter);
}

std::vector<std::string> ExpectedDrivers(const std::string& delimiter) {
  return ListedDrivers(delimiter);
}

// zr_send, zr_result and zr_fetch until row status 0 on a catalogue token;
// the header first.
std::vector<std::string> List(int token, const char* command) {
  std::vector<std::string> rows;
  EXPECT_TRUE(zr_send(token, command));
  RowCall header = CallResult(token);
  EXPECT_EQ(header.row_status, ZR_ROW);
  // The one row text with a NUL after it.
  EXPECT_EQ(header.byte_after, '\0');
  rows.push_back(header.row);
  for (RowCall entry = CallFetch(token); entry.row_status != ZR_NO_ROW;
       entry = CallFetch(token)) {
    EXPECT_EQ(entry.row_status, ZR_ROW);
    EXPECT_EQ(entry.returned, 1);
    EXPECT_EQ(entry.byte_after, kFill);
    if (entry.row_status != ZR_ROW || rows.size() > 300) break;
    rows.push_back(entry.row);
  }
  return rows;
}

std::vector<std::string> WithHeader(const std::string& header,
                                    std::vector<std::string> entries) {
  entries.insert(entries.begin(), header);
  return entries;
}

TEST(Catalogue, DataSourcesAreThoseOfTheIniFiles) {
  Connected admin("AdminSpecial");
  ASSERT_EQ(zr_test::Slot(admin.token).state, TOKEN_SPECIAL);
  std::vector<std::string> expected = ExpectedDataSources("~");
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(List(admin.token, "LIST DSN"),
            WithHeader("DSN Name~Description", expected));
  EXPECT_EQ(CallResult(admin.token).row_length, 20);
}

// unixODBC lists the user's data sources first, in file order; iODBC sorts
// the user's and the system's together by name.
TEST(Catalogue, UserDataSourcesInTheDriverManagersOrder) {
  if (RanInOwnProcess()) return;
  const std::string user_ini =
      TestWorkDir() + "/Catalogue.UserDataSources.odbc.ini";
  std::ofstream(user_ini) << "[ODBC Data Sources]\nzz_user=SQLite3\n"
                             "aa_user=PostgreSQL\n\n"
                             "[zz_user]\nDescription=listed first\n"
                             "Driver=SQLite3\n\n[aa_user]\nDriver=PostgreSQL\n";
  setenv("ODBCINI", user_ini.c_str(), 1);
  Connected admin("AdminSpecial");
  std::vector<std::string> rows = List(admin.token, "LIST DSN");
  EXPECT_EQ(rows, WithHeader("DSN Name~Description", ExpectedDataSources("~")));
  ASSERT_GE(rows.size(), 3u);
#ifdef ZR_IODBC
  EXPECT_EQ(rows[1], "aa_user~PostgreSQL");
  EXPECT_EQ(rows.back(), "zz_user~SQLite3");
#else
  EXPECT_EQ(rows[1], "zz_user~SQLite3");
  EXPECT_EQ(rows[2], "aa_user~PostgreSQL");
#endif
}

TEST(Catalogue, DriversAreThoseOfTheIniFile) {
  Connected admin("AdminSpecial");
  std::vector<std::string> expected = ExpectedDrivers("~");
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(List(admin.token, "LIST Drivers"),
            WithHeader("Driver Name~Description", expected));
  EXPECT_EQ(CallResult(admin.token).row_length, 23);
}

TEST(Catalogue, DelimiterJoinsTheTextsAndStandsForEveryNul) {
  Connected admin("AdminSpecial");
  for (const char* delimiter : {"", "|", "<=>"}) {
    SCOPED_TRACE(std::string("delimiter ") + delimiter);
    ASSERT_TRUE(zr_delimiter(admin.token, delimiter));
    EXPECT_EQ(List(admin.token, "LIST DSN"),
              WithHeader(std::string("DSN Name") + delimiter + "Description",
                         ExpectedDataSources(delimiter)));
    EXPECT_EQ(List(admin.token, "LIST Drivers"),
              WithHeader(std::string("Driver Name") + delimiter + "Description",
                         ExpectedDrivers(delimiter)));
  }
}

TEST(Catalogue, CommandChoosesTheList) {
  struct Case {
    const char* command;
    const char* header;
  } cases[] = {
      {"LIST DSN", "DSN Name~Description"},
      {"LIST Drivers", "Driver Name~Description"},
      {"show me the DSN list", "DSN Name~Description"},
      // " DSN" is looked for first.
      {"LIST Drivers DSN", "DSN Name~Description"},
      {"LIST Driver", "Driver Name~Description"},
      // Case-sensitive, and the blank belongs to the word.
      {"DSN", "Name~Description"},
      {"list dsn", "Name~Description"},
      {"LIST drivers", "Name~Description"},
      {"LIST_DSN", "Name~Description"},
      {"", "Name~Description"},
  };
  Connected admin("AdminSpecial");
  const size_t data_sources = ExpectedDataSources("~").size();
  const size_t drivers = ExpectedDrivers("~").size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(zr_send(admin.token, c.command));
    EXPECT_EQ(zr_qern(), ZR_OK);
    RowCall header = CallResult(admin.token);
    EXPECT_EQ(header.row, c.header);
    EXPECT_EQ(header.row_length, static_cast<int>(strlen(c.header)));
    EXPECT_EQ(header.delimiter_length, 1);
    std::vector<std::string> rows = List(admin.token, c.command);
    const std::string label = c.header;
    EXPECT_EQ(rows.size() - 1, label == "DSN Name~Description" ? data_sources
                               : label == "Name~Description"   ? 0
                                                               : drivers);
  }
}

TEST(Catalogue, ListNamingNothingHasNoEntriesAndNoDriverCall) {
  Connected admin("AdminSpecial");
  ASSERT_TRUE(zr_send(admin.token, "LIST nothing"));
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  Capture capture;
  capture.Start();
  RowCall header = CallResult(admin.token);
  RowCall fetch = CallFetch(admin.token);
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(header.row, "Name~Description");
  EXPECT_EQ(header.row_length, 16);
  EXPECT_EQ(fetch.returned, 1);
  EXPECT_EQ(fetch.row_status, ZR_NO_ROW);
  EXPECT_EQ(fetch.row_length, kUnwritten);
  EXPECT_TRUE(fetch.buffer_untouched);
  EXPECT_EQ(fetch.delimiter, "~##");
  EXPECT_EQ(capture.ErrLines(),
            (std::vector<std::string>{
                "Entering zr_result", "   Results[1]: Name~Description",
                "Leaving  zr_result (OK)", "Entering zr_fetch",
                "Leaving  zr_fetch (OK - no data)"}));
}

TEST(Catalogue, EndOfTheListLeavesTheRowAndTracesNothingOfIt) {
  Connected admin("AdminSpecial");
  const size_t entries = ExpectedDataSources("~").size();
  ASSERT_TRUE(zr_send(admin.token, "LIST DSN"));
  for (size_t i = 0; i < entries; ++i)
    ASSERT_EQ(CallFetch(admin.token).row_status, ZR_ROW);
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  Capture capture;
  capture.Start();
  RowCall end = CallFetch(admin.token);
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(end.returned, 1);
  EXPECT_EQ(end.row_status, ZR_NO_ROW);
  EXPECT_EQ(end.status, ZR_OK);
  EXPECT_EQ(end.row_length, kUnwritten);
  EXPECT_TRUE(end.buffer_untouched);
  EXPECT_EQ(
      capture.ErrLines(),
      (std::vector<std::string>{"Entering zr_fetch", "   Entering zr_get_info",
                                "      Get NEXT record",
                                "   Leaving  zr_get_info (OK - no data)",
                                "   Fetch[1]: ", "Leaving  zr_fetch (OK)"}));
}

TEST(Catalogue, ResultOrSendRestartsTheList) {
  Connected admin("AdminSpecial");
  const std::vector<std::string> expected = ExpectedDataSources("~");
  ASSERT_GE(expected.size(), 3u);
  // zr_fetch right after zr_send starts with the first entry.
  ASSERT_TRUE(zr_send(admin.token, "LIST DSN"));
  EXPECT_EQ(CallFetch(admin.token).row, expected[0]);
  EXPECT_EQ(CallFetch(admin.token).row, expected[1]);
  EXPECT_EQ(CallResult(admin.token).row, "DSN Name~Description");
  EXPECT_EQ(CallFetch(admin.token).row, expected[0]);
  EXPECT_EQ(CallFetch(admin.token).row, expected[1]);
  ASSERT_TRUE(zr_send(admin.token, "LIST DSN"));
  EXPECT_EQ(CallFetch(admin.token).row, expected[0]);
  // Another list in the middle of this one starts at its own beginning.
  ASSERT_TRUE(zr_send(admin.token, "LIST Drivers"));
  EXPECT_EQ(CallFetch(admin.token).row, ExpectedDrivers("~")[0]);
}

// Fills the stack below the caller with a byte the driver manager never
// writes, so that a catalogue buffer left unwritten would show it.
__attribute__((noinline)) void SoilStack() {
  volatile char soil[64 * 1024];
  for (size_t i = 0; i < sizeof soil; ++i) soil[i] = 'Q';
}

// The attribute list of the first driver as the driver manager answers it
// into a zeroed buffer of 4096 bytes, taken with its reported length
// (at most 4095), every NUL as "~".
std::string DirectFirstDriver() {
  SQLHENV env = SQL_NULL_HENV;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0);
  SQLCHAR name[4096] = {0};
  SQLCHAR attributes[4096] = {0};
  SQLSMALLINT name_length = 0, attributes_length = 0;
  SQLRETURN rc = SQLDrivers(env, SQL_FETCH_FIRST, name, 4096, &name_length,
                            attributes, 4096, &attributes_length);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  EXPECT_TRUE(SQL_SUCCEEDED(rc));
  std::string entry(reinterpret_cast<char*>(name), name_length);
  entry += "~";
  int held = attributes_length < 4095 ? attributes_length : 4095;
  for (int i = 0; i < held; ++i)
    entry += attributes[i] ? static_cast<char>(attributes[i]) : '~';
  return entry;
}

// A driver configuration of the test's own, in place of the build's.
void UseDrivers(const std::string& tag, const std::string& odbcinst) {
  std::string dir = TestWorkDir() + "/" + tag;
  mkdir(dir.c_str(), 0755);
  UseOwnDrivers(dir, odbcinst);
}

TEST(Catalogue, EntryIsCutAt4096Bytes) {
  if (RanInOwnProcess()) return;
  // Four pairs of 996 bytes and one of 83, each with its NUL: 4067 bytes,
  // all of which the driver manager returns; with the name in front the
  // entry would be longer than the row buffer.  (The driver manager reads
  // ini lines of up to 1000 characters.)
  std::string odbcinst = "[A driver with a long name of its own]\n";
  for (char c : {'a', 'b', 'c', 'd'})
    odbcinst += std::string("Key") + c + "=" + std::string(990, c) + "\n";
  odbcinst += "K=" + std::string(80, 'e') + "\n";
  UseDrivers("Catalogue.Cut", odbcinst);
  const std::string full = ExpectedDrivers("~")[0];
  ASSERT_GT(full.size(), 4096u);
  ASSERT_EQ(DirectFirstDriver(), full);

  Connected admin("AdminSpecial");
  ASSERT_TRUE(zr_send(admin.token, "LIST Drivers"));
  RowCall entry = CallFetch(admin.token);
  EXPECT_EQ(entry.returned, 1);
  EXPECT_EQ(entry.row_status, ZR_ROW);
  EXPECT_EQ(entry.status, ZR_OK);
  EXPECT_EQ(entry.row_length, 4096);
  EXPECT_EQ(entry.row, full.substr(0, 4096));
}

TEST(Catalogue, AttributeListLongerThanItsBufferHoldsNoStrayBytes) {
  if (RanInOwnProcess()) return;
  // Six pairs of 996 bytes: the driver manager writes the pairs that fit
  // but reports the length of all six.
  std::string odbcinst = "[Long]\n";
  for (char c : {'a', 'b', 'c', 'd', 'e', 'f'})
    odbcinst += std::string("Key") + c + "=" + std::string(990, c) + "\n";
  UseDrivers("Catalogue.Overlong", odbcinst);
  const std::string answer = DirectFirstDriver();
  ASSERT_EQ(answer.size(), 4100u);

  Connected admin("AdminSpecial");
  ASSERT_TRUE(zr_send(admin.token, "LIST Drivers"));
  SoilStack();
  RowCall entry = CallFetch(admin.token);
  EXPECT_EQ(entry.row_status, ZR_ROW);
  EXPECT_EQ(entry.row_length, 4096);
  EXPECT_EQ(entry.row, answer.substr(0, 4096));
  EXPECT_EQ(entry.row.find('Q'), std::string::npos);
}

}  // namespace

TEST(Catalogue, SendChoosesWithoutTheDriverManager) {
  Connected admin("AdminSpecial");
  zr_test::Slot(admin.token).column_count = 5;
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  Capture capture;
  capture.Start();
  int sent = zr_send(admin.token, "LIST Drivers");
  capture.Stop();
  zr_traceoff();
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(
      capture.ErrLines(),
      (std::vector<std::string>{"Entering zr_send", "Leaving  zr_send (OK)"}));
  EXPECT_EQ(zr_test::Slot(admin.token).catalog_kind, CATALOG_DRIVERS);
  EXPECT_EQ(zr_test::Slot(admin.token).fetch_direction, SQL_FETCH_FIRST);
  EXPECT_EQ(zr_test::Slot(admin.token).column_count, 5);
  zr_test::Slot(admin.token).column_count = 0;
}

// The driver manager refuses both lists on an environment without an ODBC
// version ("function sequence error"): the token is given one for the test.
TEST(Catalogue, ListingFailureIsReportedWithTheDriverManagersWords) {
  Connected admin("AdminSpecial");
  SQLHENV bare = SQL_NULL_HENV;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &bare),
            SQL_SUCCESS);
  SQLHENV own = zr_test::Slot(admin.token).henv;
  zr_test::Slot(admin.token).henv = bare;
  struct Case {
    const char* command;
    int step_detail;
  } cases[] = {{"LIST DSN", ZR_DETAIL_DATA_SOURCES},
               {"LIST Drivers", ZR_DETAIL_DRIVERS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(zr_send(admin.token, c.command));
    zr_traceon(TRACE_CALLS);
    Capture capture;
    capture.Start();
    RowCall fetch = CallFetch(admin.token);
    capture.Stop();
    zr_traceoff();
    EXPECT_EQ(fetch.returned, 0);
    EXPECT_EQ(fetch.row_status, ZR_ROW_FAILED);
    EXPECT_EQ(fetch.status, ZR_ODBC_ERROR);
    EXPECT_EQ(fetch.detail, ZR_DETAIL_FETCH);
    EXPECT_EQ(fetch.qerr, ManagerMessage("Function sequence error"));
    EXPECT_EQ(fetch.row_length, kUnwritten);
    EXPECT_TRUE(fetch.buffer_untouched);
    EXPECT_EQ(capture.ErrLines(),
              (std::vector<std::string>{
                  "Entering zr_fetch", "   Entering zr_get_info",
                  "   Leaving  zr_get_info (ERR=SQLDrivers or SQLDataSources)",
                  "Leaving  zr_fetch (ERR_ODBCLB)"}));
    // The next step asks for the next entry.
    EXPECT_EQ(zr_test::Slot(admin.token).fetch_direction, SQL_FETCH_NEXT);
    // The step itself names the list that failed.
    char row[ROW_BUFFER_SIZE];
    int row_status = kUnwritten, row_length = kUnwritten;
    EXPECT_EQ(zr_get_info(admin.token, row, &row_status, &row_length), 0);
    EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
    EXPECT_EQ(zr_test::State().status_detail, c.step_detail);
  }
  zr_test::Slot(admin.token).henv = own;
  SQLFreeHandle(SQL_HANDLE_ENV, bare);
}
