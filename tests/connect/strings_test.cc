// strings_test.cc - from daemon path and hoststring to the connection string
// and the ODBC version; the version keyword; the catalogue pseudo data
// source test.
#include <string.h>

#include <string>

#include "connect_helpers.h"
#include "internals.h"

namespace {

// Checks how connection text is cut, searched for a version keyword and tested for AdminSpecial.
// Two tables of cases drive the parameterised tests, while plain tests cover trace framing, small
// limits and exact lengths. The build test works through slot 1: it fills in the daemon path,
// makes the call with the hoststring, then reads the connection string and version back from the
// same slot. Trace switches have to be on before Traced runs a call, because its output is
// compared as a complete list of lines.
std::string Repeat(char c, int n) { return std::string(n, c); }

// ---- zr_build_connection_string ---------------------------------------------

struct BuildCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores, as googletest requires.
  std::string name;
  // Supplies a version and a fallback text: "DSN=base;ODBC_VERSION=ODBC3" with hoststring "/"
  // gives "DSN=base;" and version 3. Once the hoststring has a part of its own, the fallback text
  // is dropped but its version still counts.
  std::string daemon_path;
  // An equals sign or a semicolon anywhere in it selects the keyword form; without either it is
  // split as user/password@dsn.
  std::string hoststring;
  std::string expected;  // connection string
  // 0 when neither text holds a valid keyword. A version in the hoststring beats the daemon path's
  // (3 then 2 gives 2), but a hoststring without one leaves the daemon path's in place (3 then 0
  // gives 3).
  int version;           // odbc_version afterwards
  // The versions shown by the "ODBC driver version" lines under TRACE_DATA:
  // the daemon path's, then (keyword form only) the hoststring's.
  Lines found;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BuildCase; without it a failure would dump the raw bytes of the case.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class Build : public testing::TestWithParam<BuildCase> {};

TEST_P(Build, ConnectionStringAndVersion) {
  const BuildCase& c = GetParam();
  zr_test::SlotView slot = zr_test::Slot(1);
  snprintf(slot.daemon_path, sizeof slot.daemon_path, "%s",
           c.daemon_path.c_str());
  // The filler makes a missing terminator visible: cases that expect an empty string pass only if
  // the call itself writes a NUL at the start.
  memset(slot.connection_string, 'Q', sizeof slot.connection_string);
  // A second filler, in another field of the slot, reveals an overrun that reaches it.
  memset(slot.completed_connection_string, 'S',
         sizeof slot.completed_connection_string);
  slot.odbc_version = 0;
  // With TRACE_DATA alone there are no entry and exit lines, and the version lines come without
  // indentation.
  zr_traceon(TRACE_DATA);
  Output output =
      Traced([&] { zr_build_connection_string(1, c.hoststring.c_str()); });

  EXPECT_EQ(std::string(slot.connection_string), c.expected);
  EXPECT_EQ(slot.odbc_version, c.version);
  // Never written past the field.
  EXPECT_EQ(std::string(slot.completed_connection_string,
                        sizeof slot.completed_connection_string),
            Repeat('S', sizeof slot.completed_connection_string));
  Lines expected_lines;
  // Order matters: {"3", "2"} stands for the daemon path's line followed by the hoststring's.
  for (const std::string& found : c.found)
    expected_lines.push_back("ODBC driver version: " + found);
  EXPECT_EQ(output.err, expected_lines);
}

// Both long texts must be defined above the table, which reads them during its own initialisation.
// In LongPartsCut, "UID=", 600 characters and ";PWD=" take 609 places, so 415 of the 600 password
// characters fit within 1024.
const std::string kLongUser = Repeat('u', 600);
const std::string kLongPassword = Repeat('p', 600);

// In the keyword form a recognised segment disappears together with the semicolon after it, while
// the one before it stays: "DSN=d;;ODBC_VERSION=ODBC3;;UID=u" becomes "DSN=d;;;UID=u". The cut to
// 1024 comes before the keyword search. With 1005 characters and a semicolon in front, the
// 18-character keyword ends exactly at 1024 and counts; with 1010 in front only "ODBC_VERSION="
// survives, which stays as ordinary text. LongKeywordFirst shows that removal does not pull in
// later text: 1024 less 19 leaves 1005 characters.
const BuildCase kBuildCases[] = {
    // The user/password@dsn form: one version line, the daemon path's.
    {"DsnOnly", "", "@orders", "DSN=orders", 0, {"0"}},
    {"UserOnly", "", "reports", "UID=reports", 0, {"0"}},
    {"UserDsn", "", "reports@orders", "UID=reports;DSN=orders", 0, {"0"}},
    {"AllThree",
     "",
     "scott/tiger@orders",
     "UID=scott;PWD=tiger;DSN=orders",
     0,
     {"0"}},
    {"NoUser", "", "/tiger@orders", "PWD=tiger;DSN=orders", 0, {"0"}},
    {"NoDsn", "", "scott/tiger", "UID=scott;PWD=tiger", 0, {"0"}},
    {"PasswordOnly", "", "/tiger", "PWD=tiger", 0, {"0"}},
    {"SlashInPassword",
     "",
     "scott/ti/ger@orders",
     "UID=scott;PWD=ti/ger;DSN=orders",
     0,
     {"0"}},
    {"SecondAtInDsn", "", "a@b@c", "UID=a;DSN=b@c", 0, {"0"}},
    {"SlashAfterAt", "", "u@d/x", "UID=u;DSN=d/x", 0, {"0"}},
    {"EmptyPassword", "", "scott/@orders", "UID=scott;DSN=orders", 0, {"0"}},
    {"BlanksKept", "", " u / p @ d ", "UID= u ;PWD= p ;DSN= d ", 0, {"0"}},
    {"NoPartsEmptyBase", "", "@", "", 0, {"0"}},
    {"NoPartsBaseSlash",
     "DSN=base;ODBC_VERSION=ODBC3",
     "/",
     "DSN=base;",
     3,
     {"3"}},
    {"NoPartsBaseSlashAt",
     "DSN=base;ODBC_VERSION=ODBC3",
     "/@",
     "DSN=base;",
     3,
     {"3"}},
    {"NoPartsBaseAt", "DSN=base", "@", "DSN=base", 0, {"0"}},
    {"PartsReplaceBase", "DSN=base", "reports", "UID=reports", 0, {"0"}},
    {"VersionFromBaseOnly",
     "ODBC_VERSION=ODBC3",
     "@orders",
     "DSN=orders",
     3,
     {"3"}},
    // Never searched for a version keyword in this form.
    {"PartsNoKeywordSearch", "", "ODBC_VERSION", "UID=ODBC_VERSION", 0, {"0"}},
    // Parts over 1024 characters: cut at 1024, terminated.
    {"LongPartsCut",
     "",
     kLongUser + "/" + kLongPassword + "@dsn",
     ("UID=" + kLongUser + ";PWD=" + kLongPassword + ";DSN=dsn")
         .substr(0, 1024),
     0,
     {"0"}},
    {"LongUserFillsAll",
     "",
     Repeat('u', 1020) + "/p@d",
     "UID=" + Repeat('u', 1020),
     0,
     {"0"}},
    {"LongUserAlone",
     "",
     Repeat('u', 2000),
     "UID=" + Repeat('u', 1020),
     0,
     {"0"}},
    {"CutBeforeSeparator",
     "",
     Repeat('u', 1019) + "/p@d",
     "UID=" + Repeat('u', 1019) + ";",
     0,
     {"0"}},

    // The keyword form: two version lines, daemon path then hoststring.
    {"KeywordLast",
     "",
     "DSN=orders;ODBC_VERSION=ODBC3",
     "DSN=orders;",
     3,
     {"0", "3"}},
    {"KeywordFirstBlanksCase",
     "",
     "odbc_version = odbc2;DSN=orders",
     "DSN=orders",
     2,
     {"0", "2"}},
    {"LastKeywordWins",
     "",
     "ODBC_VERSION=ODBC2;ODBC_VERSION=ODBC3",
     "",
     3,
     {"0", "3"}},
    {"NumberIsNoKeyword",
     "",
     "ODBC_VERSION=3;DSN=orders",
     "ODBC_VERSION=3;DSN=orders",
     0,
     {"0", "0"}},
    {"OnlyEquals", "", "DSN=orders", "DSN=orders", 0, {"0", "0"}},
    {"OnlySemicolon", "", "orders;", "orders;", 0, {"0", "0"}},
    {"LoneSemicolon", "", ";", ";", 0, {"0", "0"}},
    {"TrailingSemicolonKept", "", "DSN=d;", "DSN=d;", 0, {"0", "0"}},
    {"MiddleKeywordTrailing",
     "",
     "DSN=d;ODBC_VERSION=ODBC2;",
     "DSN=d;",
     2,
     {"0", "2"}},
    {"EmptySegmentsKept",
     "",
     "DSN=d;;ODBC_VERSION=ODBC3;;UID=u",
     "DSN=d;;;UID=u",
     3,
     {"0", "3"}},
    {"MixedCase", "", "DSN=d;Odbc_Version=oDbC3", "DSN=d;", 3, {"0", "3"}},
    {"BlanksEverywhere",
     "",
     "DSN=d; O D B C _ V E R S I O N = O D B C 2 ",
     "DSN=d;",
     2,
     {"0", "2"}},
    {"TabIsNoBlank",
     "",
     "DSN=d;\tODBC_VERSION=ODBC3",
     "DSN=d;\tODBC_VERSION=ODBC3",
     0,
     {"0", "0"}},
    {"TrailingTab",
     "",
     "DSN=d;ODBC_VERSION=ODBC3\t;UID=u",
     "DSN=d;ODBC_VERSION=ODBC3\t;UID=u",
     0,
     {"0", "0"}},
    {"OtherVersion",
     "",
     "DSN=d;ODBC_VERSION=ODBC4",
     "DSN=d;ODBC_VERSION=ODBC4",
     0,
     {"0", "0"}},
    {"LongerValue",
     "",
     "DSN=d;ODBC_VERSION=ODBC33",
     "DSN=d;ODBC_VERSION=ODBC33",
     0,
     {"0", "0"}},
    {"NoEquals",
     "",
     "DSN=d;ODBC_VERSIONODBC3",
     "DSN=d;ODBC_VERSIONODBC3",
     0,
     {"0", "0"}},
    {"HoststringOutweighsBase",
     "ODBC_VERSION=ODBC3",
     "DSN=orders;ODBC_VERSION=ODBC2",
     "DSN=orders;",
     2,
     {"3", "2"}},
    {"BaseVersionStays",
     "ODBC_VERSION=ODBC3",
     "DSN=orders",
     "DSN=orders",
     3,
     {"3", "0"}},
    {"KeywordReplacesBase",
     "DSN=base;UID=x",
     "DSN=other",
     "DSN=other",
     0,
     {"0", "0"}},
    // Over-long keyword form: the first 1024 characters, terminated.
    {"LongCut",
     "",
     "DSN=" + Repeat('x', 1996),
     ("DSN=" + Repeat('x', 1996)).substr(0, 1024),
     0,
     {"0", "0"}},
    {"LongKeywordFirst",
     "",
     "ODBC_VERSION=ODBC3;" + Repeat('x', 1981),
     Repeat('x', 1024 - 19),
     3,
     {"0", "3"}},
    {"LongKeywordBeyondCut",
     "",
     Repeat('x', 1100) + ";ODBC_VERSION=ODBC3",
     Repeat('x', 1024),
     0,
     {"0", "0"}},
    {"CutThroughKeyword",
     "",
     Repeat('x', 1010) + ";ODBC_VERSION=ODBC3",
     Repeat('x', 1010) + ";ODBC_VERSION=",
     0,
     {"0", "0"}},
    {"KeywordEndsAtLimit",
     "",
     Repeat('x', 1005) + ";ODBC_VERSION=ODBC3",
     Repeat('x', 1005) + ";",
     3,
     {"0", "3"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Build, testing::ValuesIn(kBuildCases),
                         [](const testing::TestParamInfo<BuildCase>& info) {
                           // Gives names such as Cases/Build.ConnectionStringAndVersion/DsnOnly,
                           // so a single case can be picked with a filter.
                           return info.param.name;
                         });

// ---- zr_get_driver_version --------------------------------------------------

TEST(DriverVersion, EntryAndExitLinesAroundTheVersionLine) {
  char destination[TEXT_FIELD_SIZE];
  // Both switches are needed: TRACE_CALLS gives the entry and exit lines, TRACE_DATA the version
  // line, which is indented by three blanks inside them.
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  int version = 0;
  Output output = Traced([&] {
    version = zr_get_driver_version(destination, "A=1;ODBC_VERSION=ODBC3",
                                    TEXT_LIMIT);
  });
  EXPECT_EQ(version, 3);
  EXPECT_STREQ(destination, "A=1;");
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(output.err, (Lines{"Entering zr_get_driver_version",
                               "   ODBC driver version: 3",
                               "Leaving  zr_get_driver_version (OK)"}));
}

// The limit counts characters without the terminator, so a destination needs at least one byte
// more than the limit.
TEST(DriverVersion, SmallLimitCutsTheSource) {
  char destination[16];
  memset(destination, 'Q', sizeof destination);
  EXPECT_EQ(zr_get_driver_version(destination, "ABCDEFGHIJ", 4), 0);
  EXPECT_STREQ(destination, "ABCD");
  // With limit 4 the text fills indexes 0 to 3 and the NUL index 4, so index 5 is the first byte
  // that must keep its filler.
  EXPECT_EQ(destination[5], 'Q');
}

// ---- zr_version_keyword -----------------------------------------------------

TEST(VersionKeyword, ReadsOnlyTheGivenLength) {
  const char text[] = "ODBC_VERSION=ODBC3;trailing";
  // The keyword is exactly 18 characters long. A length of 17 loses the final digit and 19 takes
  // in the semicolon; neither is a keyword, as the segment has to match as a whole.
  EXPECT_EQ(zr_version_keyword(text, 18), 3);
  EXPECT_EQ(zr_version_keyword(text, 17), 0);
  EXPECT_EQ(zr_version_keyword(text, 19), 0);
  // Bytes above 127 are kept as they are: no keyword.
  EXPECT_EQ(zr_version_keyword("ODBC_VERSION=ODBC3\xe9", 19), 0);
  // Anything after the keyword, however long, makes it none.
  std::string long_segment = "ODBC_VERSION=ODBC2" + Repeat('x', 1010);
  // 18 characters plus 1010 make 1028, longer than the 1024 used as the limit elsewhere.
  EXPECT_EQ(zr_version_keyword(long_segment.c_str(),
                               static_cast<int>(long_segment.size())),
            0);
}

// ---- zr_check_adminspecial --------------------------------------------------

struct AdminCase {
  std::string name;
  std::string hoststring;
  // 1 when recognised, otherwise 0; the same number is expected in the trace line.
  int expected;
};

void PrintTo(const AdminCase& c, std::ostream* os) { *os << c.name; }

class AdminSpecial : public testing::TestWithParam<AdminCase> {};

TEST_P(AdminSpecial, Recognised) {
  const AdminCase& c = GetParam();
  zr_traceon(TRACE_DATA);
  // Starts at a value no case expects, so a result that was never stored cannot pass.
  int found = -1;
  Output output =
      Traced([&] { found = zr_check_adminspecial(c.hoststring.c_str()); });
  EXPECT_EQ(found, c.expected);
  EXPECT_EQ(output.err,
            Lines{"AdminSpecial test: " + std::to_string(c.expected)});
}

// The bare word must match exactly, blanks and letter case included. As the value of a DSN key,
// blanks are ignored and the key may be in either case, but the value's case still counts. In the
// long cases 1007 characters, a semicolon and the 16 of "DSN=AdminSpecial" fill positions 0 to
// 1023, so position 1024 decides: a semicolon closes the segment and gives 1, a Q gives 0.
const AdminCase kAdminCases[] = {
    {"Bare", "AdminSpecial", 1},
    {"BareLowerCase", "adminspecial", 0},
    {"BareWithBlank", " AdminSpecial", 0},
    {"BareWithSemicolon", "AdminSpecial;", 0},
    {"ValueUpperCase", "DSN=ADMINSPECIAL", 0},
    {"BlanksAndKeyCase", "dsn = Admin Special", 1},
    {"BlanksInKey", "D S N=AdminSpecial ", 1},
    {"SecondSegment", "UID=x;DSN=AdminSpecial", 1},
    {"FirstSegment", "DSN=AdminSpecial;UID=x", 1},
    {"AfterEmptySegments", "DRIVER=x;;DSN=AdminSpecial;", 1},
    {"PartsForm", "x@AdminSpecial", 0},
    {"PartsFormNoUser", "@AdminSpecial", 0},
    {"Other", "@orders", 0},
    {"LongerValue", "DSN=AdminSpecialX", 0},
    {"DoubleEquals", "DSN==AdminSpecial", 0},
    {"TabIsNoBlank", "DSN=\tAdminSpecial", 0},
    {"DriverKey", "DRIVER=AdminSpecial", 0},
    // Hoststrings over 1024 characters: positions 0 to 1024 are looked at.
    {"LongBefore", Repeat('x', 1000) + ";DSN=AdminSpecial", 1},
    {"LongOpenAtCut", Repeat('x', 1010) + ";DSN=AdminSpecial", 0},
    {"LongClosedAtCut", Repeat('x', 1007) + ";DSN=AdminSpecial;", 1},
    {"LongOneTooMany", Repeat('x', 1007) + ";DSN=AdminSpecialQ", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, AdminSpecial, testing::ValuesIn(kAdminCases),
                         [](const testing::TestParamInfo<AdminCase>& info) {
                           return info.param.name;
                         });

TEST(AdminSpecialTrace, EntryAndExitLines) {
  zr_traceon(TRACE_CALLS);
  zr_traceon(TRACE_DATA);
  // The result is dropped here, since the trace line already shows it.
  Output output = Traced([] { zr_check_adminspecial("AdminSpecial"); });
  EXPECT_EQ(output.err,
            (Lines{"Entering zr_check_adminspecial", "   AdminSpecial test: 1",
                   "Leaving  check_adminspecial (OK)"}));
}

}  // namespace
