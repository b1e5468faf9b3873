// pg_test.cc - zr_connect on psqlODBC and the private PostgreSQL server:
// the DSN and DSN-less hoststrings in both forms, the full trace, and the
// server's refusal of a wrong password.
#include <string>

#include "connect_helpers.h"
#include "internals.h"
#include "odbc_direct.h"

namespace {

const std::string kUser = ZR_PG_USER;
const std::string kPassword = ZR_PG_PASSWORD;

// ---- Connects ---------------------------------------------------------------

class PgForms : public testing::TestWithParam<ConnectForm> {};

TEST_P(PgForms, ConnectAndQuery) {
  ExpectConnectForm(GetParam(), kUser, "SELECT current_user, 6 * 7",
                    kUser + "~42");
}

const ConnectForm kPgForms[] = {
    {"DsnKeyword", "DSN=zrpg;UID=" + kUser + ";PWD=" + kPassword, 0, "zrpg"},
    {"DsnParts", kUser + "/" + kPassword + "@zrpg", 0, "zrpg"},
    {"DsnBracedPassword",
     "DSN=zrpg;UID=" + kUser + ";PWD={" + kPassword + "};ODBC_VERSION=ODBC3", 3,
     "zrpg"},
    {"DsnPasswordKey", "DSN=zrpg;UID=" + kUser + ";PASSWORD=" + kPassword, 0,
     "zrpg"},
    {"DsnLess", PgConnection(), 0, ""},
    {"DsnLessOdbc3", PgConnection() + ";odbc_version=ODBC3", 3, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, PgForms, testing::ValuesIn(kPgForms), FormName);

// ---- The full trace ---------------------------------------------------------

TEST(PgTrace, EveryLineInOrder) {
  ExpectEveryConnectLine(kUser, kPassword, "zrpg", "PostgreSQL",
                         strrchr(ZR_PSQL_DRIVER, '/') + 1);
}

// ---- A wrong password -------------------------------------------------------

class PgWrongPassword : public testing::TestWithParam<std::string> {};

TEST_P(PgWrongPassword, RefusedByTheServer) {
  int token = NewToken();
  zr_traceon(TRACE_DATA);
  int ok = -1;
  Output output = Traced([&] { ok = zr_connect(token, GetParam().c_str()); });
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(zr_qern(), ZR_ODBC_ERROR);
  EXPECT_EQ(zr_test::State().status_detail, ZR_DETAIL_CONNECT);
  std::string message = zr_qerr();
  EXPECT_NE(message.find("password authentication failed"), std::string::npos)
      << message;
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_EQ(slot.state, TOKEN_OPEN);
  EXPECT_EQ(slot.connected, 0);
  EXPECT_EQ(slot.hstmt, nullptr);
  for (const std::string& line : output.err)
    EXPECT_EQ(line.find("wrongpass"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Hoststrings, PgWrongPassword,
    testing::Values(kUser + "/wrongpass@zrpg",
                    "DSN=zrpg;UID=" + kUser + ";PWD=wrongpass",
                    PgConnection().substr(0, PgConnection().rfind("PWD=")) +
                        "PWD=wrongpass"));

}  // namespace
