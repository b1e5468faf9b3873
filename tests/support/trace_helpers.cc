// trace_helpers.cc - counting, file and line-comparison helpers of the area
// tests.
#include "trace_helpers.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

// Counts text, names and removes test files, and compares output lines. TestFileOf joins the
// running test's name to the directory that TestWorkDir makes on first use and RemoveWorkDir
// deletes at exit. Re marks an expected line with a prefix, by which ExpectLines chooses a pattern
// match over plain equality.
int CountLines(const Lines& lines, const std::string& what) {
  int n = 0;
  for (const std::string& line : lines)
    if (line.find(what) != std::string::npos) ++n;
  return n;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes after each match, so "aa" counts twice in "aaaa"; the text sought must not
  // be empty, or the position would not advance.
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps line ends as written; a file that cannot be opened reads as "".
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RunningTestName() {
  const testing::TestInfo* info =
      testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      info ? std::string(info->test_suite_name()) + "." + info->name()
           : std::string("no-test");
  // Parameterised tests have '/' in their names, which a path would take for a directory:
  // "P/Suite.Case/0" becomes "P_Suite.Case_0".
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

namespace {

std::string work_dir;
pid_t work_dir_owner = 0;

// At the end of a binary that passed, its directory goes; a failed one
// keeps its files for a look.  A forked child that exits leaves its
// parent's directory alone.
void RemoveWorkDir() {
  // A forked child inherits the exit handler, so the process id tells it from the owner.
  if (getpid() != work_dir_owner) return;
  if (!testing::UnitTest::GetInstance()->Passed()) return;
  // With an error code remove_all reports a failure there instead of throwing during exit.
  std::error_code ignored;
  std::filesystem::remove_all(work_dir, ignored);
}

}  // namespace

const std::string& TestWorkDir() {
  if (!work_dir.empty()) return work_dir;
  const char* from_environment = getenv("ZR_TEST_WORK_DIR");
  const std::string base = from_environment && from_environment[0]
                               ? from_environment
                               : ZR_DEFAULT_WORK_DIR;
  // The result is ignored because the directory often exists; a real failure shows in mkdtemp.
  mkdir(base.c_str(), 0777);
  std::string name = base + "/" + program_invocation_short_name + ".XXXXXX";
  if (mkdtemp(&name[0]) == nullptr) {
    ADD_FAILURE() << "cannot make a work directory under " << base;
    // The fallback registers no removal, so the shared base directory is not deleted at exit.
    work_dir = base;
    return work_dir;
  }
  work_dir = name;
  work_dir_owner = getpid();
  atexit(RemoveWorkDir);
  return work_dir;
}

std::string TestFileOf(const char* area, const char* suffix) {
  return TestWorkDir() + "/" + area + "." + RunningTestName() + suffix;
}

std::string Re(const std::string& pattern) { return "re:" + pattern; }

void ExpectLines(const Lines& actual, const Lines& expected) {
  for (size_t i = 0; i < actual.size() || i < expected.size(); ++i) {
    const std::string got = i < actual.size() ? actual[i] : "<none>";
    const std::string want = i < expected.size() ? expected[i] : "<none>";
    // regex_match must cover the whole line, not a part of it.
    if (want.compare(0, 3, "re:") == 0)
      EXPECT_TRUE(std::regex_match(got, std::regex(want.substr(3))))
          << "line " << i + 1 << ": " << got << "\n  pattern: " << want;
    else
      EXPECT_EQ(got, want) << "line " << i + 1;
  }
}

Lines DiagnosticRecords(const Lines& out) {
  Lines records;
  for (const std::string& line : out) {
    if (line.rfind("Error diagnostics for ", 0) == 0) continue;
    if (line.rfind("      ", 0) == 0) {
      // "      STATE native message"
      const std::string record = line.substr(6);
      // The state fills 0 to 4 and a space 5, so the search from 6 finds the native code's end:
      // "HY000 1 text" becomes "HY000 text".
      const size_t native_end = record.find(' ', 6);
      records.push_back(record.substr(0, 5) + " " +
                        (native_end == std::string::npos
                             ? ""
                             : record.substr(native_end + 1)));
    } else if (!records.empty()) {
      records.back() += "\n" + line;  // a message with a line end in it
    }
  }
  return records;
}
