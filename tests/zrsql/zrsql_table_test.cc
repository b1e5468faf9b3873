// zrsql_table_test.cc - zrsql's input, output formats and failures as one
// table of cases, run as a process on one database: SQLite, the private
// PostgreSQL server or the private MariaDB server, as the build of this file
// chooses.  The CSV output is read back with Python's csv module and
// compared with the rows that the library itself fetches.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "odbc_direct.h"
#include "run_zrsql.h"
#include "trace_helpers.h"
#include "zorvel2.h"

namespace {

// Runs zrsql over a table of argument lists and inputs, on the one database that the build selects
// here, and compares the results with expected texts that hold for all three. In the table,
// placeholders stand for the hoststring and for script files written at run time; the loop fills
// them in before each run. The CSV test takes a second path: the same query goes once through
// zrsql and Python's csv module and once through the library, and both sides are turned into lines
// of hex that must be equal.
std::string Host() {
#if defined(ZR_TABLE_PG)
  return std::string(ZR_PG_USER) + "/" + ZR_PG_PASSWORD + "@zrpg";
#elif defined(ZR_TABLE_MARIADB)
  return std::string(ZR_MARIA_USER) + "/" + ZR_MARIA_PASSWORD + "@zrmaria";
#else
  return SqliteConnection(FreshSqliteDb());
#endif
}

std::string WorkFile(const std::string& name, const std::string& text) {
  std::string path = TestWorkDir() + "/" + RunningTestName() + "." + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

// A script over several lines, with comments and quoted semicolons.
const char kScript[] =
    "-- a script: statements over lines; comments and quotes\n"
    "select 'a;b' as \"x;y\";  /* a ; in a comment */\n"
    "select 1\n"
    "  as one; -- the end; of a line\n"
    "\n"
    "select 'it''s' as q";  // the last statement needs no ';'
// Three statements, each giving a header and one row. The semicolons in the quotes and comments
// split nothing, and the doubled quote in 'it''s' comes back as one.
const char kScriptOut[] = "x;y\na;b\none\n1\nq\nit's\n";

// A script that fails at its line 3.
const char kFailing[] =
    "select 1 as a;\n"
    "\n"
    "select * from nosuch_table;\n"
    "select 2 as b;\n";

// Values that each format must carry: a separator, quotes, a line feed, an
// empty text and a NULL.
const char kValues[] =
    "select 'a,b' as c1, 'say \"hi\"' as c2, 'l1\nl2' as c3, '' as c4, "
    "null as c5";

// The cases fill the members by position, so their order matters; a successful case stops after
// out and takes the defaults. Only the start of an error text is given where the rest comes from
// the database and differs between the three.
struct Case {
  const char* name;
  std::vector<std::string> args;  // HOST, SCRIPT and FAILING are replaced
  std::string input;              // standard input
  std::string out;
  std::string err_start = "";  // "": standard error stays empty
  int code = 0;
};

TEST(ZrsqlTable, InputFormatsAndFailures) {
  const std::string host = Host();
  const std::string script = WorkFile("script.sql", kScript);
  const std::string failing = WorkFile("failing.sql", kFailing);
  const std::string bom = WorkFile("bom.sql", "\xEF\xBB\xBFselect 1 as a;\n");
  const Case cases[] = {
      // Input: statements end with ';', span lines, come in order.
      {"stdin over lines", {"HOST"}, "select 1\n  as one\n", "one\n1\n"},
      {"stdin script", {"HOST"}, kScript, kScriptOut},
      {"-f", {"-f", "SCRIPT", "HOST"}, "", kScriptOut},
      {"-f -", {"HOST", "-f", "-"}, "select 4 as d;", "d\n4\n"},
      {"arguments and files in order",
       {"HOST", "select 1 as a", "-f", "SCRIPT", "--file", "-",
        "select 3 as c"},
       "select 2 as b",
       std::string("a\n1\n") + kScriptOut + "b\n2\nc\n3\n"},
      {"two statements in one argument",
       {"HOST", "select 1 as a; select 2 as b;"},
       "",
       "a\n1\nb\n2\n"},
      {"after -- every argument is SQL",
       {"HOST", "--", "-- only a comment", "select 1 as a"},
       "",
       "a\n1\n"},
      {"options after the hoststring",
       {"HOST", "select 1 as a, 2 as b", "-n", "--delimiter", ","},
       "",
       "1,2\n"},
      {"row counts",
       {"HOST",
        "create temporary table t (id integer, v varchar(10));"
        "insert into t values (1, 'x'), (2, 'y');"
        "update t set v = 'z' where id = 2;"
        "select v from t order by id"},
       "",
       "0\n2\n1\nv\nx\nz\n"},

      // A byte order mark at the start is skipped; \q ends the run, but
      // not inside a comment.
      {"byte order mark, stdin",
       {"HOST"},
       "\xEF\xBB\xBFselect 1 as a;",
       "a\n1\n"},
      {"byte order mark, file", {"-f", "BOM", "HOST"}, "", "a\n1\n"},
      {"\\q",
       {"HOST", "select 1 as a", "-f", "-", "select 3 as c"},
       "select 2 as b;\n  \\q  \nselect 9 as z;\n",
       "a\n1\nb\n2\n"},
      {"\\q in a comment", {"HOST"}, "select 1 as x /*\n\\q\n*/;", "x\n1\n"},

      // Failures: source and line; the first one ends the run.
      {"failing file",
       {"HOST", "-f", "FAILING", "select 9 as z"},
       "",
       "a\n1\n",
       "zrsql: FAILING:3: zr_result failed: ",
       1},
      {"failing file, --continue",
       {"--continue", "HOST", "-f", "FAILING", "select 9 as z"},
       "",
       "a\n1\nb\n2\nz\n9\n",
       "zrsql: FAILING:3: zr_result failed: ",
       1},
      {"failing argument",
       {"HOST", "select 1 as a", "select 2 as b;\n select * from nosuch_table",
        "select 3 as c"},
       "",
       "a\n1\nb\n2\n",
       "zrsql: argument 2:2: zr_result failed: ",
       1},
      {"failing stdin",
       {"HOST"},
       "select 1 as a;\nselect * from nosuch_table",
       "a\n1\n",
       "zrsql: <stdin>:2: zr_result failed: ",
       1},

      // Formats.
      {"delimited",
       {"--format", "delimited", "HOST", kValues},
       "",
       "c1~c2~c3~c4~c5\na,b~say \"hi\"~l1\nl2~~\n"},
      {"csv",
       {"--format", "csv", "HOST", kValues},
       "",
       "c1,c2,c3,c4,c5\r\n\"a,b\",\"say \"\"hi\"\"\",\"l1\nl2\",,\r\n"},
      {"csv, no header, a lone empty value",
       {"--format", "csv", "-n", "HOST", "select '' as e"},
       "",
       "\"\"\r\n"},
      {"tsv",
       {"--format", "tsv", "HOST", kValues},
       "",
       "c1\tc2\tc3\tc4\tc5\na,b\tsay \"hi\"\tl1\\nl2\t\t\n"},
      {"aligned",
       {"--format", "aligned", "HOST", kValues},
       "",
       " c1  |    c2    | c3 | c4 | c5\n"
       "-----+----------+----+----+----\n"
       " a,b | say \"hi\" | l1+|    | \n"
       "     |          | l2 |    | \n"
       "(1 row)\n\n"},
      {"aligned, a row count and an empty result",
       {"--format", "aligned", "HOST",
        "create temporary table t (id integer);"
        "insert into t values (1), (2);"
        "select id as n from t where id > 5"},
       "",
       "(0 rows affected)\n\n(2 rows affected)\n\n n\n---\n(0 rows)\n\n"},
      {"a value holding the split delimiter",
       {"--format", "csv", "HOST",
        "select 'a\x1f"
        "b' as v, 1 as w"},
       "",
       "v,w\r\n",
       "zrsql: argument 1:1: row 1 splits into 3 values, but the header has "
       "2 columns (a value holds the byte 0x1F); use --format delimited\n",
       1},
      {"the same value delimited",
       {"HOST",
        "select 'a\x1f"
        "b' as v"},
       "",
       "v\na\x1f"
       "b\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(arg == "HOST"      ? host
                     : arg == "SCRIPT"  ? script
                     : arg == "FAILING" ? failing
                     : arg == "BOM"     ? bom
                                        : arg);
    }
    std::string err_start = c.err_start;
    size_t at = err_start.find("FAILING");
    if (at != std::string::npos) err_start.replace(at, 7, failing);

    ZrsqlRun run = RunZrsql(args, c.input);
    EXPECT_EQ(run.code, c.code) << c.name << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.name;
    if (err_start.empty()) {
      EXPECT_EQ(run.err, "") << c.name;
    } else {
      EXPECT_EQ(run.err.compare(0, err_start.size(), err_start), 0)
          << c.name << "\n"
          << run.err;
      EXPECT_EQ(Count(run.err, "zrsql: "), 1) << c.name << "\n" << run.err;
    }
    // The hoststring, which may hold a password, shows nowhere.
    EXPECT_EQ(run.out.find(host), std::string::npos) << c.name;
    EXPECT_EQ(run.err.find(host), std::string::npos) << c.name;
  }
}

// The user, password and data source of the database, and whether its
// server checks the password.  SQLite's driver takes any password.
struct Account {
  std::string user, password, dsn;
  bool checked;
};

Account TheAccount() {
#if defined(ZR_TABLE_PG)
  return {ZR_PG_USER, ZR_PG_PASSWORD, "zrpg", true};
#elif defined(ZR_TABLE_MARIADB)
  return {ZR_MARIA_USER, ZR_MARIA_PASSWORD, "zrmaria", true};
#else
  return {"me", "Zq7-secret-Xw", "zrlite", false};
#endif
}

struct SecretCase {
  const char* name;
  std::vector<std::string> args;  // USER, PASSWORD and DSN are replaced
  std::string input;
  bool connects;            // false: fails on a server that checks the password
  bool to_nowhere = false;  // a data source that does not exist
};

// A password given to zrsql shows nowhere, with every trace switch on: not
// in the trace, the diagnostics, an error text or the output, whether the
// connect works or fails.
TEST(ZrsqlTable, PasswordNeverShown) {
  const Account a = TheAccount();
  const SecretCase cases[] = {
      {"user/password@dsn",
       {"--trace", "all", "<user>/<password>@<dsn>", "select 1 as one"},
       "",
       true},
      {"keywords, switches by number",
       {"-t", "0,1,2,3,4", "UID=<user>;PWD=<password>;DSN=<dsn>",
        "select 1 as one"},
       "",
       true},
      {"braces and a lower-case key, switches by name",
       {"-t", "calls,comments,data,diagnostics,versions",
        "DSN=<dsn>;UID=<user>;Pwd={<password>}", "select 1 as one"},
       "",
       true},
      {"a ';' in braces, wrong",
       {"--trace", "all", "DSN=<dsn>;UID=<user>;PWD={<password>;x}",
        "select 1 as one"},
       "",
       false},
      {"with --list-dsn",
       {"--trace", "all", "--list-dsn", "<user>/<password>@<dsn>",
        "select 1 as one"},
       "",
       true},
      {"wrong, statements from standard input",
       {"--trace", "all", "<user>/not-<password>@<dsn>"},
       "select 1 as one;\n",
       false},
      {"no such data source",
       {"--trace", "all", "<user>/<password>@nosuchdsn"},
       "select 1 as one;\n",
       false,
       true},
      {"-W, the password on standard input",
       {"--trace", "all", "-W", "DSN=<dsn>;UID=<user>"},
       "<password>\nselect 1 as one;\n",
       true},
  };
  for (const SecretCase& c : cases) {
    std::vector<std::string> args;
    for (std::string arg : c.args) {
      for (const auto& [from, to] :
           {std::pair<std::string, std::string>{"<user>", a.user},
            {"<password>", a.password},
            {"<dsn>", a.dsn}}) {
        for (size_t at; (at = arg.find(from)) != std::string::npos;)
          arg.replace(at, from.size(), to);
      }
      args.push_back(arg);
    }
    std::string input = c.input;
    size_t at = input.find("<password>");
    if (at != std::string::npos) input.replace(at, 10, a.password);

    ZrsqlRun run = RunZrsql(args, input);
    const bool connects = !c.to_nowhere && (c.connects || !a.checked);
    EXPECT_EQ(run.code, connects ? 0 : 3) << c.name << "\n" << run.err;
    if (connects) {
      EXPECT_NE(run.out.find("one\n1\n"), std::string::npos) << c.name;
      EXPECT_NE(run.err.find("********"), std::string::npos) << c.name;
    } else {
      EXPECT_NE(run.err.find("zrsql: zr_connect failed: "), std::string::npos)
          << c.name << "\n"
          << run.err;
    }
    EXPECT_NE(run.err.find("Entering zr_connect"), std::string::npos) << c.name;
    EXPECT_EQ(run.out.find(a.password), std::string::npos) << c.name << "\n"
                                                           << run.out;
    EXPECT_EQ(run.err.find(a.password), std::string::npos) << c.name << "\n"
                                                           << run.err;
  }
}

TEST(ZrsqlTable, TimingGoesToStandardError) {
  ZrsqlRun run = RunZrsql({"--timing", Host(), "select 1 as a; select 2 as b"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "a\n1\nb\n2\n");
  // regex_match must cover the whole text, so standard error holds exactly two lines, one for each
  // statement, and nothing else. The times vary, so only their form with three decimals is
  // checked.
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("Time: [0-9]+\\.[0-9]{3} ms\nTime: [0-9]+\\.[0-9]{3} "
                          "ms\n")))
      << run.err;
}

// Each value of a row as hex, "-" for an empty one.
std::string Hex(const std::string& value) {
  static const char digits[] = "0123456789abcdef";
  // A visible mark keeps an empty value countable in a line joined by spaces. The Python script
  // below prints the same mark.
  if (value.empty()) return "-";
  std::string hex;
  // The unsigned type keeps bytes from 0x80 up positive, so both indexes stay within 0 to 15: 0xC3
  // gives "c3".
  for (unsigned char c : value) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// The rows of a query through the library, the values split at 0x1F.
std::vector<std::string> LibraryRows(const std::string& host,
                                     const std::string& sql) {
  std::vector<std::string> rows;
  char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int delimiter_length = 0, status = 0, length = 0, token = 0;
  EXPECT_EQ(zr_init("", "", "", &token), 1);
  // The queries compared here hold commas, quotes and line ends but no 0x1F, so splitting at this
  // byte is unambiguous.
  EXPECT_EQ(zr_delimiter(token, "\x1f"), 1);
  EXPECT_EQ(zr_connect(token, host.c_str()), 1) << zr_qerr();
  EXPECT_EQ(zr_send(token, sql.c_str()), 1);
  // The first row that comes back is the header, so the result has one line more than the query
  // has rows.
  int ok =
      zr_result(token, row, &status, &length, delimiter, &delimiter_length);
  // The loop ends on a failed call or on a status other than ZR_ROW; the check of ok after it
  // tells the two apart.
  while (ok && status == ZR_ROW) {
    std::string line;
    size_t begin = 0;
    std::string text(row, length);
    // Running one step past the last character closes the final value, which no delimiter follows.
    // "a", 0x1F and nothing more gives "61 -". After the first value begin is at least 1, which is
    // how the separating space is left out only before the first.
    for (size_t i = 0; i <= text.size(); i++) {
      if (i == text.size() || text[i] == '\x1f') {
        if (begin > 0) line += ' ';
        line += Hex(text.substr(begin, i - begin));
        begin = i + 1;
      }
    }
    rows.push_back(line);
    ok = zr_fetch(token, row, &status, &length, delimiter, &delimiter_length);
  }
  EXPECT_EQ(ok, 1) << zr_qerr();
  zr_exit();
  return rows;
}

TEST(ZrsqlTable, CsvReadsBackAsTheLibrarysRows) {
  const std::string host = Host();
  // The values cover what CSV must quote: the separator, quotes, CR, LF and both together, next to
  // blanks, UTF-8 text, empty texts and NULLs. The order by fixes the row order, which union all
  // alone does not promise.
  const std::string sql =
      "select '1' as id, 'a,b' as \"comma,name\", 'say \"hi\"' as quote, "
      "'cr\r\nlf' as crlf, '' as empty, null as nul, ' pad ' as pad "
      "union all select '2', '\"', 'x''y', 'only\nlf', 'only\rcr', 'z', "
      "'\xc3\xa9t\xc3\xa9' "
      "union all select '3', ',', '\"\"', '', null, ',,', 'end' "
      "order by 1";
  ZrsqlRun run = RunZrsql({"--format", "csv", host, sql});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string csv = WorkFile("out.csv", run.out);
  // newline='' hands line ends inside quoted values to the csv module unchanged, and strict=True
  // makes malformed CSV raise an error. Each row is printed in the form that LibraryRows builds,
  // with "-" for an empty value.
  std::string script = WorkFile(
      "read.py",
      "import csv, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    for row in csv.reader(f, strict=True):\n"
      "        print(' '.join(v.encode('utf-8').hex() or '-' for v in row))\n");
  std::string command = "python3 " + script + " " + csv;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> read_back;
  // A line longer than this buffer would arrive in pieces and count as several rows. The rows here
  // stay far below it, even with two hex digits for each byte.
  char line[8192];
  while (fgets(line, sizeof line, pipe)) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    read_back.push_back(text);
  }
  // A Python error, such as one raised by the strict reader, shows up here as a nonzero status.
  ASSERT_EQ(pclose(pipe), 0);

  std::vector<std::string> library = LibraryRows(host, sql);
  ASSERT_EQ(library.size(), 4u);  // the header and three rows
  EXPECT_EQ(read_back, library);
}

#if defined(ZR_TABLE_MARIADB)
// MariaDB's backtick identifiers hold a ';'; its executable comments are
// SQL and reach the server, where other comments are left out.
TEST(ZrsqlTable, BackticksAndExecutableComments) {
  ZrsqlRun run = RunZrsql(
      {Host(), "select 1 as `a;b`; select 1 /*! + 1 */ /* + 4; */ as x"});
  EXPECT_EQ(run.code, 0) << run.err;
  // The header "a;b" shows that the backticks kept the statement whole. The 2 shows that "+ 1"
  // reached the server, while "+ 4;" in the plain comment neither added to the sum nor split the
  // statement.
  EXPECT_EQ(run.out, "a;b\n1\nx\n2\n");
}
#endif

}  // namespace
