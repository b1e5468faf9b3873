// maria_test.cc - zr_connect on MariaDB Connector/ODBC and the private
// MariaDB server: the DSN and DSN-less hoststrings in both forms, and the
// full trace.
#include <string>

#include "connect_helpers.h"
#include "core/state.h"
#include "odbc_direct.h"

namespace {

const std::string kUser = ZR_MARIA_USER;
const std::string kPassword = ZR_MARIA_PASSWORD;

struct MariaCase {
  const char* name;
  std::string hoststring;
  int odbc_version;
  const char* data_source_name;
};

void PrintTo(const MariaCase& c, std::ostream* os) { *os << c.name; }

class MariaForms : public testing::TestWithParam<MariaCase> {};

TEST_P(MariaForms, ConnectAndQuery) {
  const MariaCase& c = GetParam();
  int token = NewToken();
  ASSERT_EQ(zr_connect(token, c.hoststring.c_str()), 1) << zr_qerr();
  const token_slot& slot = token_table[token];
  EXPECT_EQ(slot.state, TOKEN_OPEN);
  EXPECT_EQ(slot.connected, 1);
  EXPECT_NE(slot.hstmt, nullptr);
  EXPECT_EQ(slot.odbc_version, c.odbc_version);
  EXPECT_EQ(slot.user_name, kUser);
  EXPECT_STREQ(slot.data_source_name, c.data_source_name);
  EXPECT_NE(slot.function_support, 0u);
  EXPECT_EQ(FirstRow(token, "SELECT current_user(), 6 * 7, database()"),
            kUser + "@localhost~42~" + ZR_MARIA_DATABASE);
  EXPECT_EQ(zr_close(token), 1);
}

const MariaCase kMariaCases[] = {
    {"DsnKeyword", "DSN=zrmaria;UID=" + kUser + ";PWD=" + kPassword, 0,
     "zrmaria"},
    {"DsnParts", kUser + "/" + kPassword + "@zrmaria", 0, "zrmaria"},
    {"DsnBracedPassword",
     "DSN=zrmaria;UID=" + kUser + ";PWD={" + kPassword + "};ODBC_VERSION=ODBC3",
     3, "zrmaria"},
    {"DsnLess", MariaConnection(), 0, ""},
    {"DsnLessOdbc3", MariaConnection() + ";odbc_version=ODBC3", 3, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, MariaForms, testing::ValuesIn(kMariaCases),
                         [](const testing::TestParamInfo<MariaCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(MariaTrace, EveryLineInOrder) {
  ExpectEveryConnectLine(kUser, kPassword, "zrmaria", "MariaDB",
                         "libmaodbc.so");
}

}  // namespace
