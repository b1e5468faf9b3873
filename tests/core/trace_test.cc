// trace_test.cc - the five trace switches, the entry and exit lines and the
// indentation by depth.
#include <gtest/gtest.h>
#include <limits.h>

#include "internals.h"
#include "switches.h"

namespace {

// An entry line is written at the current depth before the depth rises, and an exit line after it
// has dropped, so a pair shares one column: "inner" stands at 3 blanks and the text inside it at
// 6.
TEST(Trace, EntryAndExitLinesIndentThreeBlanksPerLevel) {
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_COMMENTS);
  Output o = Traced([] {
    zr_trace_entry("outer");
    zr_trace(TRACE_COMMENTS, "one %d\n", 1);
    zr_trace_entry("inner");
    zr_trace(TRACE_COMMENTS, "two\n");
    zr_trace(TRACE_DATA, "not shown\n");
    zr_trace_exit("inner (OK)");
    zr_trace_exit("outer");
    zr_trace_exit("unmatched");  // at depth 0 the depth stays 0
    zr_trace_entry("again");
  });
  EXPECT_EQ(o.err,
            (Lines{"Entering outer", "   one 1", "   Entering inner",
                   "      two", "   Leaving  inner (OK)", "Leaving  outer",
                   "Leaving  unmatched", "Entering again"}));
  // The unmatched exit left 0, so the entry of "again" brings 1; a depth that had sunk to -1 would
  // show 0 here.
  EXPECT_EQ(zr_test::State().trace_depth, 1);
  EXPECT_TRUE(o.out.empty());
}

TEST(Trace, SwitchOutsideZeroToFourChangesNothing) {
  zr_traceon(TRACE_DATA);
  // Entries count towards the depth even with TRACE_CALLS off. They follow the valid zr_traceon,
  // which would have reset them.
  zr_trace_entry("a");
  zr_trace_entry("b");
  // 5 and -1 lie just outside the valid range, and the two limits far outside.
  for (int bad : {5, -1, INT_MAX, INT_MIN}) zr_traceon(bad);
  EXPECT_EQ(Switches(), (Lines{"0", "0", "1", "0", "0"}));
  EXPECT_EQ(zr_test::State().trace_depth, 2);
}

TEST(Trace, ValidSwitchAndTraceoffResetTheDepth) {
  zr_traceon(TRACE_CALLS);
  zr_trace_entry("a");
  zr_trace_entry("b");
  zr_traceon(TRACE_CALLS);  // already on: the depth is reset all the same
  EXPECT_EQ(zr_test::State().trace_depth, 0);
  for (int i = 0; i < TRACE_SWITCHES; ++i) zr_traceon(i);
  // Entered after the loop, since each zr_traceon in it resets the depth; zr_traceoff then has a
  // depth of 1 to clear.
  zr_trace_entry("c");
  EXPECT_EQ(Switches(), (Lines{"1", "1", "1", "1", "1"}));
  zr_traceoff();
  EXPECT_EQ(Switches(), (Lines{"0", "0", "0", "0", "0"}));
  EXPECT_EQ(zr_test::State().trace_depth, 0);
}

TEST(Trace, OnlyDataEchoLinesStandUnindented) {
  // An operation left half way at depth 2, then only TRACE_DATA.
  zr_traceon(TRACE_CALLS);
  zr_trace_entry("a");
  zr_trace_entry("b");
  zr_traceoff();
  zr_traceon(TRACE_DATA);
  int token = 0;
  Output o = Traced([&] {
    zr_init("node", "DSN=x", "IPC", &token);
    // Giving the token back lets the next zr_init take 1 again, so both groups of lines carry [1].
    zr_close(token);
    zr_init("node2", "", "", &token);
  });
  EXPECT_EQ(o.err, (Lines{"Node[1]: node", "Daemon path[1]: DSN=x",
                          "IPC envvar[1]: IPC", "Node[1]: node2",
                          "Daemon path[1]: ", "IPC envvar[1]: "}));
}

TEST(Trace, CallsAndDataNestEchoLinesOneLevelDeeper) {
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  int token = 0;
  Output o =
      Traced([&] { zr_init("node", "DSN=x;PWD=secret", "IPC", &token); });
  // The mask is eight asterisks for a password of six characters, so the line does not give away
  // its length.
  EXPECT_EQ(o.err, (Lines{"Entering zr_init", "   Node[1]: node",
                          "   Daemon path[1]: DSN=x;PWD=********",
                          "   IPC envvar[1]: IPC", "Leaving  zr_init (OK)"}));
  EXPECT_EQ(zr_test::State().trace_depth, 0);
}

TEST(Trace, ExitNestsEachCloseOneLevelDeeper) {
  int token = 0;
  zr_init("", "", "", &token);
  // Overwrites the first token: zr_exit has to find both open tokens itself.
  zr_init("", "", "", &token);
  zr_traceon(TRACE_CALLS);
  Output o = Traced([] { zr_exit(); });
  EXPECT_EQ(o.err, (Lines{"Entering zr_exit", "   Entering zr_close",
                          "   Leaving  zr_close", "   Entering zr_close",
                          "   Leaving  zr_close", "Leaving  zr_exit"}));
}

TEST(Trace, StatusQueriesAndSwitchesWriteNoLines) {
  for (int i = 0; i < TRACE_SWITCHES; ++i) zr_traceon(i);
  Output o = Traced([] {
    zr_qern();
    zr_qerr();
    zr_version();
    zr_traceon(TRACE_CALLS);
    // Comes last so that the calls before it run with switches on.
    zr_traceoff();
  });
  EXPECT_TRUE(o.err.empty());
  EXPECT_TRUE(o.out.empty());
}

}  // namespace
