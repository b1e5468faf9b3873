// registers_test.cc - the synonym and hoststring registers: the stores, the
// Fortran forms with their trimming, and the comparison of ZRSYNM.
#include <limits.h>
#include <string.h>

#include "control_helpers.h"
#include "internals.h"

namespace {

// The whole 257-byte buffer a register should hold for text.
std::string Buffer(const std::string& text) {
  std::string buffer = text;
  buffer.resize(REGISTER_SIZE, '\0');
  return buffer;
}

std::string Synonym() {
  return std::string(zr_test::State().synonym, REGISTER_SIZE);
}
std::string Hoststring() {
  return std::string(zr_test::State().hoststring, REGISTER_SIZE);
}

TEST(SameText, EqualRegardlessOfAsciiLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    int same;
  } cases[] = {
      {"ODBC", "odbc", 1},
      {"odbc", "ODBC", 1},
      {"DaEmOn", "dAeMoN", 1},
      {"a1_z", "A1_Z", 1},
      {"", "", 1},
      {"ODBC", "ODBCS", 0},
      {"ODBCS", "ODBC", 0},
      {"", "a", 0},
      {"a", "", 0},
      {"ODBC", "OBDC", 0},
      {"[", "{", 0},  // '{' less 32 is '[', no letter
      {"@", "`", 0},
      {"\xe9", "\xc9", 0},  // above 127: as they are
      {"\xe9t\xe9", "\xe9T\xc9", 0},
      {"\xe9t", "\xe9T", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zr_same_text(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(Registers, EmptyAtLoad) {
  EXPECT_EQ(Synonym(), Buffer(""));
  EXPECT_EQ(Hoststring(), Buffer(""));
  for (const char* text :
       {zr_test::State().synonym_text, zr_test::State().hoststring_text})
    EXPECT_TRUE(text == nullptr || text[0] == '\0');
}

TEST(Registers, StoreTakesAtMost256CharactersUnchanged) {
  struct Case {
    std::string text;
    std::string stored;
  } cases[] = {
      {std::string(300, 's'), std::string(256, 's')},
      {std::string(256, 'e'), std::string(256, 'e')},
      {std::string(255, 'f') + "\tg", std::string(255, 'f') + "\t"},
      {"  blanks at both ends  ", "  blanks at both ends  "},
      {"", ""},
      {"short", "short"},  // after the longer texts: the rest is NUL again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    zr_set_synonym(c.text.c_str());
    EXPECT_EQ(Synonym(), Buffer(c.stored));
    EXPECT_EQ(zr_test::State().synonym_text, zr_test::State().synonym);
    zr_set_hoststring(c.text.c_str());
    EXPECT_EQ(Hoststring(), Buffer(c.stored));
    EXPECT_EQ(zr_test::State().hoststring_text, zr_test::State().hoststring);
  }
}

// Built by a constructor rather than as an aggregate: GCC 12 takes the
// aggregate form in a table of cases for a read of uninitialised strings
// (-Wmaybe-uninitialized in Release builds).
struct Chars {
  Chars(std::string data, int length) : data(std::move(data)), length(length) {}
  std::string data;  // the caller's character data, not terminated
  int length;        // the length it passes
};

TEST(Registers, ZrsynmTrimsAndRecognisesDaemonAndOdbc) {
  struct Case {
    Chars in;
    int result;
    std::string stored;
  } cases[] = {
      {{"odbc    ", 8}, -1, "odbc"},
      {{"Daemon", 6}, -1, "Daemon"},
      {{"DAEMON", 6}, -1, "DAEMON"},
      {{" ODBC", 5}, 0, " ODBC"},
      {{"DAEMONS", 7}, 0, "DAEMONS"},
      {{"ODBCXYZ", 4}, -1, "ODBC"},  // only length characters are taken
      {{"ODBC", 0}, 0, ""},
      {{"ODBC", -3}, 0, ""},
      {{"odbc\t", 5}, 0, "odbc\t"},  // a tab is no blank
      {{"o d b c  ", 9}, 0, "o d b c"},
      {{std::string("ODBC\0junk", 9), 9}, -1, "ODBC"},  // a NUL ends the text
      {{"        ", 8}, 0, ""},
      {{"ODBC" + std::string(252, ' ') + "X", 257}, -1, "ODBC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.data + " / " + std::to_string(c.in.length));
    zr_set_synonym("an earlier synonym");
    EXPECT_EQ(ZRSYNM(c.in.data.data(), c.in.length), c.result);
    EXPECT_EQ(Synonym(), Buffer(c.stored));
    EXPECT_EQ(zr_test::State().synonym_text, zr_test::State().synonym);
  }
}

TEST(Registers, ZrhstrTrimsAndReadsAtMost256Characters) {
  struct Case {
    Chars in;
    std::string stored;
  } cases[] = {
      {{std::string(300, 'h'), 300}, std::string(256, 'h')},
      {{std::string(40, ' '), 40}, ""},
      {{"user/pw@dsn\t", 12}, "user/pw@dsn\t"},
      {{"  user/pw@dsn   ", 16}, "  user/pw@dsn"},
      // The end mark counts only the first 256 characters.
      {{std::string(255, 'x') + " " + std::string(44, 'y'), 300},
       std::string(255, 'x')},
      {{std::string(300, 'k'), INT_MAX}, std::string(256, 'k')},
      {{"DSN=zrlite", 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.length);
    zr_set_hoststring("an earlier hoststring");
    ZRHSTR(c.in.data.data(), c.in.length);
    EXPECT_EQ(Hoststring(), Buffer(c.stored));
    EXPECT_EQ(zr_test::State().hoststring_text, zr_test::State().hoststring);
  }
}

// The registers need no zr_init, write no trace and leave the status alone,
// before zr_init, inside an initialised period and after zr_exit; no token
// operation touches them.
TEST(Registers, NoTraceNoStatusAndNoTieToTokens) {
  for (int i = 0; i < TRACE_SWITCHES; ++i) zr_traceon(i);
  auto all_four = [] {
    zr_set_synonym("syn");
    zr_set_hoststring("host");
    EXPECT_EQ(ZRSYNM("odbc", 4), -1);
    ZRHSTR("user/pw@zrlite  ", 16);
  };
  for (int phase = 0; phase < 3; ++phase) {
    SCOPED_TRACE(phase);
    if (phase == 1) {
      int token = 0;
      Traced([&] { zr_init("n", "", "ZR_IPC", &token); });
    }
    if (phase == 2) Traced([] { zr_exit(); });
    Traced([] { zr_tog_comp(0); });  // a status to keep: ZR_BAD_TOKEN
    const int depth = zr_test::State().trace_depth;
    Output o = Traced(all_four);
    EXPECT_TRUE(o.err.empty());
    EXPECT_TRUE(o.out.empty());
    EXPECT_EQ(zr_qern(), ZR_BAD_TOKEN);
    EXPECT_EQ(zr_test::State().trace_depth, depth);
    EXPECT_EQ(std::string(zr_test::State().synonym), "odbc");
    EXPECT_EQ(std::string(zr_test::State().hoststring), "user/pw@zrlite");
  }

  zr_traceoff();
  int token = NewToken();
  ASSERT_EQ(zr_connect(token, "DSN=zrlite"), 1);
  ASSERT_EQ(zr_close(token), 1);
  zr_exit();
  EXPECT_EQ(std::string(zr_test::State().synonym), "odbc");
  EXPECT_EQ(std::string(zr_test::State().hoststring), "user/pw@zrlite");
}

}  // namespace
