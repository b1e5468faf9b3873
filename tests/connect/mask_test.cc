// mask_test.cc - the masked form of hoststrings and connection strings:
// a table of cases, and a property test that no generated text ever shows
// any part of its secret.
#include <string.h>

#include <random>
#include <string>

#include "connect_helpers.h"
#include "internals.h"

namespace {

std::string Masked(const std::string& text, int hoststring, int size = 4096) {
  char buffer[4096];
  int length = zr_mask_to(buffer, size, text.c_str(), hoststring);
  EXPECT_EQ(length, static_cast<int>(strlen(buffer)));
  return buffer;
}

// ---- The table --------------------------------------------------------------

struct MaskCase {
  const char* name;
  const char* text;
  int hoststring;  // 1: read as a hoststring, 0: as a connection string
  const char* expected;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class Mask : public testing::TestWithParam<MaskCase> {};

TEST_P(Mask, ShowsEveryPasswordAsAsterisks) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(Masked(c.text, c.hoststring), c.expected);
}

const MaskCase kMaskCases[] = {
    {"Pwd", "UID=u;PWD=secret;DSN=d", 0, "UID=u;PWD=********;DSN=d"},
    {"LowerCaseKey", "pwd=secret", 0, "pwd=********"},
    {"BlanksInKey", " P w D =secret", 0, " P w D =********"},
    {"Password", "PASSWORD=secret;X=1", 0, "PASSWORD=********;X=1"},
    {"PasswordBlankValue", "password = s", 0, "password =********"},
    {"FixedLength", "PWD=s", 0, "PWD=********"},
    {"EveryPassword", "PWD=a;UID=u;Password=b", 0,
     "PWD=********;UID=u;Password=********"},
    {"EmptyValueShowsNothing", "PWD=;DSN=d", 0, "PWD=;DSN=d"},
    {"EqualsInValue", "PWD=a=b;DSN=d", 0, "PWD=********;DSN=d"},
    {"Braced", "PWD={se;cret};DSN=d", 0, "PWD=********;DSN=d"},
    {"BracedEscapes", "PWD={a}}b;c}}};DSN=d", 0, "PWD=********;DSN=d"},
    {"BlanksBeforeBrace", "PWD= {x;y};DSN=d", 0, "PWD=********;DSN=d"},
    {"TextAfterClosingBrace", "PWD={x}y;DSN=d", 0, "PWD=********;DSN=d"},
    {"UnclosedBrace", "PWD={unclosed;DSN=d", 0, "PWD=********"},
    {"BraceInsideValue", "PWD=a{b;c}", 0, "PWD=********;c}"},
    {"EmptySegmentsKept", "DSN=d;;PWD=s;", 0, "DSN=d;;PWD=********;"},
    {"NoEquals", "PWD;DSN=d", 0, "PWD;DSN=d"},
    {"LongerKey", "PWDX=s;XPWD=s;PASSWORDS=s", 0, "PWDX=s;XPWD=s;PASSWORDS=s"},
    {"OtherValuesShown", "DRIVER={SQLite3};Database=/tmp/a.db", 0,
     "DRIVER={SQLite3};Database=/tmp/a.db"},
    {"KeywordHoststring", "UID=u;PWD=s", 1, "UID=u;PWD=********"},
    {"OnlySemicolonHoststring", "a/b;", 1, "a/b;"},
    // The user/password@dsn rule, for hoststrings only.
    {"Parts", "scott/tiger@orders", 1, "scott/********@orders"},
    {"PartsNoUser", "/tiger", 1, "/********"},
    {"PartsNoDsn", "scott/tiger", 1, "scott/********"},
    {"PartsNoSlash", "scott@orders", 1, "scott@orders"},
    {"PartsEmptyPassword", "scott/@orders", 1, "scott/@orders"},
    {"PartsSlashInPassword", "a/b/c@d/e", 1, "a/********@d/e"},
    {"PartsSlashAfterAt", "u@d/x", 1, "u@d/x"},
    {"PartsSecondAt", "u/p@d@e", 1, "u/********@d@e"},
    {"PartsAsConnectionString", "scott/tiger@orders", 0, "scott/tiger@orders"},
    {"Empty", "", 1, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Mask, testing::ValuesIn(kMaskCases),
                         [](const testing::TestParamInfo<MaskCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(MaskSize, CutToTheBufferAndTerminated) {
  char buffer[16];
  memset(buffer, 'Q', sizeof buffer);
  EXPECT_EQ(zr_mask_to(buffer, 10, "PWD=secret;DSN=d", 0), 9);
  EXPECT_STREQ(buffer, "PWD=*****");
  EXPECT_EQ(buffer[10], 'Q');
  EXPECT_EQ(zr_mask_to(buffer, 1, "DSN=d", 0), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(zr_mask_to(buffer, 16, nullptr, 1), 0);
  EXPECT_STREQ(buffer, "");
}

// ---- The property
// -------------------------------------------------------------

// Everything around the secret is built from kFrame; a secret holds at
// least one character of kSecretOnly in every three, so that any three
// characters of it found in a masked text can only come from the secret.
const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
const char kSecretOnly[] = "0123456789!#$%&()+,-.:<>?[]^|~'\"\\";

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  int Below(int n) { return static_cast<int>(random_() % n); }
  bool Chance(int percent) { return Below(100) < percent; }
  char Pick(const char* set) {
    return set[Below(static_cast<int>(strlen(set)))];
  }

  std::string Word(int shortest, int longest) {
    std::string word;
    int n = shortest + Below(longest - shortest + 1);
    for (int i = 0; i < n; ++i) word += Pick(kLetters);
    return word;
  }

  std::string Blanks() {
    return std::string(Chance(30) ? Below(3) + 1 : 0, ' ');
  }

  // A secret of 3 to 40 characters; framing characters from extra (which
  // may hold ';', '}', '=' and the like) never stand two in a row.
  std::string Secret(const char* extra) {
    std::string secret;
    int n = 3 + Below(38);
    bool framed = false;
    for (int i = 0; i < n; ++i) {
      if (!framed && extra[0] != '\0' && Chance(35)) {
        secret += Pick(extra);
        framed = true;
      } else {
        secret += Pick(kSecretOnly);
        framed = false;
      }
    }
    return secret;
  }

  // A key whose upper-cased, blank-free form is PWD or PASSWORD.
  std::string SecretKey() {
    const char* name = Chance(50) ? "PWD" : "PASSWORD";
    std::string key = Blanks();
    for (const char* p = name; *p; ++p) {
      key += Chance(50) ? static_cast<char>(*p - 'A' + 'a') : *p;
      if (Chance(10)) key += ' ';
    }
    return key + Blanks();
  }

  // An ordinary segment: key=value, the value perhaps in braces with ';'
  // and "}}" inside, or an empty segment, or text without '='.
  std::string OtherSegment() {
    int kind = Below(10);
    if (kind == 0) return "";
    if (kind == 1) return Word(1, 8);
    std::string value = Word(0, 12);
    if (Chance(30)) {
      value = "{" + Word(0, 4) + ";" + Word(0, 4) + "}}" + Word(0, 3) + "}";
    }
    return Blanks() + Word(1, 10) + Blanks() + "=" + value;
  }

  // The value of a secret segment: bare (no ';', not starting with '{') or
  // in braces with every '}' doubled.
  std::string SecretValue(const std::string& secret, bool braced) {
    if (!braced) return secret;
    std::string value = Blanks() + "{";
    for (char c : secret) {
      value += c;
      if (c == '}') value += '}';
    }
    return value + "}";
  }

  // A connection string with the secret as the value of 1 to 3 password
  // segments among ordinary ones.
  std::string ConnectionString(const std::string& bare,
                               const std::string& braced) {
    std::string text;
    int segments = 1 + Below(6);
    int secrets = 1 + Below(3);
    int total = segments + secrets;
    for (int i = 0; i < total; ++i) {
      if (i > 0) text += ';';
      bool secret = secrets > 0 && (segments == 0 || Chance(40));
      if (secret) {
        bool in_braces = Chance(50);
        text += SecretKey() + "=" +
                SecretValue(in_braces ? braced : bare, in_braces);
        --secrets;
      } else {
        text += OtherSegment();
        --segments;
      }
    }
    if (Chance(30)) text += ';';
    return text;
  }

  // A user/password@dsn hoststring with the secret as its password.
  std::string PartsHoststring(const std::string& secret) {
    std::string text = Chance(70) ? Word(1, 10) : "";
    text += "/" + secret;
    if (Chance(70)) text += "@" + Word(0, 10) + (Chance(20) ? "@x/y" : "");
    return text;
  }

  unsigned Next() { return random_(); }

 private:
  std::mt19937 random_;
};

// Characters of the frame a secret may hold, by where it stands.
const char kBareExtra[] = "{}= @/";  // a bare value: no ';', no leading '{'
const char kBracedExtra[] = "{}=; @/";
const char kPartsExtra[] = "{}/ ";  // no ';', '=' or '@' in this form

// A secret that is a valid bare value: its first non-blank is not '{'.
std::string BareSecret(Generator* g) {
  std::string secret = g->Secret(kBareExtra);
  size_t first = secret.find_first_not_of(' ');
  if (first != std::string::npos && secret[first] == '{') secret[first] = '0';
  return secret;
}

void ExpectHidden(const std::string& secret, const std::string& masked,
                  const std::string& text) {
  ASSERT_GE(secret.size(), 3u);
  for (size_t i = 0; i + 3 <= secret.size(); ++i) {
    ASSERT_EQ(masked.find(secret.substr(i, 3)), std::string::npos)
        << "secret " << secret << "\ntext   " << text << "\nmasked " << masked;
  }
}

// A password starting with '{' reads as a braced value once it stands in a
// connection string, and how much is hidden then depends on its braces.
bool OpensBrace(const std::string& secret) {
  size_t first = secret.find_first_not_of(' ');
  return first != std::string::npos && secret[first] == '{';
}

// The masked text of a connection-string builder run with a given secret.
struct Built {
  std::string text;
  std::string masked;
  std::string built;         // the connection string built from it
  std::string built_masked;  // its masked form
};

// Builds the connection string the way zr_connect does and masks the
// hoststring and the result.
Built BuildAndMask(const std::string& daemon_path,
                   const std::string& hoststring) {
  zr_test::SlotView slot = zr_test::Slot(1);
  snprintf(slot.daemon_path, sizeof slot.daemon_path, "%s",
           daemon_path.c_str());
  slot.odbc_version = 0;
  zr_build_connection_string(1, hoststring.c_str());
  Built run;
  run.text = hoststring;
  run.masked = Masked(hoststring, 1);
  run.built = slot.connection_string;
  run.built_masked = Masked(run.built, 0);
  return run;
}

enum Form {
  FORM_CONNECTION_STRING,   // a connection string, as returned by a driver
  FORM_KEYWORD_HOSTSTRING,  // a keyword-form hoststring, perhaps with version
  FORM_PARTS_HOSTSTRING,    // user/password@dsn
  FORM_DAEMON_PATH,         // the secret in the daemon path, "@" hoststring
  FORM_CUT,                 // a connection string cut short, as at 255
  FORMS
};

TEST(MaskProperty, NoPartOfASecretIsEverShown) {
  const int kRounds = 3000;
  for (int round = 0; round < kRounds; ++round) {
    Generator seeds(1000 + round);
    unsigned skeleton = seeds.Next();
    Generator pick(seeds.Next());
    std::string secrets[2][2];  // [run][bare, braced or parts]
    int form = pick.Below(FORMS);
    for (int r = 0; r < 2; ++r) {
      if (form == FORM_PARTS_HOSTSTRING) {
        secrets[r][0] = secrets[r][1] = pick.Secret(kPartsExtra);
      } else {
        secrets[r][0] = BareSecret(&pick);
        secrets[r][1] = pick.Secret(kBracedExtra);
      }
    }
    // The same skeleton around two different secrets.
    std::string masked[2];
    for (int r = 0; r < 2; ++r) {
      Generator g(skeleton);
      const std::string& bare = secrets[r][0];
      const std::string& braced = secrets[r][1];
      std::string shown;
      switch (form) {
        case FORM_CONNECTION_STRING: {
          std::string text = g.ConnectionString(bare, braced);
          shown = Masked(text, 0);
          ExpectHidden(bare, shown, text);
          ExpectHidden(braced, shown, text);
          break;
        }
        case FORM_KEYWORD_HOSTSTRING: {
          std::string text = g.ConnectionString(bare, braced);
          if (g.Chance(50)) text += ";odbc_version = ODBC3";
          Built run = BuildAndMask(g.Chance(50) ? "" : "DSN=base", text);
          shown = run.masked + "\n" + run.built_masked;
          ExpectHidden(bare, shown, text);
          ExpectHidden(braced, shown, text);
          break;
        }
        case FORM_PARTS_HOSTSTRING: {
          std::string text = g.PartsHoststring(bare);
          Built run = BuildAndMask(g.Chance(50) ? "" : "DSN=base;PWD=x", text);
          shown = run.masked + "\n" + run.built_masked;
          ExpectHidden(bare, shown, text);
          break;
        }
        case FORM_DAEMON_PATH: {
          std::string daemon = g.ConnectionString(bare, braced);
          Built run = BuildAndMask(daemon, g.Chance(50) ? "@" : "/@");
          shown =
              Masked(daemon, 0) + "\n" + run.masked + "\n" + run.built_masked;
          ExpectHidden(bare, shown, daemon);
          ExpectHidden(braced, shown, daemon);
          break;
        }
        case FORM_CUT: {
          std::string text = g.ConnectionString(bare, braced);
          text = text.substr(0, pick.Below(static_cast<int>(text.size()) + 1));
          shown = Masked(text, 0);
          ExpectHidden(bare, shown, text);
          ExpectHidden(braced, shown, text);
          break;
        }
      }
      if (testing::Test::HasFatalFailure()) return;
      masked[r] = shown;
    }
    // Nothing of the secret, not even its length, shows: the masked texts
    // of the two runs are the same.
    bool comparable =
        form != FORM_CUT &&
        !(form == FORM_PARTS_HOSTSTRING &&
          (OpensBrace(secrets[0][0]) || OpensBrace(secrets[1][0])));
    if (comparable) {
      ASSERT_EQ(masked[0], masked[1]) << "round " << round;
    }
  }
}

}  // namespace
