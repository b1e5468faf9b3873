// startup_test.cc - zr_init: the start-up from the environment, the handing
// out of tokens and the refusals; zr_version.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "internals.h"
#include "switches.h"

namespace {

// The answer of zr_init is dropped here, so a refusal shows only in the number: with every slot in
// use the token comes back as -1. Tests that check the answer call zr_init themselves.
int Init(const char* node = "node", const char* path = "DSN=x") {
  int token = 0;
  zr_init(node, path, "IPC", &token);
  return token;
}

// ---- ODBC_LIBRARY_TRACE ----------------------------------------------------

struct TraceCase {
  const char* name;
  const char* value;  // null: not set
  // -1 sets no switch. Zero could not mark that, because switch numbers start at 0.
  int before;         // switch set by zr_traceon before the first zr_init
  Lines expected;
};

class LibraryTrace : public testing::TestWithParam<TraceCase> {};

TEST_P(LibraryTrace, FirstCharacterChoosesTheSwitches) {
  const TraceCase& c = GetParam();
  // A null value leaves the variable as it is and does not remove it, so these cases need an
  // environment that lacks it.
  if (c.value) setenv("ODBC_LIBRARY_TRACE", c.value, 1);
  if (c.before >= 0) zr_traceon(c.before);
  Traced([] { Init(); });
  EXPECT_EQ(Switches(), c.expected);
}

const Lines kAll = {"1", "1", "1", "1", "1"};

// The digits 0 to 4 each turn on the switch at that position and the rest of the text is ignored:
// "01" sets the first switch, "3x" the fourth. Another first character, such as the 5 or a leading
// blank, turns on all five.
const TraceCase kTraceCases[] = {
    {"Unset", nullptr, -1, {"0", "0", "0", "0", "0"}},
    {"Two", "2", -1, {"0", "0", "1", "0", "0"}},
    {"ZeroOne", "01", -1, {"1", "0", "0", "0", "0"}},
    {"ThreeX", "3x", -1, {"0", "0", "0", "1", "0"}},
    {"Four", "4", -1, {"0", "0", "0", "0", "1"}},
    {"Empty", "", -1, kAll},
    {"Five", "5", -1, kAll},
    {"All", "all", -1, kAll},
    {"BlankTwo", " 2", -1, kAll},
    // Start-up only switches on: the caller's switch stays.
    {"TwoAfterCalls", "2", TRACE_CALLS, {"1", "0", "1", "0", "0"}},
    {"UnsetAfterVersions", nullptr, TRACE_VERSIONS, {"0", "0", "0", "0", "1"}},
};

INSTANTIATE_TEST_SUITE_P(Values, LibraryTrace, testing::ValuesIn(kTraceCases),
                         [](const testing::TestParamInfo<TraceCase>& info) {
                           // gtest takes only letters, digits and underscores in these names and
                           // needs them unique within the suite, so new rows must keep to that.
                           return std::string(info.param.name);
                         });

// ---- ODBC_TIMEOUT_VALUE ----------------------------------------------------

struct TimeoutCase {
  const char* name;
  const char* value;
  int expected;  // timeout_value afterwards; a "Time value" line when > 0
};

class TimeoutValue : public testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeoutValue, PositiveNumberBecomesTheTimeout) {
  const TimeoutCase& c = GetParam();
  setenv("ODBC_TIMEOUT_VALUE", c.value, 1);
  // The data switch must be on before the start-up, since the lines compared below are written
  // during that very call.
  zr_traceon(TRACE_DATA);
  Output o = Traced([] { Init(); });
  EXPECT_EQ(zr_test::State().timeout_value, c.expected);
  Lines expected = {"Node[1]: node", "Daemon path[1]: DSN=x",
                    "IPC envvar[1]: IPC"};
  // The environment is read before the arguments are traced, so the timeout line comes ahead of
  // the node line. "30s" gives four lines, starting with "Time value: 30"; "-5" gives only the
  // three argument lines.
  if (c.expected > 0)
    expected.insert(expected.begin(),
                    "Time value: " + std::to_string(c.expected));
  EXPECT_EQ(o.err, expected);
}

// Leading blanks and a plus sign are accepted and trailing text is ignored. The largest value
// taken is 2147483647; one more leaves the field at 0. For "abc" the 0 means untouched, not reset:
// a timeout from an earlier period survives it.
const TimeoutCase kTimeoutCases[] = {
    {"Thirty", "30", 30},
    {"ThirtySeconds", "30s", 30},
    {"BlanksAndSign", "  +7", 7},
    {"Int32Max", "2147483647", INT_MAX},
    {"Zero", "0", 0},
    {"MinusFive", "-5", 0},
    {"Letters", "abc", 0},
    {"Empty", "", 0},
    // Beyond 32 bits: not set, whatever the sign.
    {"Int32MaxPlusOne", "2147483648", 0},
    {"ElevenDigits", "99999999999", 0},
    {"MinusElevenDigits", "-99999999999", 0},
    {"BeyondLong", "99999999999999999999999", 0},
};

INSTANTIATE_TEST_SUITE_P(Values, TimeoutValue, testing::ValuesIn(kTimeoutCases),
                         [](const testing::TestParamInfo<TimeoutCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- the start-up ----------------------------------------------------------

TEST(Startup, FullTraceWithTheVersionLineFirst) {
  setenv("ODBC_LIBRARY_TRACE", "", 1);
  setenv("ODBC_TIMEOUT_VALUE", "12", 1);
  int token = 0;
  Output o = Traced([&] { zr_init("node", "UID=u;PWD=pw", "", &token); });
  // The timeout and version lines are written before the call is entered, so they carry no indent,
  // while the argument lines inside the call are indented by three blanks. The two-character
  // password comes out as eight asterisks.
  EXPECT_EQ(o.err,
            (Lines{"Time value: 12", "ZORVEL Library Version: zrl3B3intel_nt",
                   "Entering zr_init", "   Node[1]: node",
                   "   Daemon path[1]: UID=u;PWD=********",
                   "   IPC envvar[1]: ", "Leaving  zr_init (OK)"}));
  EXPECT_TRUE(o.out.empty());
  EXPECT_EQ(zr_test::State().initialised, 1);
  EXPECT_EQ(zr_test::State().first_init, 1);
}

TEST(Startup, VersionSwitchAloneWritesOnlyTheVersionLine) {
  setenv("ODBC_LIBRARY_TRACE", "4", 1);
  // The second call falls in the same period, so the version line must not appear twice.
  Output o = Traced([] {
    Init();
    Init();
  });
  EXPECT_EQ(o.err, (Lines{"ZORVEL Library Version: zrl3B3intel_nt"}));
}

TEST(Startup, LaterInitOfThePeriodReadsNoEnvironment) {
  setenv("ODBC_TIMEOUT_VALUE", "30", 1);
  ASSERT_EQ(Init(), 1);
  // All three variables change between the two calls. If the second call read any of them, the
  // switches, the timeout of 30 or driver_tracing would change below.
  setenv("ODBC_LIBRARY_TRACE", "", 1);
  setenv("ODBC_TIMEOUT_VALUE", "45", 1);
  setenv("ODBC_DRIVER_TRACE_FILE", "/nowhere", 1);
  int token = 0;
  Output o = Traced([&] { token = Init(); });
  EXPECT_EQ(token, 2);
  EXPECT_TRUE(o.err.empty());
  EXPECT_EQ(Switches(), (Lines{"0", "0", "0", "0", "0"}));
  EXPECT_EQ(zr_test::State().timeout_value, 30);
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  EXPECT_EQ(zr_test::State().first_init, 0);
}

TEST(Startup, DriverTraceFileIsTakenWhole) {
  // The blank and the semicolon would cut the path short if the value were split at separators.
  setenv("ODBC_DRIVER_TRACE_FILE", "/tmp/a b;c.log", 1);
  Init();
  EXPECT_STREQ(zr_test::State().driver_trace_file, "/tmp/a b;c.log");
  EXPECT_EQ(zr_test::State().driver_tracing, 1);
}

TEST(Startup, DriverTraceFileTooLongForItsFieldCountsAsNotSet) {
  // The prefix has 5 characters, and 5 + 1019 = 1024 is the longest path accepted; the one built
  // below has 1025.
  std::string fits = "/tmp/" + std::string(1019, 'f');  // 1024 characters
  setenv("ODBC_DRIVER_TRACE_FILE", fits.c_str(), 1);
  Init();
  EXPECT_EQ(zr_test::State().driver_tracing, 1);
  EXPECT_EQ(fits, zr_test::State().driver_trace_file);
  // Only a new period reads the environment again. Without this exit the longer path would never
  // be looked at and driver_tracing would stay 1.
  zr_exit();
  std::string too_long = fits + "x";
  setenv("ODBC_DRIVER_TRACE_FILE", too_long.c_str(), 1);
  Init();
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  EXPECT_EQ(fits,
            zr_test::State().driver_trace_file);  // the earlier value stays
}

TEST(Startup, NextPeriodReadsTheEnvironmentAfreshAndKeepsWhatIsUnset) {
  setenv("ODBC_TIMEOUT_VALUE", "30", 1);
  setenv("ODBC_DRIVER_TRACE_FILE", "/tmp/first.log", 1);
  setenv("ODBC_LIBRARY_TRACE", "1", 1);
  ASSERT_EQ(Init(), 1);
  ASSERT_EQ(Init(), 2);
  zr_exit();
  EXPECT_EQ(zr_test::State().initialised, 0);
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  // The second period: no trace file, a timeout that is not a number.
  unsetenv("ODBC_DRIVER_TRACE_FILE");
  setenv("ODBC_TIMEOUT_VALUE", "abc", 1);
  setenv("ODBC_LIBRARY_TRACE", "2", 1);
  int token = 0;
  Traced([&] { token = Init(); });
  EXPECT_EQ(token, 1);
  EXPECT_EQ(zr_test::State().first_init, 1);
  EXPECT_EQ(zr_test::State().timeout_value, 30);
  // The old path outlives its period, so driver_tracing, not the text, tells whether a trace file
  // is in use.
  EXPECT_STREQ(zr_test::State().driver_trace_file, "/tmp/first.log");
  EXPECT_EQ(zr_test::State().driver_tracing, 0);
  // Switches survive zr_exit: the second one was set by "1" in the first period, and "2" now adds
  // the third.
  EXPECT_EQ(Switches(), (Lines{"0", "1", "1", "0", "0"}));
  // A third period with the file set again traces the driver manager again.
  zr_exit();
  setenv("ODBC_DRIVER_TRACE_FILE", "/tmp/third.log", 1);
  setenv("ODBC_TIMEOUT_VALUE", "45", 1);
  Traced([] { Init(); });
  EXPECT_EQ(zr_test::State().driver_tracing, 1);
  EXPECT_STREQ(zr_test::State().driver_trace_file, "/tmp/third.log");
  EXPECT_EQ(zr_test::State().timeout_value, 45);
}

// ---- tokens ----------------------------------------------------------------

TEST(Tokens, LowestFreeNumberIsHandedOut) {
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(Init(), 2);
  EXPECT_EQ(Init(), 3);
  // Token 2 is freed before token 1, so handing out in the order of release would give 2 first.
  // The lowest number wins instead: 1, then 2, then 4, because 3 is still held.
  ASSERT_EQ(zr_close(2), 1);
  ASSERT_EQ(zr_close(1), 1);
  EXPECT_EQ(Init(), 1);
  EXPECT_EQ(Init(), 2);
  EXPECT_EQ(Init(), 4);
  const zr_test::SlotView slot = zr_test::Slot(4);
  EXPECT_EQ(slot.state, TOKEN_OPEN);
  // An opened token owns just its environment handle, so a close before any connect has nothing
  // else to release.
  EXPECT_NE(slot.henv, nullptr);
  EXPECT_EQ(slot.hdbc, nullptr);
  EXPECT_EQ(slot.hstmt, nullptr);
  EXPECT_EQ(slot.column_count, 0);
  EXPECT_EQ(slot.delimiter_length, 1);
  EXPECT_EQ(slot.delimiter[0], '~');
  EXPECT_STREQ(slot.node_name, "node");
  EXPECT_STREQ(slot.daemon_path, "DSN=x");
  EXPECT_EQ(zr_qern(), ZR_OK);
}

TEST(Tokens, AllInUseRefusesWithMinusOne) {
  // Numbers run from 1 to 255, and this loop takes them all so that the next call finds no free
  // slot.
  for (int expected = 1; expected <= 255; ++expected)
    ASSERT_EQ(Init(), expected);
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  int token = 0;
  int answer = -1;
  Output o = Traced([&] { answer = zr_init("n", "d", "i", &token); });
  EXPECT_EQ(answer, 0);
  // The refusal writes -1 through the pointer, and the traced argument lines show the same -1 as
  // their index.
  EXPECT_EQ(token, -1);
  EXPECT_EQ(zr_qern(), ZR_TOO_MANY_TOKENS);
  EXPECT_STREQ(zr_qerr(), "Too many SQL connection");
  EXPECT_EQ(o.err,
            (Lines{"Entering zr_init", "   Node[-1]: n",
                   "   Daemon path[-1]: d", "   IPC envvar[-1]: i",
                   "Leaving  zr_init (ERR=too many database connections)"}));
  // No free slot wins over texts that are too long as well.
  std::string long_text(1024, 'x');
  zr_traceoff();
  EXPECT_EQ(zr_init(long_text.c_str(), long_text.c_str(), "", &token), 0);
  EXPECT_EQ(zr_qern(), ZR_TOO_MANY_TOKENS);
  // The search for a slot also comes before the check of the pointer: with a slot free, a null
  // pointer gives ZR_BAD_PARAMETER instead.
  EXPECT_EQ(zr_init("n", "d", "i", nullptr), 0);
  EXPECT_EQ(zr_qern(), ZR_TOO_MANY_TOKENS);
  // The last token is an ordinary one; its slot is the next handed out.
  EXPECT_EQ(zr_close(255), 1);
  EXPECT_EQ(Init(), 255);
  zr_exit();
  EXPECT_EQ(Init(), 1);
}

struct TextCase {
  int daemon_length;  // -1: null
  int node_length;    // -1: null
  const char* exit_text;
  int status;
};

// 1023 characters pass and 1024 do not. The daemon path is checked first, so when both texts are
// too long the message names the daemon.
const TextCase kTextCases[] = {
    {1023, 1023, "zr_init (OK)", ZR_OK},
    {0, 0, "zr_init (OK)", ZR_OK},
    {1024, 0, "zr_init (ERR=bad server daemon name parameter)",
     ZR_BAD_PARAMETER},
    {5000, 0, "zr_init (ERR=bad server daemon name parameter)",
     ZR_BAD_PARAMETER},
    {0, 1024, "zr_init (ERR=bad server node name parameter)", ZR_BAD_PARAMETER},
    {1023, 1024, "zr_init (ERR=bad server node name parameter)",
     ZR_BAD_PARAMETER},
    {1024, 1024, "zr_init (ERR=bad server daemon name parameter)",
     ZR_BAD_PARAMETER},
    // A null text counts as a text too long.
    {-1, 0, "zr_init (ERR=bad server daemon name parameter)", ZR_BAD_PARAMETER},
    {0, -1, "zr_init (ERR=bad server node name parameter)", ZR_BAD_PARAMETER},
};

TEST(Tokens, DaemonPathThenNodeNameMustBeShorterThan1024) {
  zr_traceon(TRACE_CALLS);
  // The cases share one library state, so each must leave slot 1 free or the next would not get
  // token 1.
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(testing::Message() << c.daemon_length << "/" << c.node_length);
    // A negative length would turn into a huge size in the string constructor, so null cases build
    // an empty string here and pass nullptr in the call.
    std::string daemon(c.daemon_length < 0 ? 0 : c.daemon_length, 'd');
    std::string node(c.node_length < 0 ? 0 : c.node_length, 'n');
    int token = 0, answer = -1;
    Output o = Traced([&] {
      answer =
          zr_init(c.node_length < 0 ? nullptr : node.c_str(),
                  c.daemon_length < 0 ? nullptr : daemon.c_str(), "", &token);
    });
    EXPECT_EQ(o.err, (Lines{"Entering zr_init",
                            std::string("Leaving  ") + c.exit_text}));
    // The number is stored before the texts are checked, so a refused call leaves 1 here too.
    // Callers must go by the answer, not by the token.
    EXPECT_EQ(token, 1);
    EXPECT_EQ(zr_qern(), c.status);
    EXPECT_EQ(zr_test::State().status_detail, 0);
    if (c.status == ZR_OK) {
      EXPECT_EQ(answer, 1);
      EXPECT_EQ(zr_test::Slot(1).daemon_path, daemon);
      EXPECT_EQ(zr_test::Slot(1).node_name, node);
      Traced([] { zr_close(1); });
      EXPECT_EQ(zr_test::Slot(1).state, TOKEN_FREE);
    } else {
      EXPECT_EQ(answer, 0);
      // zr_qerr has no wording of its own for this status and falls back to the number.
      EXPECT_STREQ(zr_qerr(), "Unknown error number : -7\n");
      EXPECT_EQ(zr_test::Slot(1).state, TOKEN_FREE);
      // A refused call must leave no environment handle behind in the free slot.
      EXPECT_EQ(zr_test::Slot(1).henv, nullptr);
      // The number left in token is not a token.
      Output refused = Traced([&] { answer = zr_close(token); });
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(refused.err.back(), "Leaving  zr_close (ERR=token not active)");
    }
  }
}

TEST(Tokens, NullTokenPointerIsRefusedWithoutTakingTheSlot) {
  zr_traceon(TRACE_CALLS);
  int answer = -1;
  Output o = Traced([&] { answer = zr_init("n", "d", "i", nullptr); });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(o.err, (Lines{"Entering zr_init",
                          "Leaving  zr_init (ERR=bad token parameter)"}));
  EXPECT_EQ(zr_qern(), ZR_BAD_PARAMETER);
  // The start-up runs before the pointer is checked, so the period has begun although the call was
  // refused.
  EXPECT_EQ(zr_test::State().initialised, 1);
  // Getting 1 shows that the refused call did not keep the slot.
  EXPECT_EQ(Init(), 1);
}

TEST(Version, SameTagBeforeInitAndAfterExitWithNoTraceOrStatus) {
  for (int i = 0; i < TRACE_SWITCHES; ++i) zr_traceon(i);
  // A status other than ZR_OK is set first, so that a reset by zr_version would be noticed.
  zr_set_status(ZR_BAD_TOKEN, 0);
  const char* tag = nullptr;
  Output before = Traced([&] { tag = zr_version(); });
  EXPECT_STREQ(tag, "zrl3B3intel_nt");
  EXPECT_TRUE(before.err.empty());
  EXPECT_TRUE(before.out.empty());
  EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
  Traced([] {
    Init();
    zr_exit();
  });
  EXPECT_STREQ(zr_version(), "zrl3B3intel_nt");
}

}  // namespace
