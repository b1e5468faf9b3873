// passwords_test.cc - generated passwords that hold ';', '=', '@', '/',
// braces, tabs and blanks, in every form a caller can write them (user/
// password@dsn, a bare or braced PWD or PASSWORD value after white space,
// an option value of the driver, the daemon path), on every database of the
// suite: with every trace switch on, no piece of three characters of a
// password appears in anything the library writes to standard output or
// standard error, nor in what zrsql prints.  Connects may succeed or fail
// (the servers know none of these passwords): both are shown.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "odbc_direct.h"
#include "run_zrsql.h"
#include "zorvel2.h"

namespace {

// Every piece of three characters of a password holds one of these, which
// nothing else the library or the drivers print does.
const char kMarks[] = "!#$%&^|";
const char kFrame[] = ";=@/{} \t";

std::string Password(std::mt19937* random) {
  std::string password;
  int length = 6 + static_cast<int>((*random)() % 15);
  bool framed = false;
  for (int i = 0; i < length; ++i) {
    if (!framed && (*random)() % 100 < 45) {
      password += kFrame[(*random)() % (sizeof kFrame - 1)];
      framed = true;
    } else {
      password += kMarks[(*random)() % (sizeof kMarks - 1)];
      framed = false;
    }
  }
  return password;
}

// The password as a braced value: every '}' doubled.
std::string Braced(const std::string& password) {
  std::string value = "{";
  for (char c : password) {
    value += c;
    if (c == '}') value += '}';
  }
  return value + "}";
}

// A bare value holds no ';' and starts with no brace after white space.
bool BareIsValid(const std::string& password) {
  size_t first = password.find_first_not_of(" \t");
  return password.find(';') == std::string::npos &&
         (first == std::string::npos || password[first] != '{');
}

struct Use {
  std::string name;
  std::string daemon_path;
  std::string hoststring;
};

struct Database {
  const char* name;
  std::string dsn;     // the test DSN
  std::string user;    // a user the server knows
  std::string option;  // the driver's keyword for an option list, or ""
};

// Every form of the password on one database.
std::vector<Use> Uses(const Database& db, const std::string& password) {
  const std::string base = "DSN=" + db.dsn + ";UID=" + db.user;
  std::vector<Use> uses = {
      {"parts", "", db.user + "/" + password + "@" + db.dsn},
      {"braced", "", base + ";PWD=" + Braced(password)},
      {"password key", "", base + "; \tPassword\t=" + Braced(password)},
      {"daemon path", base + ";PWD=" + Braced(password), "@"},
  };
  if (BareIsValid(password))
    uses.push_back({"bare", "", base + ";\tPWD=" + password});
  if (!db.option.empty())
    uses.push_back({"option", "",
                    base + ";" + db.option + "=" +
                        Braced("sslmode=disable password=" + password)});
  return uses;
}

// A whole session with every trace switch on; what it wrote.
std::string Session(const Use& use) {
  Capture capture;
  capture.Start();
  for (int i = 0; i < 5; ++i) zr_traceon(i);
  int token = 0;
  if (zr_init("node", use.daemon_path.c_str(), "ipc", &token) &&
      zr_connect(token, use.hoststring.c_str()) && zr_send(token, "SELECT 1")) {
    char row[ROW_BUFFER_SIZE], delimiter[3];
    int status = 0, length = 0, delimiter_length = 0;
    zr_result(token, row, &status, &length, delimiter, &delimiter_length);
    zr_fetch(token, row, &status, &length, delimiter, &delimiter_length);
  }
  printf("%s\n", zr_qerr());
  zr_exit();
  zr_traceoff();
  capture.Stop();
  return capture.out() + capture.err();
}

// The first piece of three characters of password found in text, or "".
std::string Piece(const std::string& password, const std::string& text) {
  for (size_t i = 0; i + 3 <= password.size(); ++i)
    if (text.find(password.substr(i, 3)) != std::string::npos)
      return password.substr(i, 3);
  return "";
}

void PrintTo(const Database& db, std::ostream* out) { *out << db.name; }

class Passwords : public testing::TestWithParam<Database> {};

const int kPasswords = 40;
const int kZrsqlEvery = 5;  // zrsql (a process each) for one password in 5

TEST_P(Passwords, NoPieceIsShownAnywhere) {
  const Database& db = GetParam();
  std::mt19937 random(20261224);
  int connected = 0, sessions = 0;
  for (int n = 0; n < kPasswords; ++n) {
    const std::string password = Password(&random);
    for (const Use& use : Uses(db, password)) {
      std::string written = Session(use);
      ++sessions;
      if (written.find("Leaving  zr_connect (OK)") != std::string::npos)
        ++connected;
      ASSERT_EQ("", Piece(password, written))
          << use.name << ": " << use.hoststring << "\n"
          << written;
    }
    // zrsql with its trace: the hoststring in both forms.
    if (n % kZrsqlEvery != 0) continue;
    for (const std::string& hoststring :
         {db.user + "/" + password + "@" + db.dsn,
          "DSN=" + db.dsn + ";PWD=" + Braced(password)}) {
      ZrsqlRun run = RunZrsql({"--trace", "all", hoststring, "SELECT 1"});
      ASSERT_EQ("", Piece(password, run.out + run.err))
          << "zrsql " << hoststring << "\n"
          << run.out << run.err;
    }
  }
  // The sessions took both roads: some connects succeeded (where the
  // driver returns the password in its connection string), some failed.
  RecordProperty("sessions", sessions);
  RecordProperty("connected", connected);
  if (std::string(db.name) == "Sqlite") {
    EXPECT_GT(connected, 0);
  }
  EXPECT_LT(connected, sessions);
}

INSTANTIATE_TEST_SUITE_P(
    Databases, Passwords,
    testing::Values(Database{"Sqlite", "zrlite", "tester", ""},
                    Database{"Pg", "zrpg", ZR_PG_USER, "pqopt"},
                    Database{"Maria", "zrmaria", ZR_MARIA_USER, ""}),
    [](const testing::TestParamInfo<Database>& info) {
      return std::string(info.param.name);
    });

}  // namespace
