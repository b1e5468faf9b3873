// zrsql_test.cc - the zrsql tool run as a process on SQLite: its output,
// error texts and exit codes, the listings of the test-local ODBC
// configuration, standard input mode, and the hoststring kept out of the
// process list.  Passwords kept out of every output: zrsql_table_test.cc,
// on each database.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "odbc_direct.h"
#include "run_zrsql.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

// Checks zrsql on SQLite from the outside, through exit codes and the exact or partial text of its
// two outputs. Statements that only read use the data source zrlite, whose items table must hold
// the rows below; tests that create tables take a fresh database, so those rows stay as they are.
// Listings are cut into lines and searched, since other entries may stand among the expected ones.
// The help test parses the help text and runs a probe for each option found in it. The last test
// starts zrsql by itself instead of through RunZrsql, because it must look at the process while it
// is still running.
const char kItems[] =
    "id~name~price~note\n"
    "1~apple~1.5~red\n"
    "2~pear~2.25~\n"
    "3~plum~0.75~\n";

TEST(Zrsql, QueryPrintsHeaderAndRowsWithNullAsEmpty) {
  ZrsqlRun run = RunZrsql({"@zrlite", "select * from items order by id"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, kItems);
  EXPECT_EQ(run.err, "");
}

// Holds no exit code and no error text: the loop expects 0 and an empty standard error from every
// case.
struct OutputCase {
  std::vector<std::string> args;
  const char* out;
};

TEST(Zrsql, OptionsShapeTheOutput) {
  const OutputCase cases[] = {
      {{"-n", "@zrlite", "select id, note from items order by id"},
       "1~red\n2~\n3~\n"},
      {{"--delimiter", " | ", "@zrlite", "select id, note from items"},
       "id | note\n1 | red\n2 | \n3 | \n"},
      {{"-d", "", "@zrlite", "select id, name from items where id = 1"},
       "idname\n1apple\n"},
      // Only the first three characters of the delimiter count.
      {{"-d", "<-->", "@zrlite", "select id, name from items where id = 1"},
       "id<--name\n1<--apple\n"},
      // An empty result set still has its header row.
      {{"@zrlite", "select id, name from items where id > 9"}, "id~name\n"},
      {{"-n", "@zrlite", "select id, name from items where id > 9"}, ""},
      // Each argument is a statement of its own, on the same connection.
      {{"DSN=zrlite", "select name from items where id = 1",
        "select count(*) as n from items"},
       "name\napple\nn\n3\n"},
      // A segment ODBC_VERSION=ODBC3 is the library's, not the driver's.
      {{"DSN=zrlite;ODBC_VERSION=ODBC3",
        "select price from items where id = 3"},
       "price\n0.75\n"},
  };
  // The last argument, the SQL in each case, labels a failure.
  for (const OutputCase& c : cases) {
    ZrsqlRun run = RunZrsql(c.args);
    EXPECT_EQ(run.code, 0) << c.args.back();
    EXPECT_EQ(run.out, c.out) << c.args.back();
    EXPECT_EQ(run.err, "") << c.args.back();
  }
}

TEST(Zrsql, StatementsWithoutResultSetPrintTheirRowCount) {
  std::string host = SqliteConnection(FreshSqliteDb());
  // Each statement builds on the one before it: three rows go in, the update changes ids 2 and 3,
  // and the delete removes id 3, which leaves two rows for the select.
  const std::vector<std::string> statements = {
      "create table t (id integer, name text)",
      "insert into t values (1, 'a'), (2, NULL), (3, 'c')",
      "update t set name = 'b' where id >= 2",
      "delete from t where id = 3",
      "select * from t order by id",
  };
  std::vector<std::string> args = {host};
  // The hoststring comes first, then each statement as an argument of its own, so all of them run
  // on one connection.
  args.insert(args.end(), statements.begin(), statements.end());
  ZrsqlRun run = RunZrsql(args);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "0\n3\n2\n1\nid~name\n1~a\n2~b\n");
  EXPECT_EQ(run.err, "");

  // --no-header leaves out header rows, never row counts.
  args = {"-n", host, "update t set name = 'z'", "select name from t"};
  // A second process on the same database: the table and its two rows outlive the first run, so
  // the update counts 2 and the select prints two rows without a header.
  run = RunZrsql(args);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "2\nz\nz\n");
}

TEST(Zrsql, StandardInputStatementsEndWithSemicolons) {
  std::string host = SqliteConnection(FreshSqliteDb());
  ZrsqlRun run = RunZrsql({host},
                          "create table t (id integer, name text);\n"
                          "\n"
                          "-- a comment line; is skipped\n"
                          "   \n"
                          "insert into t values (1, 'one');\r\n"
                          "insert into t\r\n values (2, NULL);;\n"
                          "select * from t order by id");  // no final ';'
  EXPECT_EQ(run.code, 0);
  // One 0 for the create and one 1 for each insert. The empty statement between the two semicolons
  // prints nothing, nor do the blank lines and the comment, and the CR LF inside the second insert
  // does no harm.
  EXPECT_EQ(run.out, "0\n1\n1\nid~name\n1~one\n2~\n");
  EXPECT_EQ(run.err, "");

  // Nothing, or only blanks and comments, on standard input: connected,
  // nothing run.
  for (const char* input : {"", " \n;\n-- x;\n/* y; */\n"}) {
    // No SQL argument is given, so standard input is read; finding no statement there is a
    // success, not an error.
    run = RunZrsql({"@zrlite"}, input);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }

  // A NUL byte would cut the statement short: it is not sent.
  run = RunZrsql({"@zrlite"},
                 std::string("select 1 as a;\nselect '\0' as b;", 31));
  // The input above is built with its length, 15 bytes for the first line and 16 for the second,
  // because a plain literal would end at the NUL. The first statement still runs and prints; only
  // the one with the NUL is held back.
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "a\n1\n");
  EXPECT_EQ(run.err,
            "zrsql: <stdin>:2: the statement holds a NUL byte; not sent\n");
}

// A '$' that opens no dollar quote (a$b) changes nothing; one
// that does holds the ';' (SQLite's driver then refuses the text whole).
TEST(Zrsql, DollarSignsThatOpenNoQuote) {
  ZrsqlRun run = RunZrsql({"-n", "@zrlite"},
                          "select 'x$y;' as c;\n"
                          "select 1 as a$b;\n"
                          "select $$;$$ as d; select 2 as e;\n");
  EXPECT_EQ(run.code, 1);
  // With -n only the values show. The third line fails, and the run stops there, so "select 2 as
  // e" prints nothing.
  EXPECT_EQ(run.out, "x$y;\n1\n");
  EXPECT_EQ(run.err.rfind("zrsql: <stdin>:3: zr_result failed: ", 0), 0u)
      << run.err;
}

TEST(Zrsql, FailingStatementStopsWithTheDriversTextAndStatus) {
  ZrsqlRun run = RunZrsql({"@zrlite", "select name from items where id = 1",
                           "select * from nosuch", "select 1"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "name\napple\n");  // what ran before, nothing after
  EXPECT_EQ(run.err.rfind("zrsql: argument 2:1: zr_result failed: ", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("no such table: nosuch"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("(status -5)\n"), std::string::npos) << run.err;

  // The same from standard input.
  run = RunZrsql({"@zrlite"}, "select * from nosuch;\nselect 1\n");
  EXPECT_EQ(run.code, 1);
  // The second statement would print a header and a row; an empty output shows that the run
  // stopped at the first.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no such table: nosuch"), std::string::npos);
}

TEST(Zrsql, FailingConnectReportsTheDriverManagersText) {
  ZrsqlRun run = RunZrsql({"@nosuchdsn", "select 1"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("zrsql: zr_connect failed: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("Data source name not found"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("(status -5)\n"), std::string::npos) << run.err;
}

TEST(Zrsql, BadCommandLinePrintsUsageAndExitsTwo) {
  // The cases cover unknown options, options without their value, trace lists with an unknown
  // word, an empty item or a number out of range, a missing or empty hoststring, an unknown
  // format, csv together with a delimiter, and a listing together with a script file but no
  // hoststring.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus", "@zrlite"},
      {"-q", "@zrlite"},
      {"--delimiter"},
      {"-d"},
      {"--trace", "loud", "@zrlite"},
      {"--trace", "1,,2", "@zrlite"},
      {"--trace", "5", "@zrlite"},
      {},
      {"-n"},
      {""},
      {"-n", "", "select 1"},
      {"--format", "xml", "@zrlite"},
      {"--format"},
      {"--format", "csv", "-d", ",", "@zrlite"},
      {"--list-dsn", "-f", "x.sql"},
  };
  for (const std::vector<std::string>& args : cases) {
    // One case has no arguments at all, and args[0] must not be read there.
    std::string name = args.empty() ? "(none)" : args[0];
    ZrsqlRun run = RunZrsql(args);
    EXPECT_EQ(run.code, 2) << name;
    EXPECT_EQ(run.out, "") << name;
    // The reason comes first and the usage starts on a later line, which the line feed in the next
    // search requires.
    EXPECT_EQ(run.err.rfind("zrsql: ", 0), 0u) << name << ": " << run.err;
    EXPECT_NE(run.err.find("\nusage: zrsql [options] HOSTSTRING [SQL ...]\n"),
              std::string::npos)
        << name << ": " << run.err;
  }
}

TEST(Zrsql, ConnectFailuresAndTheirHints) {
  // A bare word names a user (UID=zrlite), not a data source.
  ZrsqlRun run = RunZrsql({"zrlite", "select 1"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, "");
#ifdef ZR_IODBC
  const char kNoSource[] = "No data source or driver specified";
#else
  const char kNoSource[] = "Data source name not found";
#endif
  EXPECT_NE(run.err.find(kNoSource), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\nzrsql: did you mean @zrlite (the data source "
                         "zrlite)?\n"),
            std::string::npos)
      << run.err;
  // No hint where the hoststring says what it names.
  for (const char* host : {"@nosuchdsn", "me/pw", "DSN=nosuchdsn"}) {
    run = RunZrsql({host, "select 1"});
    EXPECT_EQ(run.code, 3) << host;
    EXPECT_EQ(run.err.find("did you mean"), std::string::npos) << run.err;
  }
  // An empty hoststring is a bad command line, not a failed call.
  run = RunZrsql({"", "select 1"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err.rfind("zrsql: the HOSTSTRING is empty\n", 0), 0u)
      << run.err;
  EXPECT_EQ(run.err.find("Unknown error number"), std::string::npos);
}

TEST(Zrsql, ARowTooLongForTheBufferIsExplained) {
  // SQLite's printf repeats the character 3000 times here. Either long value alone would fit into
  // 4096 bytes, but both in one row do not.
  ZrsqlRun run = RunZrsql(
      {"@zrlite",
       "select 1 as a, printf('%.3000c', 'x') as b, printf('%.3000c', 'y') "
       "as c",
       "select 2 as d"});
  EXPECT_EQ(run.code, 1);
  // The short header row is already printed when the fetch of the long row fails. The second
  // argument never runs, so no "d" follows.
  EXPECT_EQ(run.out, "a~b~c\n");
  EXPECT_EQ(run.err,
            "zrsql: argument 1:1: zr_fetch failed: the row does not fit the "
            "4096-byte row buffer (status -9)\n");
}

// A final line feed adds no empty line at the end, while an empty line in the middle is kept:
// "a\n\nb\n" gives "a", "" and "b". Text after the last line feed still counts as a line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Compares whole lines, so a name that is merely part of a longer entry does not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// For entries whose text after the delimiter is not fixed by the test, such as a driver's
// description.
bool HasLineStarting(const std::vector<std::string>& lines,
                     const std::string& start) {
  for (const std::string& l : lines) {
    if (l.rfind(start, 0) == 0) return true;
  }
  return false;
}

// A data source is listed with the name of its driver.
TEST(Zrsql, ListsTheTestLocalDataSources) {
  // A listing alone needs no hoststring and connects to nothing that the test names.
  ZrsqlRun run = RunZrsql({"--list-dsn"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines = Lines(run.out);
  // Stops the test here on an empty output, since lines[0] is read next.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "DSN Name~Description");
  EXPECT_TRUE(HasLine(lines, "zrlite~SQLite3")) << run.out;
  EXPECT_TRUE(HasLine(lines, "zrpg~PostgreSQL")) << run.out;
  EXPECT_TRUE(HasLine(lines, "zrscript~ZorvelScript")) << run.out;
}

TEST(Zrsql, ListsTheTestLocalDrivers) {
  // The delimiter option applies to listings as well, so the header and the entries are split by
  // "|" here.
  ZrsqlRun run = RunZrsql({"--list-drivers", "-d", "|"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Driver Name|Description");
  EXPECT_TRUE(HasLineStarting(lines, "SQLite3|")) << run.out;
  EXPECT_TRUE(HasLineStarting(lines, "PostgreSQL|")) << run.out;
  EXPECT_TRUE(HasLineStarting(lines, "ZorvelScript|")) << run.out;
}

TEST(Zrsql, ListingsComeBeforeTheStatements) {
  // The two listing options are given in the reverse of the order expected in the output, so the
  // order is zrsql's own and not that of the command line.
  ZrsqlRun run = RunZrsql({"-n", "--list-drivers", "--list-dsn", "@zrlite",
                           "select name from items where id = 2"});
  EXPECT_EQ(run.code, 0);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  // Data sources first, then drivers, then the statement; no header rows.
  EXPECT_FALSE(HasLine(lines, "DSN Name~Description"));
  EXPECT_FALSE(HasLine(lines, "Driver Name~Description"));
  // Positions are stored plus one, so 0 means not found. The check that driver is greater than dsn
  // therefore also proves that the driver line is there.
  size_t dsn = 0, driver = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i] == "zrlite~SQLite3") dsn = i + 1;
    if (lines[i].rfind("SQLite3~", 0) == 0) driver = i + 1;
  }
  EXPECT_GT(dsn, 0u);
  EXPECT_GT(driver, dsn);
  // The name of item 2 is the last line, so the statement ran after both listings.
  EXPECT_EQ(lines.back(), "pear");
}

TEST(Zrsql, TraceSwitchesAreChosenOneByOne) {
  // data only: echo lines, no entry lines and no version line.
  ZrsqlRun run = RunZrsql({"--trace", "data", "@zrlite", "select 1 as one"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "one\n1\n");
  EXPECT_NE(run.err.find("Send[1]: select 1 as one\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Entering"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("ZORVEL Library Version"), std::string::npos);

  // A switch can also be given by number: 4 alone brings the version line at the very start and no
  // echo of the statement.
  run = RunZrsql({"--trace", "4", "@zrlite", "select 1 as one"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err.rfind("ZORVEL Library Version: zrl3B3intel_nt\n", 0), 0u)
      << run.err;
  EXPECT_EQ(run.err.find("Send["), std::string::npos) << run.err;
}

// Every option that --help names, each in every spelling it gives, against
// a run that shows the option doing what the help says; and no option of
// zrsql's that the help leaves out.
TEST(Zrsql, HelpTellsWhatEachOptionDoes) {
  ZrsqlRun help = RunZrsql({"--help"});
  ASSERT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: zrsql [options] HOSTSTRING [SQL ...]\n", 0),
            0u);
  // The diagnostics switch is the one that writes to standard output.
  EXPECT_NE(help.out.find("diagnostics writes ODBC\n"
                          "                          diagnostic records to "
                          "standard output"),
            std::string::npos)
      << help.out;

  const std::string script = TestWorkDir() + "/" + RunningTestName() + ".sql";
  { std::ofstream(script) << "select 1 as a;\nselect 2 as b;\n"; }
  using Check = std::function<void(const std::string&)>;
  const std::map<std::string, Check> probes = {
      {"file",
       [&](const std::string& f) {
         ZrsqlRun run = RunZrsql({"@zrlite", f, script});
         EXPECT_EQ(run.out, "a\n1\nb\n2\n") << f;
       }},
      {"format",
       [&](const std::string& f) {
         EXPECT_EQ(RunZrsql({f, "csv", "@zrlite", "select 'x,y' as a"}).out,
                   "a\r\n\"x,y\"\r\n");
         EXPECT_EQ(RunZrsql({f, "tsv", "@zrlite", "select 1 as a, 2 as b"}).out,
                   "a\tb\n1\t2\n");
         EXPECT_EQ(RunZrsql({f, "aligned", "@zrlite", "select 1 as a"}).out,
                   " a\n---\n 1\n(1 row)\n\n");
         EXPECT_EQ(RunZrsql({f, "delimited", "@zrlite", "select 1 as a"}).out,
                   "a\n1\n");
       }},
      {"delimiter",
       [&](const std::string& f) {
         EXPECT_EQ(
             RunZrsql({f, ",,,,", "@zrlite", "select 1 as a, 2 as b"}).out,
             "a,,,b\n1,,,2\n");
       }},
      {"no-header",
       [&](const std::string& f) {
         EXPECT_EQ(RunZrsql({f, "@zrlite", "select 1 as a"}).out, "1\n");
       }},
      {"continue",
       [&](const std::string& f) {
         ZrsqlRun run =
             RunZrsql({f, "@zrlite", "select * from nosuch", "select 1 as a"});
         EXPECT_EQ(run.code, 1);
         EXPECT_EQ(run.out, "a\n1\n");
       }},
      {"timing",
       [&](const std::string& f) {
         ZrsqlRun run = RunZrsql({f, "@zrlite", "select 1 as a"});
         EXPECT_EQ(run.out, "a\n1\n");
         EXPECT_EQ(run.err.rfind("Time: ", 0), 0u) << run.err;
       }},
      {"list-dsn",
       [&](const std::string& f) {
         EXPECT_NE(RunZrsql({f}).out.find("\nzrlite~SQLite3\n"),
                   std::string::npos);
       }},
      {"list-drivers",
       [&](const std::string& f) {
         EXPECT_NE(RunZrsql({f}).out.find("\nSQLite3~"), std::string::npos);
       }},
      {"trace",
       [&](const std::string& f) {
         ZrsqlRun run = RunZrsql({f, "calls", "@zrlite", "select 1 as a"});
         EXPECT_EQ(run.out, "a\n1\n");
         EXPECT_NE(run.err.find("Entering zr_send\n"), std::string::npos);
         // diagnostics: the record on standard output, only zrsql's own
         // line on standard error.
         run = RunZrsql({f, "diagnostics", "@zrlite", "select * from nosuch"});
         EXPECT_NE(run.out.find("no such table: nosuch"), std::string::npos)
             << run.out;
         EXPECT_EQ(Count(run.err, "\n"), 1) << run.err;
       }},
      {"password",
       [&](const std::string& f) {
         // Without a terminal the password comes from standard input, and
         // the statements after it.
         ZrsqlRun run = RunZrsql({f, "--trace", "data", "DSN=zrlite"},
                                 "Pw-typed-5\nselect 1 as a;\n");
         EXPECT_EQ(run.code, 0) << run.err;
         EXPECT_EQ(run.out, "a\n1\n");
         EXPECT_EQ(run.err.rfind("Password: \n", 0), 0u) << run.err;
         EXPECT_NE(run.err.find("DSN=zrlite;PWD=********"), std::string::npos)
             << run.err;
         EXPECT_EQ(run.err.find("Pw-typed-5"), std::string::npos) << run.err;
       }},
      {"version",
       [&](const std::string& f) {
         // The release version, also as the header gives it, and the
         // library's tag.
         EXPECT_EQ(RunZrsql({f}).out, "zrsql " ZRSQL_VERSION ", library " +
                                          std::string(zr_version()) + "\n");
         EXPECT_STREQ(ZRSQL_VERSION, ZORVEL_VERSION_TEXT);
       }},
      {"help",
       [&](const std::string& f) { EXPECT_EQ(RunZrsql({f}).out, help.out); }},
  };

  std::set<std::string> listed;
  const std::regex option_line("^  (-[A-Za-z], |    )--([a-z-]+)");
  std::istringstream lines(help.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, option_line)) {
      continue;
    }
    std::string name = m[2];
    listed.insert(name);
    auto probe = probes.find(name);
    if (probe == probes.end()) {
      ADD_FAILURE() << "--" << name << " has no probe";
      continue;
    }
    probe->second("--" + name);
    if (m[1].str()[0] == '-') probe->second(m[1].str().substr(0, 2));
  }
  for (const auto& probe : probes) {
    EXPECT_EQ(listed.count(probe.first), 1u)
        << "--" << probe.first << " is not in the help";
  }
  // zrsql takes no option that the help leaves out.
  for (const char* option : {"-c", "-F", "-q", "--csv", "--quiet"}) {
    EXPECT_EQ(RunZrsql({option, "@zrlite", "select 1"}).code, 2) << option;
  }
}

// Both listings in every format: the entries in the two columns of their
// header, a driver's attributes one on each line of its description.
TEST(Zrsql, ListingsInEveryFormat) {
  struct ListingCase {
    const char* listing;
    const char* format;
    std::vector<const char*> patterns;  // each matches somewhere
  };
  const ListingCase cases[] = {
      {"--list-dsn",
       "delimited",
       {"^DSN Name~Description\n", "\nzrlite~SQLite3\n"}},
      {"--list-dsn",
       "aligned",
       {"^ +DSN Name +\\| Description\n-+\\+-+\n", "\n zrlite +\\| SQLite3\n",
        "\n\\([0-9]+ rows\\)\n\n$"}},
      {"--list-dsn",
       "csv",
       {"^DSN Name,Description\r\n", "\nzrlite,SQLite3\r\n"}},
      {"--list-dsn",
       "tsv",
       {"^DSN Name\tDescription\n", "\nzrlite\tSQLite3\n"}},
#ifdef ZR_IODBC
      // iODBC lists a driver with its value in [ODBC Drivers].
      {"--list-drivers",
       "delimited",
       {"^Driver Name~Description\n", "\nSQLite3~Installed\n"}},
      {"--list-drivers",
       "aligned",
       {"^ +Driver Name +\\| +Description\n", "\n SQLite3 +\\| Installed\n",
        "\n\\([0-9]+ rows\\)\n\n$"}},
      {"--list-drivers",
       "csv",
       {"^Driver Name,Description\r\n", "\nSQLite3,Installed\r\n"}},
      {"--list-drivers",
       "tsv",
       {"^Driver Name\tDescription\n", "\nSQLite3\tInstalled\n"}},
#else
      {"--list-drivers",
       "delimited",
       {"^Driver Name~Description\n",
        "\nSQLite3~Description=SQLite3 ODBC Driver~Driver=[^\n]*~\n"}},
      {"--list-drivers",
       "aligned",
       // The widest value fills its column: no blank before its '+' (the
       // driver paths are as long as the build tree's path makes them).
       {"^ +Driver Name +\\| +Description\n",
        "\n SQLite3 +\\| Description=SQLite3 ODBC Driver +\\+\n +\\| "
        "Driver=[^\n]*libsqlite3odbc\\.so *\\+\n",
        "\n\\([0-9]+ rows\\)\n\n$"}},
      {"--list-drivers",
       "csv",
       {"^Driver Name,Description\r\n",
        "\nSQLite3,\"Description=SQLite3 ODBC Driver\nDriver=[^\n\"]*\n"}},
      {"--list-drivers",
       "tsv",
       {"^Driver Name\tDescription\n",
        "\nSQLite3\tDescription=SQLite3 ODBC Driver\\\\nDriver=[^\n]*\n"}},
#endif
  };
  for (const ListingCase& c : cases) {
    ZrsqlRun run = RunZrsql({c.listing, "--format", c.format});
    std::string name = std::string(c.listing) + " " + c.format;
    EXPECT_EQ(run.code, 0) << name << "\n" << run.err;
    EXPECT_EQ(run.err, "") << name;
    for (const char* pattern : c.patterns) {
      EXPECT_TRUE(std::regex_search(run.out, std::regex(pattern)))
          << name << ": " << pattern << "\n"
          << run.out;
    }
  }
}

// The aligned table pads by screen columns: a CJK character or an emoji
// takes two, a combining mark none.
TEST(Zrsql, AlignedColumnsByDisplayWidth) {
  const char sql[] =
      "select v, w from (select 1 as k, '\u4e2d\u6587' as v, 'a' as w "
      "union all select 2, 'e\u0301', 'b' union all select 3, "
      "'\U0001F600', 'c' union all select 4, 'abcd', 'd' union all "
      "select 5, '\u65e5\u672c\u8a9e', 'e') order by k";
  ZrsqlRun run = RunZrsql({"--format", "aligned", "@zrlite", sql}, "", nullptr,
                          {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "   v    | w\n"
            "--------+---\n"
            " \u4e2d\u6587   | a\n"
            " e\u0301      | b\n"
            " \U0001F600     | c\n"
            " abcd   | d\n"
            " \u65e5\u672c\u8a9e | e\n"
            "(5 rows)\n\n");
}

// Output that cannot be written fails the run with its reason; a reader
// that goes away ends it quietly.
TEST(Zrsql, WriteFailures) {
  for (const char* sql :
       {"select 1 as a",
        "with recursive c(i) as (select 1 union all select i + 1 from c "
        "limit 100000) select i from c"}) {
    ZrsqlRun run = RunZrsql({"@zrlite", sql, "select 2 as b"}, "", "/dev/full");
    EXPECT_EQ(run.code, 1) << sql;
    EXPECT_EQ(run.err,
              "zrsql: cannot write the output: No space left on device\n")
        << sql;
  }
  for (bool ignored : {false, true}) {
    ZrsqlProcess zrsql({"@zrlite"}, ignored);
    zrsql.CloseOutput();
    zrsql.Write("select 1 as a;\nselect 2 as b;\n");
    int signal_number = 0;
    ZrsqlRun run = zrsql.Finish(&signal_number);
    EXPECT_EQ(signal_number, ignored ? 0 : SIGPIPE);
    if (ignored) {
      EXPECT_EQ(run.code, 1);
    }
    EXPECT_EQ(run.err, "");
  }
}

// Statements from a pipe that stays open: each answer comes out before the
// next statement is read.
TEST(Zrsql, EachAnswerIsFlushed) {
  ZrsqlProcess zrsql({"@zrlite"});
  zrsql.Write("select 1 as a;\n");
  EXPECT_EQ(zrsql.ReadUntil("a\n1\n"), "a\n1\n");
  zrsql.Write("select 2 as b;\nselect");
  EXPECT_EQ(zrsql.ReadUntil("b\n2\n"), "a\n1\nb\n2\n");
  zrsql.Write(" 3 as c");
  int signal_number = 0;
  ZrsqlRun run = zrsql.Finish(&signal_number);
  EXPECT_EQ(signal_number, 0);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "a\n1\nb\n2\nc\n3\n");
}

// Ctrl-C in a run that is not interactive: during the rows it stops after
// the current one, says so and ends the run as killed by SIGINT; while a
// statement runs zrsql says what it waits for, and a second Ctrl-C ends
// it; while zrsql waits for statements it ends at once.
TEST(Zrsql, InterruptsEndARunThatIsNotInteractive) {
  {
    ZrsqlProcess zrsql({"-n", "DSN=zrlite;StepAPI=1"});
    zrsql.Write(
        "select 1 as a;\nwith recursive c(i) as (select 1 union all select "
        "i + 1 from c) select i from c;\nselect 2 as b;\n");
    zrsql.ReadUntil("\n1000\n");
    zrsql.Signal(SIGINT);
    int signal_number = 0;
    ZrsqlRun run = zrsql.Finish(&signal_number);
    EXPECT_EQ(signal_number, SIGINT);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        run.err, m,
        std::regex("zrsql: <stdin>:2: interrupted after ([0-9]+) rows; the "
                   "rest of the result is dropped\n")))
        << run.err;
    // The rows shown end with the last one read; nothing after it ran.
    EXPECT_GE(std::stol(m[1]), 1000);
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
              std::string(m[1]) + "\n");
  }
  {
    ZrsqlProcess zrsql({"-t", "calls", "@zrlite",
                        "with recursive c(i) as (select 1 union all select "
                        "i + 1 from c limit 1000000000) select count(*) "
                        "from c"});
    zrsql.ErrorOnce("Entering zr_send");
    zrsql.Signal(SIGINT);
    std::string err = zrsql.ErrorOnce("Ctrl-C again");
    EXPECT_NE(err.find("\nzrsql: waiting for the server to end the statement "
                       "(Ctrl-C again ends zrsql)\n"),
              std::string::npos)
        << err;
    zrsql.Signal(SIGINT);
    int signal_number = 0;
    ZrsqlRun run = zrsql.Finish(&signal_number);
    EXPECT_EQ(signal_number, SIGINT);
    EXPECT_EQ(run.out, "");
  }
  {
    ZrsqlProcess zrsql({"@zrlite"});
    zrsql.Write("select 1 as a;\n");
    zrsql.ReadUntil("a\n1\n");
    zrsql.Signal(SIGINT);
    int signal_number = 0;
    ZrsqlRun run = zrsql.Finish(&signal_number, true);
    EXPECT_EQ(signal_number, SIGINT);
    EXPECT_EQ(run.out, "a\n1\n");
    EXPECT_EQ(run.err, "");
  }
}

// While zrsql runs, the process list shows its arguments with the
// hoststring wiped, wherever the hoststring stands among them.
TEST(Zrsql, HoststringLeavesTheProcessList) {
  const std::string secret = "Pw-in-argv-7Q";
  // The hoststring stands first in one case and after "--" in the other. Neither case gives SQL,
  // so zrsql waits on standard input and can be looked at while it runs.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"me/" + secret + "@zrlite"},
        std::vector<std::string>{"-n", "--", "DSN=zrlite;PWD=" + secret}}) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    // The entries point into the strings of args, which outlive the exec, and execv needs the null
    // pointer at the end of the list.
    std::vector<char*> argv = {const_cast<char*>(ZRSQL_PATH)};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(input[0], 0);
      // With its own copy of the write end left open, the child would never see the end of its
      // input and waitpid below would hang.
      close(input[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execv(ZRSQL_PATH, argv.data());
      // Reached only when execv fails. _exit ends the copy of the test program without running its
      // exit handlers or flushing its copied buffers.
      _exit(127);
    }
    close(input[0]);
    // zrsql waits for its statements on standard input, still open here;
    // the arguments are its own once the path of zrsql leads them.
    const std::string program = std::string(ZRSQL_PATH) + '\0';
    std::string cmdline;
    // Waits up to 500 times 10 ms, 5 seconds in all. Both conditions are needed: before the exec
    // the child still shows the test program's arguments, which lack the password too.
    for (int i = 0; i < 500; i++) {
      cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
      if (cmdline.rfind(program, 0) == 0 &&
          cmdline.find(secret) == std::string::npos) {
        break;
      }
      usleep(10000);
    }
    EXPECT_EQ(kill(pid, 0), 0) << "zrsql ended early";
    // Repeats the loop's condition as checks, because the loop also ends when its time runs out.
    EXPECT_EQ(cmdline.rfind(program, 0), 0u) << cmdline;
    EXPECT_EQ(cmdline.find(secret), std::string::npos) << cmdline;
    // The name of the data source must be gone too, so the whole hoststring is wiped and not just
    // the password.
    EXPECT_EQ(cmdline.find("zrlite"), std::string::npos) << cmdline;
    // Closes the last write end, so zrsql reads the end of its input, finds no statement and exits
    // with 0.
    close(input[1]);
    int status = 0;
    // Collects the child, so that no ended process is left behind before the next case starts.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace
