// settings_test.cc - the token settings: zr_delimiter and its effect on row
// text and catalogue rows, zr_tog_comp, zr_tog_trace against the driver
// manager's own trace file, and zr_server_vsn on SQLite and the scripted
// driver.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "control_helpers.h"
#include "internals.h"

namespace {

// The explicit length of 4 keeps the NUL bytes. Built from the pointer alone, the string would end
// at the first NUL, so bytes left behind it would go unnoticed.
std::string Stored(int token) {
  return std::string(zr_test::Slot(token).delimiter, 4);
}

// ---- zr_delimiter ---------------------------------------------------------

TEST(Delimiter, StoresUpToThreeCharactersNulFilled) {
  // One token serves all the cases, so a short text follows a longer one. After "||||" has left
  // "|||", storing "|" must clear the second and third bytes as well.
  int token = NewToken();
  struct Case {
    const char* text;
    // The length argument in the table is needed because a string built from a bare literal would
    // end at its first NUL and hold fewer than four bytes.
    std::string stored;  // all four bytes
    int length;
  } cases[] = {
      {"||||", std::string("|||\0", 4), 3},
      {"|", std::string("|\0\0\0", 4), 1},
      {"", std::string(4, '\0'), 0},
      {"ab", std::string("ab\0\0", 4), 2},
      {"xyz", std::string("xyz\0", 4), 3},
      {"\t", std::string("\t\0\0\0", 4), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    zr_tog_comp(0);  // a status of its own, for the call to replace
    EXPECT_EQ(zr_delimiter(token, c.text), 1);
    EXPECT_EQ(zr_qern(), ZR_OK);
    // Four characters do not fit: "||||" leaves three bars and a closing NUL, with length 3. An
    // empty text is accepted too and gives four NULs with length 0.
    EXPECT_EQ(Stored(token), c.stored);
    EXPECT_EQ(zr_test::Slot(token).delimiter_length, c.length);
  }
}

// The heading row is joined the same way as the data rows. Pear and plum have an empty last
// column, which still gets its delimiter in front, so those rows end in it.
TEST(Delimiter, JoinsTheValuesOfEveryLaterRow) {
  struct Case {
    const char* text;
    Lines rows;
  } cases[] = {
      {"||||",
       {"id|||name|||price|||note", "1|||apple|||1.5|||red",
        "2|||pear|||2.25|||", "3|||plum|||0.75|||"}},
      {"|",
       {"id|name|price|note", "1|apple|1.5|red", "2|pear|2.25|",
        "3|plum|0.75|"}},
      {"", {"idnamepricenote", "1apple1.5red", "2pear2.25", "3plum0.75"}},
      {", ",
       {"id, name, price, note", "1, apple, 1.5, red", "2, pear, 2.25, ",
        "3, plum, 0.75, "}},
  };
  // The connection is made once and kept for all the cases, so each change has to work on a token
  // already connected and already used for a query.
  int token = Connected("DSN=zrlite");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(zr_delimiter(token, c.text), 1);
    EXPECT_EQ(
        Query(token, "SELECT id, name, price, note FROM items ORDER BY id"),
        c.rows);
  }
  zr_close(token);
}

TEST(Delimiter, ChangeBetweenFetchesAppliesFromTheNextRow) {
  int token = Connected("DSN=zrlite");
  ASSERT_EQ(zr_send(token, "SELECT id, name FROM items ORDER BY id"), 1);
  char row[ROW_BUFFER_SIZE];
  // The array has no room for a terminator beyond the three bytes, so it is compared through a
  // length below. The question marks and the length of -1 are values the calls have to overwrite.
  char copy[3] = {'?', '?', '?'};
  int status = 0, length = 0, copy_length = -1;
  ASSERT_EQ(zr_result(token, row, &status, &length, copy, &copy_length), 1);
  // No delimiter has been set on this token yet, so the heading shows the one it starts with, a
  // tilde.
  EXPECT_EQ(std::string(row, length), "id~name");
  ASSERT_EQ(zr_delimiter(token, "::"), 1);
  ASSERT_EQ(zr_fetch(token, row, &status, &length, copy, &copy_length), 1);
  // The query is not sent again. Only the delimiter changed after the heading was returned, and
  // the next fetch already joins with the new one.
  EXPECT_EQ(std::string(row, length), "1::apple");
  EXPECT_EQ(copy_length, 2);
  // Just the first two bytes count for "::". The third is outside the reported length, so nothing
  // is expected of it.
  EXPECT_EQ(std::string(copy, 2), "::");
  ASSERT_EQ(zr_delimiter(token, ""), 1);
  ASSERT_EQ(zr_fetch(token, row, &status, &length, copy, &copy_length), 1);
  // With an empty delimiter the values 2 and pear touch, and the reported delimiter length drops
  // to 0 rather than keeping the earlier 2.
  EXPECT_EQ(std::string(row, length), "2pear");
  EXPECT_EQ(copy_length, 0);
  zr_close(token);
}

TEST(Delimiter, ChangesTheCatalogueRows) {
  int token = Connected("AdminSpecial");
  // The delimiter cases below depend on the catalogue state, in which "list DSN" and "list Driver"
  // are answered as rows instead of being run as SQL.
  ASSERT_EQ(zr_test::Slot(token).state, TOKEN_SPECIAL);
  ASSERT_EQ(zr_delimiter(token, "<=>"), 1);
  Lines sources = Query(token, "list DSN");
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources[0], "DSN Name<=>Description");
  // The rows are searched for instead of being checked by position, because the machine may have
  // other data sources configured. Only the heading has a fixed place.
  for (const char* row : {"zrlite<=>SQLite3", "zrscript<=>ZorvelScript"})
    EXPECT_NE(std::find(sources.begin(), sources.end(), row), sources.end())
        << row;

  // The attribute list of a driver: every NUL (the last one included)
  // becomes the delimiter.
  ASSERT_EQ(zr_delimiter(token, ""), 1);
  Lines drivers = Query(token, "list Driver");
  ASSERT_FALSE(drivers.empty());
  EXPECT_EQ(drivers[0], "Driver NameDescription");
  // With an empty delimiter the name, the description and each attribute run together: "SQLite3"
  // is followed at once by "Description=", and "Driver=" follows the word "Driver" of the
  // description.
  const std::string sqlite = std::string(
                                 "SQLite3Description=SQLite3 ODBC "
                                 "DriverDriver=") +
                             ZR_SQLITE_DRIVER + "Setup=" + ZR_SQLITE_DRIVER +
                             "Threading=2";
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), sqlite), drivers.end())
      << sqlite;
  zr_close(token);
}

// The TRACE_DATA echo comes before the token preamble: a refused call
// writes it too, with the token number as passed.
TEST(Delimiter, EchoesTokenAndFirstCharacterBeforeThePreamble) {
  int token = NewToken();
  // This gives the active token a known delimiter, which the three refused calls at the head of
  // the table must leave in place before "abcd" replaces it.
  ASSERT_EQ(zr_delimiter(token, "@@"), 1);
  const std::string active = std::to_string(token);
  // The test opens a single token, so the next number is in range but free. It reaches a different
  // refusal from 0 and 300.
  const std::string free_token = std::to_string(token + 1);
  struct Case {
    int token;
    const char* text;
    int result;
    Lines err;
  } cases[] = {
      {0,
       "#x",
       0,
       {"Entering zr_delimiter", "   Delimiter[0]: #",
        "Leaving  zr_delimiter (ERR=invalid token number)"}},
      {300,
       "|",
       0,
       {"Entering zr_delimiter", "   Delimiter[300]: |",
        "Leaving  zr_delimiter (ERR=invalid token number)"}},
      {token + 1,
       "!",
       0,
       {"Entering zr_delimiter", "   Delimiter[" + free_token + "]: !",
        "Leaving  zr_delimiter (ERR=token not active)"}},
      {token,
       "abcd",
       1,
       {"Entering zr_delimiter", "   Delimiter[" + active + "]: a",
        "Leaving  zr_delimiter (OK)"}},
      // The first character of an empty text is its NUL, echoed as it is.
      {token,
       "",
       1,
       {"Entering zr_delimiter",
        "   Delimiter[" + active + "]: " + std::string(1, '\0'),
        "Leaving  zr_delimiter (OK)"}},
  };
  // Both switches are needed: TRACE_CALLS gives the entering and leaving lines, TRACE_DATA the
  // delimiter line between them.
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // The delimiter watched is that of the active token, not of c.token, which may be a number
    // with no slot behind it, such as 300.
    const std::string before = Stored(token);
    int result = -1;
    Output o = Traced([&] { result = zr_delimiter(c.token, c.text); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(zr_qern(), c.result ? ZR_OK : ZR_BAD_TOKEN);
    EXPECT_EQ(o.err, c.err);
    if (c.result == 0) {
      EXPECT_EQ(Stored(token), before);
    }
  }
  EXPECT_EQ(zr_test::Slot(256).delimiter_length, 0);  // never written
}

TEST(Delimiter, NullTextIsRefusedAndChangesNothing) {
  int token = NewToken();
  // A delimiter is stored first so that the checks at the end can tell an untouched slot from one
  // that was cleared: "%%" with length 2 must survive.
  ASSERT_EQ(zr_delimiter(token, "%%"), 1);
  zr_traceon(TRACE_CALLS);
  int result = -1;
  Output o = Traced([&] { result = zr_delimiter(token, nullptr); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(zr_qern(), ZR_BAD_PARAMETER);
  EXPECT_EQ(o.err, (Lines{"Entering zr_delimiter",
                          "Leaving  zr_delimiter (ERR=null delimiter)"}));
  EXPECT_EQ(Stored(token), std::string("%%\0\0", 4));
  EXPECT_EQ(zr_test::Slot(token).delimiter_length, 2);
}

// ---- The token preamble of the four settings ------------------------------

struct Refusal {
  int token;
  // The text expected after "ERR=" in the leaving line.
  const char* why;
};

// Calls one of the four settings; its answer as 1/0 (zr_server_vsn: 1 when
// it returned the library's buffer).
struct Setting {
  // The name also builds the expected trace lines, so it must be spelled exactly as the function
  // writes it.
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  int (*call)(int token);
};

const Setting kSettings[] = {
    {"zr_delimiter", [](int t) { return zr_delimiter(t, "|"); }},
    {"zr_tog_comp", [](int t) { return zr_tog_comp(t); }},
    {"zr_tog_trace", [](int t) { return zr_tog_trace(t); }},
    {"zr_server_vsn",
     [](int t) {
       const char* text = zr_server_vsn(t);
       // This holds because the table is used with refused tokens only. A connected token would
       // return its driver version and fail here.
       EXPECT_STREQ(text, " ");
       // The address is compared, not the text, since a refusal and a token without a connection
       // both read as one blank. Only the latter answers from the library's buffer.
       return text == zr_test::State().server_version_text ? 1 : 0;
     }},
};

// Runs each setting with each refused token and expects the same answer from all: 0, ZR_BAD_TOKEN
// with detail 0, and a pair of trace lines naming the reason. Six tokens make 24 calls.
void ExpectRefusals(const Refusal* refusals, size_t count) {
  zr_traceon(TRACE_CALLS);
  for (const Setting& s : kSettings) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(std::string(s.name) + " " +
                   std::to_string(refusals[i].token));
      // Remembered because zr_tog_trace is among the settings: a refused call must not flip the
      // flag.
      const int tracing = zr_test::State().driver_tracing;
      // Without this reset the ZR_BAD_TOKEN left by the previous round would satisfy the check
      // even if the call recorded nothing.
      zr_set_status(ZR_OK, 0);
      int result = -1;
      Output o = Traced([&] { result = s.call(refusals[i].token); });
      EXPECT_EQ(result, 0);
      EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
      EXPECT_EQ(zr_test::State().status_detail, 0);
      EXPECT_EQ(zr_test::State().driver_tracing, tracing);
      EXPECT_EQ(o.err, (Lines{std::string("Entering ") + s.name,
                              std::string("Leaving  ") + s.name +
                                  " (ERR=" + refusals[i].why + ")"}));
    }
  }
}

TEST(Settings, RefuseEveryTokenBeforeZrInit) {
  // Tokens 0 and 256 are out of range, yet the reason is the missing initialisation, so that check
  // comes before the range check.
  const Refusal refusals[] = {
      {1, "not initialised"}, {0, "not initialised"}, {256, "not initialised"}};
  ExpectRefusals(refusals, 3);
}

TEST(Settings, RefuseTokensOutsideOneTo255AndFreeTokens) {
  int token = NewToken();
  // The range ends at 255: that number is merely free, while 256 is invalid. The range is
  // therefore judged before the slot's state.
  const Refusal refusals[] = {
      {0, "invalid token number"},     {-1, "invalid token number"},
      {256, "invalid token number"},   {300, "invalid token number"},
      {token + 1, "token not active"}, {255, "token not active"}};
  ExpectRefusals(refusals, 6);
}

// ---- zr_tog_comp ----------------------------------------------------------

TEST(TogComp, ChangesNothingOnAnyActiveToken) {
  // The three tokens cover the active states: opened only, connected to a database, and catalogue.
  const int open = NewToken();
  const int connected = Connected("DSN=zrlite");
  const int special = Connected("AdminSpecial");
  zr_traceon(TRACE_CALLS);
  for (int token : {open, connected, special}) {
    SCOPED_TRACE(token);
    zr_tog_comp(0);  // ZR_BAD_TOKEN, for the call to replace
    // The status is checked separately because the call does change it, from ZR_BAD_TOKEN to
    // ZR_OK. Everything else in the snapshot must stay equal.
    const std::string before = zr_test::RecordsBesideStatus();
    int result = -1;
    Output o = Traced([&] { result = zr_tog_comp(token); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(zr_qern(), ZR_OK);
    EXPECT_EQ(o.err,
              (Lines{"Entering zr_tog_comp", "Leaving  zr_tog_comp (OK)"}));
    EXPECT_TRUE(o.out.empty());
    EXPECT_TRUE(zr_test::RecordsBesideStatus() == before);
  }
}

// ---- zr_tog_trace ---------------------------------------------------------
//
// On a null connection handle unixODBC answers SQL_ATTR_TRACE itself, without
// any driver, and accepts both values the library sends (1 and 0) whatever
// trace file it has, so the refusal (ZR_ODBC_ERROR, detail 4) is not reached
// through the real driver manager.

// A statement that the driver manager's trace shows when tracing is on.
void Mark(int token, const char* mark) {
  // SQLite names the column after the expression, quotes included, so "mark_before" comes back as
  // the heading 'mark_before' in quotes and then as the bare value.
  std::string sql = std::string("SELECT '") + mark + "'";
  EXPECT_EQ(Query(token, sql.c_str()),
            (Lines{std::string("'") + mark + "'", mark}));
}

TEST(TogTrace, SwitchesTheTracingThatStartUpSwitchedOn) {
  const std::string file = TestFile(".sql.log");
  // The variable has to be set before the token is made, because the library takes it up at
  // start-up. Set later, driver_tracing would not be 1 below.
  ASSERT_EQ(setenv("ODBC_DRIVER_TRACE_FILE", file.c_str(), 1), 0);
  int token = Connected("DSN=zrlite");
  ASSERT_EQ(zr_test::State().driver_tracing, 1);
  Mark(token, "mark_before");
  zr_traceon(TRACE_CALLS);
  Output o = Traced([&] { EXPECT_EQ(zr_tog_trace(token), 1); });
  EXPECT_EQ(o.err,
            (Lines{"Entering zr_tog_trace", "Leaving  zr_tog_trace (OK)"}));
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  // Call tracing is on just for the captured call. Left on, the calls made by Mark would write
  // trace lines as well.
  zr_traceoff();
  Mark(token, "mark_while_off");
  EXPECT_EQ(zr_tog_trace(token), 1);
  EXPECT_EQ(zr_test::State().driver_tracing, 1);
  Mark(token, "mark_on_again");
  zr_close(token);

  const std::string trace = ReadFile(file);
  EXPECT_EQ(Count(trace, "SELECT 'mark_before'"), 1);
  // The bare mark is searched for here, so a trace of it in any form fails the test. The two marks
  // made while tracing include SELECT, which singles out the statement from the returned name or
  // value.
  EXPECT_EQ(Count(trace, "mark_while_off"), 0);
  EXPECT_EQ(Count(trace, "SELECT 'mark_on_again'"), 1);
}

// Without a file named in ODBC_DRIVER_TRACE_FILE the toggle never switches
// the driver manager's tracing on, not even into a file the host gave the
// driver manager itself: refused, and nothing changes.
TEST(TogTrace, NoFileNamedIsRefused) {
  const std::string file = TestFile(".sql.log");
  DmTraceFile(file);
  int token = Connected("DSN=zrlite");
  ASSERT_EQ(zr_test::State().driver_tracing, 0);
  zr_traceon(TRACE_CALLS);
  Output o = Traced([&] { EXPECT_EQ(zr_tog_trace(token), 0); });
  zr_traceoff();
  EXPECT_EQ(o.err, (Lines{"Entering zr_tog_trace",
                          "Leaving  zr_tog_trace (ERR=no driver trace file "
                          "named)"}));
  EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
  EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_TRACE);
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  Mark(token, "mark_after_refusal");
  zr_close(token);
  EXPECT_EQ(Count(ReadFile(file), "mark_after_refusal"), 0);
}

// The file the library names is created with mode 0600 when missing,
// whether the first connect or the toggle switches tracing on, and the
// driver manager's own file gets nothing.
TEST(TogTrace, NamedFileCreatedPrivate) {
  const std::string other = TestFile(".other.log");
  for (bool by_toggle : {false, true}) {
    SCOPED_TRACE(by_toggle ? "switched on by zr_tog_trace" : "by the connect");
    const std::string file = TestFile(by_toggle ? ".toggle.log" : ".init.log");
    unlink(file.c_str());
    ASSERT_EQ(setenv("ODBC_DRIVER_TRACE_FILE", file.c_str(), 1), 0);
    DmTraceFile(other);
    int token = NewToken();
    if (by_toggle) {
      ASSERT_EQ(zr_tog_trace(token), 1);  // off, before any connect
      DmTraceFile(other);
      ASSERT_EQ(zr_tog_trace(token), 1);  // on again
    }
    ASSERT_EQ(zr_connect(token, "DSN=zrlite"), 1);
    Mark(token, "mark_traced");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    zr_exit();
    EXPECT_EQ(Count(ReadFile(file), "SELECT 'mark_traced'"), 1);
    unlink(file.c_str());
  }
  EXPECT_EQ(Count(ReadFile(other), "mark_traced"), 0);
}

TEST(TogTrace, FlipsOnEveryCallThroughAnyActiveToken) {
  ASSERT_EQ(setenv("ODBC_DRIVER_TRACE_FILE", TestFile(".sql.log").c_str(), 1),
            0);
  const int open = NewToken();
  const int special = Connected("AdminSpecial");
  const int expected[] = {0, 1, 0, 1};
  const int tokens[] = {open, special, special, open};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(zr_tog_trace(tokens[i]), 1);
    EXPECT_EQ(zr_qern(), ZR_OK);
    EXPECT_EQ(zr_test::State().driver_tracing, expected[i]) << i;
  }
  EXPECT_TRUE(zr_test::Slot(open).hdbc ==
              SQL_NULL_HDBC);  // no handle was needed
}

TEST(TogTrace, RefusedTokenLeavesFlagAndTracingAlone) {
  const std::string file = TestFile(".sql.log");
  ASSERT_EQ(setenv("ODBC_DRIVER_TRACE_FILE", file.c_str(), 1), 0);
  int token = Connected("DSN=zrlite");  // on from the connect
  ASSERT_EQ(zr_test::State().driver_tracing, 1);
  for (int refused : {256, 0, token + 1}) {
    EXPECT_EQ(zr_tog_trace(refused), 0);
    EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
    EXPECT_EQ(zr_test::State().driver_tracing, 1);
  }
  Mark(token, "mark_still_on");
  ASSERT_EQ(zr_tog_trace(token), 1);  // off
  EXPECT_EQ(zr_tog_trace(256), 0);
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  Mark(token, "mark_still_off");
  zr_close(token);

  const std::string trace = ReadFile(file);
  EXPECT_EQ(Count(trace, "SELECT 'mark_still_on'"), 1);
  EXPECT_EQ(Count(trace, "mark_still_off"), 0);
}

// ---- zr_server_vsn --------------------------------------------------------

TEST(ServerVsn, AnswersTheDriverVersionAsTheDriverManagerReportsIt) {
  // Asked before tracing starts, so this query of the version stays out of the file in which
  // exactly one SQLGetInfo call is counted.
  const std::string expected = DirectDriverVersion("DSN=zrlite");
  ASSERT_FALSE(expected.empty());
  int token = Connected("DSN=zrlite");
  const std::string file = TestFile(".sql.log");
  DmTraceFile(file);
  DmTracing(1);
  zr_traceon(TRACE_CALLS);
  const char* text = nullptr;
  Output o = Traced([&] { text = zr_server_vsn(token); });
  DmTracing(0);
  EXPECT_EQ(text, zr_test::State().server_version_text);
  // Of the 30 bytes offered one goes to the closing NUL, so a longer version is compared by its
  // first 29 characters and a shorter one in full.
  EXPECT_EQ(std::string(text), expected.substr(0, 29));
  EXPECT_EQ(zr_qern(), ZR_OK);
  EXPECT_EQ(o.err,
            (Lines{"Entering zr_server_vsn", "Leaving  zr_server_vsn (OK)"}));
  // The one call the driver manager saw, with the 30 bytes offered.
  const std::string trace = ReadFile(file);
  EXPECT_EQ(Count(trace, "[SQLGetInfo.c]"), 1);
  EXPECT_EQ(Count(trace, "Info Type = SQL_DRIVER_VER (7)"), 1);
  EXPECT_EQ(Count(trace, "Buffer Length = 30"), 1);
  zr_close(token);
}

// Tokens that hold no connection handle (never connected, a slot used
// before and handed out again, a catalogue token): the one-blank text in the
// library's buffer, ZR_OK, and not one call of the driver manager.
TEST(ServerVsn, TokenWithoutConnectionHandleAnswersOneBlankWithoutAnyCall) {
  const int never = NewToken();
  const int special = Connected("AdminSpecial");
  int reused = Connected("DSN=zrlite");
  ASSERT_EQ(zr_close(reused), 1);
  // Closing frees the number and the next token gets it again. The slot must then hold no
  // connection handle, or the version call would go to a connection that is gone.
  ASSERT_EQ(NewToken(), reused);
  EXPECT_TRUE(zr_test::Slot(reused).hdbc == SQL_NULL_HDBC);
  const struct {
    const char* what;
    int token;
  } cases[] = {{"never connected", never},
               {"catalogue token", special},
               {"slot used before", reused}};

  const std::string file = TestFile(".sql.log");
  DmTraceFile(file);
  // Switched on only after the connecting and closing above, so the count of 0 speaks for the
  // version calls alone.
  DmTracing(1);
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DIAGNOSTICS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Planted in the buffer so that the blank found afterwards must have been written by this
    // call. The eight bytes fit well within the 30 the library offers to the driver.
    strcpy(zr_test::State().server_version_text, "earlier");
    zr_tog_comp(0);
    const char* text = nullptr;
    Output o = Traced([&] { text = zr_server_vsn(c.token); });
    EXPECT_EQ(text, zr_test::State().server_version_text);
    EXPECT_STREQ(text, " ");
    EXPECT_EQ(zr_qern(), ZR_OK);
    EXPECT_EQ(o.err,
              (Lines{"Entering zr_server_vsn", "Leaving  zr_server_vsn (OK)"}));
    EXPECT_TRUE(o.out.empty());
  }
  DmTracing(0);
  EXPECT_EQ(Count(ReadFile(file), "SQLGetInfo"), 0);
  // Closes the three tokens still open in one call.
  zr_exit();
}

// A token whose connect failed still holds its connection handle, which is
// asked: the driver manager refuses (the connection is not open), its record
// shows under TRACE_DIAGNOSTICS, and the answer is the one blank with ZR_OK.
TEST(ServerVsn, FailedConnectIsAskedAndAnswersOneBlank) {
  const struct {
    const char* what;
    const char* hoststring;
    const char* file;
  } cases[] = {{"unknown data source", "DSN=zr_no_such_dsn", ".dsn.sql.log"},
               {"driver refused the connect", "DSN=zrscript;CONNECT=ERROR",
                ".refused.sql.log"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int token = NewToken();
    ASSERT_EQ(zr_connect(token, c.hoststring), 0);
    // This is what sets these cases apart from a token never connected: the handle exists, so the
    // library does make the call.
    ASSERT_FALSE(zr_test::Slot(token).hdbc == SQL_NULL_HDBC);
    // Each case has its own file, so the counts below cover one call and do not add up over the
    // loop.
    const std::string file = TestFile(c.file);
    DmTraceFile(file);
    DmTracing(1);
    zr_traceon(TRACE_CALLS);
    zr_traceon(TRACE_DIAGNOSTICS);
    strcpy(zr_test::State().server_version_text, "earlier");
    const char* text = nullptr;
    Output o = Traced([&] { text = zr_server_vsn(token); });
    zr_traceoff();
    DmTracing(0);
    EXPECT_EQ(text, zr_test::State().server_version_text);
    EXPECT_STREQ(text, " ");
    EXPECT_EQ(zr_qern(), ZR_OK);
    EXPECT_EQ(o.err,
              (Lines{"Entering zr_server_vsn", "Leaving  zr_server_vsn (OK)"}));
    // The size is asserted, not just expected, because both entries are indexed next.
    ASSERT_EQ(o.out.size(), 2u);
    EXPECT_EQ(o.out[0],
              "Error diagnostics for SQLGetInfo: SQL_ERROR (state code text)");
    // Only the start of the line is compared, since the words after the state code are the driver
    // manager's own.
    EXPECT_EQ(o.out[1].rfind("      08003 ", 0), 0u) << o.out[1];
    // The one call, refused by the driver manager itself.
    const std::string trace = ReadFile(file);
    EXPECT_EQ(Count(trace, "Info Type = SQL_DRIVER_VER (7)"), 1);
    EXPECT_EQ(Count(trace, "[SQLGetInfo.c]"), 2);  // entry and error lines
    EXPECT_EQ(Count(trace, "Error: 08003"), 1);
    // A token whose connect failed is still active and has to be closed like the others.
    EXPECT_EQ(zr_close(token), 1);
  }
}

TEST(ServerVsn, RefusalAnswersAConstantBlankAndKeepsTheBuffer) {
  int token = Connected("DSN=zrlite");
  // The text is copied because the pointer leads into the library's own buffer, which later calls
  // may overwrite.
  const std::string version(zr_server_vsn(token));
  // A version of one blank would make the buffer checks below meaningless, as it would equal the
  // refusal's answer.
  ASSERT_NE(version, " ");
  for (int refused : {300, 256, 0, -1, token + 1}) {
    SCOPED_TRACE(refused);
    const char* text = zr_server_vsn(refused);
    EXPECT_STREQ(text, " ");
    // The refusal's blank lies outside the buffer, which is how the version read earlier can still
    // be there afterwards.
    EXPECT_NE(text, zr_test::State().server_version_text);
    EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
    EXPECT_EQ(std::string(zr_test::State().server_version_text), version);
  }
  zr_close(token);
}

// The scripted driver answers SQL_DRIVER_VER with the text of DRIVERVER=
// (an empty value: an empty answer); the library offers 30 bytes, so 29
// characters at most come back.  Under TRACE_DIAGNOSTICS a cut or failed
// answer shows its records (their words are the driver's).
TEST(ServerVsn, ScriptedVersionsEmptyCutAndFailed) {
  const std::string v29 = "1234567890abcdefghijklmnopqrs";
  ASSERT_EQ(v29.size(), 29u);
  const char* none = nullptr;
  const char* cut =
      "Error diagnostics for SQLGetInfo: SQL_SUCCESS_WITH_INFO (state code "
      "text)";
  const char* failed =
      "Error diagnostics for SQLGetInfo: SQL_ERROR (state code text)";
  // The third and fourth cases mark the boundary: 29 characters and the NUL fill the 30 bytes
  // exactly, and one more character is cut with a warning. In the last case 7 is the number of
  // SQL_DRIVER_VER, so that request fails although a version is given.
  struct Case {
    std::string keywords;
    std::string text;
    const char* diagnostics;  // first line on standard output
  } cases[] = {
      {";DRIVERVER=", " ", none},
      {";DRIVERVER=07.01.0002", "07.01.0002", none},
      {";DRIVERVER=" + v29, v29, none},
      {";DRIVERVER=" + v29 + "t", v29, cut},
      {";DRIVERVER=" + v29 + "tuvwxyz/0123456789", v29, cut},
      {";DRIVERVER=9.9;INFOFAIL=7", " ", failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords);
    const std::string hoststring = "DSN=zrscript" + c.keywords;
    int token = Connected(hoststring.c_str());
    ASSERT_NE(token, 0);
    // Switched on after the connect, so the captured output can hold only what the version call
    // shows.
    zr_traceon(TRACE_DIAGNOSTICS);
    zr_tog_comp(0);
    const char* text = nullptr;
    Output o = Traced([&] { text = zr_server_vsn(token); });
    zr_traceoff();
    EXPECT_EQ(text, zr_test::State().server_version_text);
    EXPECT_EQ(std::string(text), c.text);
    // The status is ZR_OK even for the cut and the failed answer. The caller sees a failure only
    // as one blank, the same as an empty version.
    EXPECT_EQ(zr_qern(), ZR_OK);
    // A comparison of pointers: the null entry means that no diagnostics may appear.
    if (c.diagnostics == none) {
      EXPECT_TRUE(o.out.empty());
    } else {
      ASSERT_EQ(o.out.size(), 2u);  // the line and the driver's one record
      EXPECT_EQ(o.out[0], c.diagnostics);
    }
    zr_close(token);
  }
}

}  // namespace
