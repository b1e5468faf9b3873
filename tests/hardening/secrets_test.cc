// secrets_test.cc - a released token keeps no password: the connection
// string built from the hoststring and the one the driver returned are
// zero, every byte of them, after zr_close, after zr_exit and when a second
// zr_connect replaces the first; on SQLite and on MariaDB, whose driver
// hands the password back in the completed string.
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

void ExpectWiped(int token) {
  const zr_test::SlotView slot = zr_test::Slot(token);
  EXPECT_TRUE(AllZero(slot.connection_string, sizeof slot.connection_string));
  EXPECT_TRUE(AllZero(slot.completed_connection_string,
                      sizeof slot.completed_connection_string));
}

struct Form {
  const char* name;
  std::string hoststring;
  std::string secret;  // the password in it
};

// A token connected with the form's hoststring: to the SQLite test database,
// which ignores the password, or to the MariaDB server, which checks it.
// Both fields hold the password before the release.
int Connected(const Form& form) {
  int token = 0;
  EXPECT_EQ(1, zr_init("node", "", "", &token));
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
  ExpectWiped(token);
  zr_exit();
}

TEST_P(Secrets, WipedByExit) {
  int first = Connected(GetParam());
  int second = Connected(GetParam());
  zr_exit();
  ExpectWiped(first);
  ExpectWiped(second);
}

// A second connect releases the first: the old texts are wiped before the
// new ones are built, so the new ones hold only what the new hoststring
// gave.
TEST_P(Secrets, WipedByReconnect) {
  int token = Connected(GetParam());
  EXPECT_EQ(1, zr_connect(token, "DSN=zrlite"));
  const zr_test::SlotView slot = zr_test::Slot(token);
  const char* secret = GetParam().secret.c_str();
  EXPECT_FALSE(
      Holds(slot.connection_string, sizeof slot.connection_string, secret));
  EXPECT_FALSE(Holds(slot.completed_connection_string,
                     sizeof slot.completed_connection_string, secret));
  zr_exit();
  ExpectWiped(token);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Secrets,
    testing::Values(
        Form{"KeywordPwd", std::string("DSN=zrlite;PWD=") + kSecret, kSecret},
        Form{"KeywordBraced", std::string("DSN=zrlite;PWD={") + kSecret + ";x}",
             kSecret},
        Form{"UserPasswordDsn", std::string("tester/") + kSecret + "@zrlite",
             kSecret},
        Form{"MariaKeywordPwd",
             "DSN=zrmaria;UID=" ZR_MARIA_USER ";PWD=" ZR_MARIA_PASSWORD,
             ZR_MARIA_PASSWORD},
        Form{"MariaUserPasswordDsn",
             ZR_MARIA_USER "/" ZR_MARIA_PASSWORD "@zrmaria", ZR_MARIA_PASSWORD},
        Form{"MariaDsnLess", MariaConnection(), ZR_MARIA_PASSWORD}),
    [](const testing::TestParamInfo<Form>& info) {
      return std::string(info.param.name);
    });

}  // namespace
