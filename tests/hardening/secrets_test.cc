// secrets_test.cc - a released token keeps no password: no byte of the
// library's records holds it after zr_close, after zr_exit, after a refused
// zr_init, or when a second zr_connect replaces the first; and the texts that
// may carry one (the daemon path, the connection string built from it and the
// hoststring, the one the driver returned) are zero, every byte of them.  On
// SQLite and on MariaDB, whose driver hands the password back in the completed
// string.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "internals.h"
#include "odbc_direct.h"

namespace {

const char kSecret[] = "s3cr3t-Pw";

bool AllZero(const char* field, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (field[i] != '\0') return false;
  return true;
}

bool Holds(const char* field, size_t size, const char* what) {
  return std::string(field, size).find(what) != std::string::npos;
}

// Any field of any slot or of the library's state, whatever it is.
bool RecordsHold(const std::string& what) {
  return zr_test::RecordsBesideStatus().find(what) != std::string::npos;
}

void ExpectWiped(int token, const std::string& secret) {
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_FALSE(RecordsHold(secret));
  EXPECT_TRUE(AllZero(slot.daemon_path, sizeof slot.daemon_path));
  EXPECT_TRUE(AllZero(slot.connection_string, sizeof slot.connection_string));
  EXPECT_TRUE(AllZero(slot.completed_connection_string,
                      sizeof slot.completed_connection_string));
}

struct Form {
  const char* name;
  std::string hoststring;
  std::string secret;  // the password in it
  std::string daemon_path;
};

// A token connected with the form's hoststring and daemon path: to the
// SQLite test database, which ignores the password, or to the MariaDB
// server, which checks it.  Both connection texts hold the password before
// the release.
int Connected(const Form& form) {
  int token = 0;
  EXPECT_EQ(1, zr_init("node", form.daemon_path.c_str(), "", &token));
  EXPECT_EQ(1, zr_connect(token, form.hoststring.c_str())) << zr_qerr();
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_TRUE(Holds(slot.connection_string, sizeof slot.connection_string,
                    form.secret.c_str()));
  EXPECT_TRUE(Holds(slot.completed_connection_string,
                    sizeof slot.completed_connection_string,
                    form.secret.c_str()));
  return token;
}

void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

class Secrets : public testing::TestWithParam<Form> {};

TEST_P(Secrets, WipedByClose) {
  int token = Connected(GetParam());
  EXPECT_EQ(1, zr_close(token));
  ExpectWiped(token, GetParam().secret);
  // The slot handed out again, with a shorter daemon path, holds nothing of
  // its earlier use.
  int again = 0;
  ASSERT_EQ(1, zr_init("n", "DSN=x", "", &again));
  ASSERT_EQ(token, again);
  EXPECT_FALSE(RecordsHold(GetParam().secret));
  zr_exit();
}

TEST_P(Secrets, WipedByExit) {
  int first = Connected(GetParam());
  int second = Connected(GetParam());
  zr_exit();
  ExpectWiped(first, GetParam().secret);
  ExpectWiped(second, GetParam().secret);
}

// A second connect releases the first: the old texts are wiped before the
// new ones are built, so the new ones hold only what the new hoststring
// gave.
TEST_P(Secrets, WipedByReconnect) {
  int token = Connected(GetParam());
  EXPECT_EQ(1, zr_connect(token, "DSN=zrlite"));
  const zr_test::SlotView slot = zr_test::Slot(token);
  const std::string& secret = GetParam().secret;
  // The daemon path stays while the token lives: the next connect uses it.
  if (GetParam().daemon_path.empty()) {
    EXPECT_FALSE(RecordsHold(secret));
  }
  EXPECT_FALSE(Holds(slot.connection_string, sizeof slot.connection_string,
                     secret.c_str()));
  EXPECT_FALSE(Holds(slot.completed_connection_string,
                     sizeof slot.completed_connection_string, secret.c_str()));
  zr_exit();
  ExpectWiped(token, secret);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Secrets,
    testing::Values(
        Form{"KeywordPwd", std::string("DSN=zrlite;PWD=") + kSecret, kSecret,
             ""},
        Form{"KeywordBraced", std::string("DSN=zrlite;PWD={") + kSecret + ";x}",
             kSecret, ""},
        Form{"UserPasswordDsn", std::string("tester/") + kSecret + "@zrlite",
             kSecret, ""},
        // The daemon path is the connection string of the hoststring "@".
        Form{"DaemonPath", "@", kSecret,
             std::string("DSN=zrlite;PWD=") + kSecret},
        Form{"MariaKeywordPwd",
             "DSN=zrmaria;UID=" ZR_MARIA_USER ";PWD=" ZR_MARIA_PASSWORD,
             ZR_MARIA_PASSWORD, ""},
        Form{"MariaUserPasswordDsn",
             ZR_MARIA_USER "/" ZR_MARIA_PASSWORD "@zrmaria", ZR_MARIA_PASSWORD,
             ""},
        Form{"MariaDsnLess", MariaConnection(), ZR_MARIA_PASSWORD, ""},
        Form{"MariaDaemonPath", "@", ZR_MARIA_PASSWORD, MariaConnection()}),
    [](const testing::TestParamInfo<Form>& info) {
      return std::string(info.param.name);
    });

// A zr_init refused for its node name or its IPC variable keeps nothing of
// the daemon path that came with it.
TEST(RefusedInit, KeepsNoDaemonPath) {
  const std::string daemon = std::string("DSN=zrlite;PWD=") + kSecret;
  const std::string long_node(1024, 'n');
  int token = 0;
  EXPECT_EQ(0, zr_init(long_node.c_str(), daemon.c_str(), "", &token));
  EXPECT_EQ(ZR_BAD_PARAMETER, zr_qern());
  EXPECT_FALSE(RecordsHold(kSecret));
  EXPECT_EQ(0, zr_init("node", daemon.c_str(), nullptr, &token));
  EXPECT_FALSE(RecordsHold(kSecret));
  zr_exit();
}

}  // namespace
