// version_test.cc - the release version stands alike in every place that
// states it: the header's macros, the project (CMake, and so the SONAME and
// pkg-config), the Debian changelog and the Windows version resource.
#include <stdio.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "zorvel2.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Version, HeaderMacrosAreTheProjectVersion) {
  EXPECT_STREQ(ZORVEL_VERSION_TEXT, ZR_PROJECT_VERSION);
  char numbers[64];
  snprintf(numbers, sizeof numbers, "%d.%d.%d", ZORVEL_VERSION_MAJOR,
           ZORVEL_VERSION_MINOR, ZORVEL_VERSION_PATCH);
  // The three numbers lead the text; a fourth may follow.
  const std::string project = ZR_PROJECT_VERSION;
  std::smatch leading;
  ASSERT_TRUE(std::regex_search(project, leading,
                                std::regex("^[0-9]+\\.[0-9]+\\.[0-9]+")));
  EXPECT_EQ(leading[0], numbers);
#if ZORVEL_VERSION_MAJOR < 1
#error "the macros must be usable in #if"
#endif
}

TEST(Version, DebianChangelogAndWindowsResourceAgree) {
  const std::string changelog = Slurp(ZR_SOURCE_DIR "/debian/changelog");
  std::smatch top;
  ASSERT_TRUE(
      std::regex_search(changelog, top, std::regex("^zorvel2 \\(([^)]*)\\)")));
  EXPECT_EQ(top[1], ZORVEL_VERSION_TEXT);

  const std::string rc = Slurp(ZR_SOURCE_DIR "/cmake/zorvel2.rc");
  std::string commas = ZORVEL_VERSION_TEXT;
  for (char& c : commas) c = c == '.' ? ',' : c;
  for (const char* key : {"FILEVERSION ", "PRODUCTVERSION "}) {
    EXPECT_NE(rc.find(key + commas), std::string::npos) << key;
  }
  EXPECT_NE(rc.find("\"" ZORVEL_VERSION_TEXT "\""), std::string::npos);
}

}  // namespace
