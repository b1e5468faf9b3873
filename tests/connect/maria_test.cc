// maria_test.cc - zr_connect on MariaDB Connector/ODBC and the private
// MariaDB server: the DSN and DSN-less hoststrings in both forms, and the
// full trace.
#include <string>

#include "connect_helpers.h"
#include "internals.h"
#include "odbc_direct.h"

namespace {

// Constants here initialise in order of definition, so this and kPassword must stay above
// kMariaForms, which builds its hoststrings from them.
const std::string kUser = ZR_MARIA_USER;
const std::string kPassword = ZR_MARIA_PASSWORD;

class MariaForms : public testing::TestWithParam<ConnectForm> {};

TEST_P(MariaForms, ConnectAndQuery) {
  // The expected row joins the columns with '~', and 6 * 7 gives its 42.
  ExpectConnectForm(GetParam(), kUser,
                    "SELECT current_user(), 6 * 7, database()",
                    kUser + "@localhost~42~" + ZR_MARIA_DATABASE);
}

// ODBC_VERSION=ODBC3 in the hoststring makes the expected version 3, otherwise 0; the DSN-less
// forms expect an empty data source name.
const ConnectForm kMariaForms[] = {
    {"DsnKeyword", "DSN=zrmaria;UID=" + kUser + ";PWD=" + kPassword, 0,
     "zrmaria"},
    {"DsnParts", kUser + "/" + kPassword + "@zrmaria", 0, "zrmaria"},
    {"DsnBracedPassword",
     "DSN=zrmaria;UID=" + kUser + ";PWD={" + kPassword + "};ODBC_VERSION=ODBC3",
     3, "zrmaria"},
    {"DsnLess", MariaConnection(), 0, ""},
    {"DsnLessOdbc3", MariaConnection() + ";odbc_version=ODBC3", 3, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, MariaForms, testing::ValuesIn(kMariaForms),
                         FormName);

// The helper requires the new token to be 1, since its expected lines spell out "[1]".
TEST(MariaTrace, EveryLineInOrder) {
  ExpectEveryConnectLine(kUser, kPassword, "zrmaria", "MariaDB",
                         "libmaodbc.so");
}

}  // namespace
