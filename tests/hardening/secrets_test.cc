// secrets_test.cc - a released token keeps no password: the connection
// string built from the hoststring and the one the driver returned are
// zero, every byte of them, after zr_close, after zr_exit and when a second
// zr_connect replaces the first.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/state.h"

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
  const token_slot& slot = token_table[token];
  EXPECT_TRUE(AllZero(slot.connection_string, sizeof slot.connection_string));
  EXPECT_TRUE(AllZero(slot.completed_connection_string,
                      sizeof slot.completed_connection_string));
}

// A token connected to the SQLite test database with the password in its
// hoststring; both fields hold it before the release.
int Connected(const std::string& hoststring) {
  int token = 0;
  EXPECT_EQ(1, zr_init("node", "", "", &token));
  EXPECT_EQ(1, zr_connect(token, hoststring.c_str())) << zr_qerr();
  const token_slot& slot = token_table[token];
  EXPECT_TRUE(
      Holds(slot.connection_string, sizeof slot.connection_string, kSecret));
  EXPECT_TRUE(Holds(slot.completed_connection_string,
                    sizeof slot.completed_connection_string, kSecret));
  return token;
}

struct Form {
  const char* name;
  std::string hoststring;
};

void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

class Secrets : public testing::TestWithParam<Form> {};

TEST_P(Secrets, WipedByClose) {
  int token = Connected(GetParam().hoststring);
  EXPECT_EQ(1, zr_close(token));
  ExpectWiped(token);
  zr_exit();
}

TEST_P(Secrets, WipedByExit) {
  int first = Connected(GetParam().hoststring);
  int second = Connected(GetParam().hoststring);
  zr_exit();
  ExpectWiped(first);
  ExpectWiped(second);
}

// A second connect releases the first: the old texts are wiped before the
// new ones are built, so the new ones hold only what the new hoststring
// gave.
TEST_P(Secrets, WipedByReconnect) {
  int token = Connected(GetParam().hoststring);
  EXPECT_EQ(1, zr_connect(token, "DSN=zrlite"));
  const token_slot& slot = token_table[token];
  EXPECT_FALSE(
      Holds(slot.connection_string, sizeof slot.connection_string, kSecret));
  EXPECT_FALSE(Holds(slot.completed_connection_string,
                     sizeof slot.completed_connection_string, kSecret));
  zr_exit();
  ExpectWiped(token);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Secrets,
    testing::Values(
        Form{"KeywordPwd", std::string("DSN=zrlite;PWD=") + kSecret},
        Form{"KeywordBraced",
             std::string("DSN=zrlite;PWD={") + kSecret + ";x}"},
        Form{"UserPasswordDsn", std::string("tester/") + kSecret + "@zrlite"}),
    [](const testing::TestParamInfo<Form>& info) {
      return std::string(info.param.name);
    });

}  // namespace
