// mask_test.cc - the masked form of hoststrings and connection strings:
// a table of cases, and a property test that no generated text ever shows
// any part of its secret.
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "connect_helpers.h"
#include "internals.h"

namespace {

std::string Masked(const std::string& text, int size = 4096) {
  char buffer[4096];
  int length = zr_mask_to(buffer, size, text.c_str());
  EXPECT_EQ(length, static_cast<int>(strlen(buffer)));
  return buffer;
}

// ---- The table --------------------------------------------------------------

struct MaskCase {
  const char* name;
  const char* text;
  const char* expected;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class Mask : public testing::TestWithParam<MaskCase> {};

TEST_P(Mask, ShowsEveryPasswordAsAsterisks) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(Masked(c.text), c.expected);
}

const MaskCase kMaskCases[] = {
    {"Pwd", "UID=u;PWD=secret;DSN=d", "UID=u;PWD=********;DSN=d"},
    {"LowerCaseKey", "pwd=secret", "pwd=********"},
    {"BlanksInKey", " P w D =secret", " P w D =********"},
    // Any white space around or inside a key counts as a blank.
    {"TabBeforeKey", "DSN=d;\tPWD=secret", "DSN=d;\tPWD=********"},
    {"WhiteSpaceInKey", "\r\nP\vWD\f=secret", "\r\nP\vWD\f=********"},
    {"Password", "PASSWORD=secret;X=1", "PASSWORD=********;X=1"},
    {"PasswordBlankValue", "password = s", "password =********"},
    {"FixedLength", "PWD=s", "PWD=********"},
    {"EveryPassword", "PWD=a;UID=u;Password=b",
     "PWD=********;UID=u;Password=********"},
    {"EmptyValueShowsNothing", "PWD=;DSN=d", "PWD=;DSN=d"},
    {"EqualsInValue", "PWD=a=b;DSN=d", "PWD=********;DSN=d"},
    {"Braced", "PWD={se;cret};DSN=d", "PWD=********;DSN=d"},
    {"BracedEscapes", "PWD={a}}b;c}}};DSN=d", "PWD=********;DSN=d"},
    {"BlanksBeforeBrace", "PWD= {x;y};DSN=d", "PWD=********;DSN=d"},
    {"TabBeforeBrace", "PWD=\t{x;y};DSN=d", "PWD=********;DSN=d"},
    {"TextAfterClosingBrace", "PWD={x}y;DSN=d", "PWD=********;DSN=d"},
    {"UnclosedBrace", "PWD={unclosed;DSN=d", "PWD=********"},
    {"BraceInsideValue", "PWD=a{b;c}", "PWD=********;c}"},
    {"EmptySegmentsKept", "DSN=d;;PWD=s;", "DSN=d;;PWD=********;"},
    {"NoEquals", "PWD;DSN=d", "PWD;DSN=d"},
    // A key that ends in pwd counts as one inside another key.
    {"LongerKey", "PWDX=s;XPWD=s;PASSWORDS=s",
     "PWDX=s;XPWD=********;PASSWORDS=s"},
    {"OtherValuesShown", "DRIVER={SQLite3};Port=5432",
     "DRIVER={SQLite3};Port=5432"},
    // A password key inside another value: to the end of that value.
    {"InnerPassword", "DSN=pg;pqopt={sslmode=disable password=s3 x=1};UID=u",
     "DSN=pg;pqopt={sslmode=disable password=********;UID=u"},
    {"InnerPwdWithBlank", "X=a,Pwd =s;Y=1", "X=a,Pwd =********;Y=1"},
    {"InnerPlainValue", "Options=-c password=s",
     "Options=-c password=********"},
    {"InnerNoEquals", "X=pwdx;Y=password", "X=pwdx;Y=password"},
    {"InnerWithSemicolon", "pqopt={password=a;b};Y=1",
     "pqopt={password=********;Y=1"},
    {"InnerAfterSemicolon", "pqopt={a;b password=s};Y=1",
     "pqopt={a;b password=********;Y=1"},
    // An unclosed brace does not carry a later segment away unmasked.
    {"UnclosedBraceBefore", "A={x;P W D=secret;B=1", "A={x;P W D=********;B=1"},
    // user/password@dsn, whichever form the text is read in.
    {"Parts", "scott/tiger@orders", "scott/********@orders"},
    {"PartsNoUser", "/tiger", "/********"},
    {"PartsNoDsn", "scott/tiger", "scott/********"},
    {"PartsNoSlash", "scott@orders", "scott@orders"},
    {"PartsEmptyPassword", "scott/@orders", "scott/@orders"},
    {"PartsSlashInPassword", "a/b/c@d/e", "a/********@d/e"},
    {"PartsSlashAfterAt", "u@d/x", "u@d/x"},
    {"PartsToTheLastAt", "at2/p@ss@mydsn", "at2/********@mydsn"},
    {"PartsEquals", "scott/c2VjcmV0==@lite", "scott/********@lite"},
    {"PartsSemicolon", "zru2/Se;mi-pw@mydsn", "zru2/********@mydsn"},
    {"PartsSemicolonNoDsn", "u/a;b=c", "u/********"},
    {"PartsBraces", "u/{a;b}@d", "u/********@d"},
    {"UserWithSemicolon", "us;er/pw@dsn", "us;er/********@dsn"},
    {"KeywordThenParts", "X=1;u/p@d", "X=1;u/********@d"},
    {"UserWithEquals", "us=er/pw@dsn", "us=er/********@dsn"},
    {"UserWithEqualsAtInPassword", "us=er/p@w@dsn", "us=er/********@dsn"},
    // Where no password can stand, paths, user names and data source names
    // show whole, '/' and '@' in them included.
    {"PathValue", "DRIVER=SQLite3;Database=/tmp/a.db;X=1",
     "DRIVER=SQLite3;Database=/tmp/a.db;X=1"},
    {"DriverAndPath", "DRIVER={SQLite3};Database=/srv/db/fixture.db",
     "DRIVER={SQLite3};Database=/srv/db/fixture.db"},
    {"PathWithBlank", "Database=/srv/a b/c.db;PWD=s",
     "Database=/srv/a b/c.db;PWD=********"},
    {"Socket", "Servername=/run/sock;UID=u", "Servername=/run/sock;UID=u"},
    {"OptionList", "pqopt={sslmode=require};UID=a@b",
     "pqopt={sslmode=require};UID=a@b"},
    {"DsnWithAt", "UID=a;DSN=b@c", "UID=a;DSN=b@c"},
    {"DsnWithSlash", "UID=u;DSN=d/x", "UID=u;DSN=d/x"},
    {"PartsAtInDsn", "a@b@c", "a@b@c"},
    // A password with an '@' was split there: the data source name's start
    // may be its tail, wherever the text holds a password.
    {"DsnAfterPassword", "UID=u;PWD=p;DSN=ss@d",
     "UID=u;PWD=********;DSN=********@d"},
    {"DsnBeforePassword", "DSN=ss@d;Password={p}",
     "DSN=********@d;Password=********"},
    // A '/' before a later '@' in one segment may start a password.
    {"PathWithAt", "Database=/x@y", "Database=/********@y"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Mask, testing::ValuesIn(kMaskCases),
                         [](const testing::TestParamInfo<MaskCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(MaskSize, CutToTheBufferAndTerminated) {
  char buffer[16];
  memset(buffer, 'Q', sizeof buffer);
  EXPECT_EQ(zr_mask_to(buffer, 10, "PWD=secret;DSN=d"), 9);
  EXPECT_STREQ(buffer, "PWD=*****");
  EXPECT_EQ(buffer[10], 'Q');
  EXPECT_EQ(zr_mask_to(buffer, 1, "DSN=d"), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(zr_mask_to(buffer, 16, nullptr), 0);
  EXPECT_STREQ(buffer, "");
}

// A driver's message that quotes its connection string: only what stands
// between quotes and in a password goes.
TEST(ScrubMessage, QuotedPiecesOfAPassword) {
  struct Case {
    const char* message;
    const char* text;
    const char* expected;
  } cases[] = {
      {"missing \"=\" after \"s3cr\" in connection info string",
       "DSN=pg;pqopt={password=s3cr t}",
       "missing \"=\" after \"****\" in connection info string"},
      // As the driver reads a braced value: "}}" is one "}".
      {"after \"a}b\"", "PWD={xa}}by}", "after \"***\""},
      {"password authentication failed for user \"scott\"",
       "UID=scott;PWD=wrongpass",
       "password authentication failed for user "
       "\"scott\""},
      {"no such file \"/tmp/a.db\"", "Database=/tmp/a.db;PWD=x",
       "no such file \"/tmp/a.db\""},
      {"bad \"tiger\"", "scott/tiger@orders", "bad \"*****\""},
      {"bad \"tiger\"", "", "bad \"tiger\""},
  };
  for (const Case& c : cases) {
    char message[ERROR_TEXT_SIZE];
    snprintf(message, sizeof message, "%s", c.message);
    zr_scrub_message(message, sizeof message, c.text);
    EXPECT_STREQ(message, c.expected) << c.text;
  }
}

// ---- The property -----------------------------------------------------------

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

  // White space: blanks and tabs.
  std::string Blanks() {
    std::string blanks;
    for (int n = Chance(30) ? Below(3) + 1 : 0; n > 0; --n)
      blanks += Chance(70) ? ' ' : '\t';
    return blanks;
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

  // A segment where no password can stand though its value holds '/',
  // '@', blanks or braces; *visible receives the text that must show whole.
  // A data source name with an '@' only where the text holds no password.
  std::string VisibleSegment(bool password_free, std::string* visible) {
    switch (Below(password_free ? 6 : 5)) {
      case 0:
        *visible = "Database=/srv/" + Word(1, 5) + " " + Word(0, 4) + "/" +
                   Word(1, 6) + ".db";
        break;
      case 1:
        *visible = "DSN=" + Word(1, 6) + "/" + Word(1, 6);
        break;
      case 2:
        *visible = "UID=" + Word(1, 6) + "@" + Word(1, 6);
        break;
      case 3:
        *visible = "Servername=/run/" + Word(1, 8);
        break;
      case 4:
        *visible = "pqopt={sslmode=" + Word(1, 8) + "}";
        break;
      default:
        *visible = "DSN=" + Word(1, 6) + "@" + Word(1, 6) + "/" + Word(1, 3);
        break;
    }
    return Blanks() + *visible;
  }

  // A connection string with the secret as the value of 1 to 3 password
  // segments among ordinary ones and ones that must show whole (their text
  // appended to visible).
  std::string ConnectionString(const std::string& bare,
                               const std::string& braced,
                               std::vector<std::string>* visible) {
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
      } else if (Chance(40)) {
        std::string shown;
        text += VisibleSegment(false, &shown);
        visible->push_back(shown);
        --segments;
      } else {
        text += OtherSegment();
        --segments;
      }
    }
    if (Chance(30)) text += ';';
    return text;
  }

  // A user/password@dsn hoststring with the secret as its password.  A
  // secret with an '@' in it is followed by a data source part: without one
  // its tail would be read as the data source name.  The user name (with an
  // '=' in it at times, which makes the text read as a connection string)
  // and the data source name after its last '@' must show whole.
  std::string PartsHoststring(const std::string& secret,
                              std::vector<std::string>* visible) {
    std::string user = Chance(70) ? Word(1, 10) : "";
    if (!user.empty() && Chance(20)) user += "=" + Word(1, 4);
    if (!user.empty()) visible->push_back(user);
    // Read as a connection string, the text's one segment must hold the
    // password whole: no ';' in it then.
    std::string password = secret;
    if (user.find('=') != std::string::npos)
      for (char& c : password)
        if (c == ';') c = '.';
    std::string text = user + "/" + password;
    // A user name with an '=' is told from a path by the '@' that follows.
    if (secret.find('@') != std::string::npos || Chance(70) ||
        user.find('=') != std::string::npos) {
      std::string dsn = Word(0, 10);
      if (Chance(20)) dsn += "@x/" + Word(1, 4);
      text += "@" + dsn;
      std::string tail = dsn.substr(dsn.rfind('@') + 1);
      if (!tail.empty()) visible->push_back(tail);
    }
    return text;
  }

  // A user@dsn hoststring without a password, whose data source name holds
  // '@' and '/': user and data source show whole.
  std::string PasswordFreeHoststring(std::vector<std::string>* visible) {
    std::string user = Word(1, 8);
    std::string dsn = Word(1, 6) + (Chance(50) ? "@" + Word(1, 6) : "") +
                      (Chance(50) ? "/" + Word(1, 6) : "");
    visible->push_back(user);
    visible->push_back(dsn);
    return user + "@" + dsn;
  }

  // A connection string in which the secret stands after a password key
  // inside the braced value of another key, as in psqlODBC's
  // pqopt={... password=...}.
  std::string InnerConnectionString(const std::string& secret) {
    std::string list = Word(0, 6) + (Chance(50) ? "=" + Word(0, 5) : "");
    std::string key;
    for (const char* p = Chance(50) ? "password" : "pwd"; *p; ++p)
      key += Chance(50) ? static_cast<char>(*p - 'a' + 'A') : *p;
    list += " " + key + Blanks() + "=" + secret;
    if (Chance(50)) list += " " + Word(1, 5) + "=" + Word(0, 4);
    std::string value = "{";
    for (char c : list) {
      value += c;
      if (c == '}') value += '}';
    }
    value += "}";
    std::string text = Chance(50) ? OtherSegment() + ";" : "";
    text += Word(1, 8) + "=" + value;
    if (Chance(50)) text += ";" + OtherSegment();
    return text;
  }

  unsigned Next() { return random_(); }

 private:
  std::mt19937 random_;
};

// Characters of the frame a secret may hold, by where it stands.
const char kBareExtra[] = "{}= @/\t";  // a bare value: no ';', no leading '{'
const char kBracedExtra[] = "{}=; @/\t";
// A user/password@dsn password with ';' or '=' reads as a connection string.
const char kPartsExtra[] = "{}=; @/\t";

// A secret that is a valid bare value: its first non-blank is not '{'.
std::string BareSecret(Generator* g) {
  std::string secret = g->Secret(kBareExtra);
  size_t first = secret.find_first_not_of(" \t");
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
  size_t first = secret.find_first_not_of(" \t");
  return first != std::string::npos && secret[first] == '{';
}

// How a user/password@dsn hoststring with this password is read and shown:
// as a connection string or in parts, with or without an '@' that moves
// part of it into the data source name, as a braced value or not.  Two
// passwords of the same kind are masked alike.
int PartsKind(const std::string& secret) {
  return (secret.find_first_of(";=") != std::string::npos) * 4 +
         (secret.find('@') != std::string::npos) * 2 + OpensBrace(secret);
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
  run.masked = Masked(hoststring);
  run.built = slot.connection_string;
  run.built_masked = Masked(run.built);
  return run;
}

enum Form {
  FORM_CONNECTION_STRING,   // a connection string, as returned by a driver
  FORM_KEYWORD_HOSTSTRING,  // a keyword-form hoststring, perhaps with version
  FORM_PARTS_HOSTSTRING,    // user/password@dsn
  FORM_DAEMON_PATH,         // the secret in the daemon path, "@" hoststring
  FORM_CUT,                 // a connection string cut short, as at 255
  FORM_INNER,               // password=secret inside another key's value
  FORM_NO_PASSWORD,         // a text without one: everything shows
  FORMS
};

// Every text that must show whole is in the masked text.
void ExpectShown(const std::vector<std::string>& visible,
                 const std::string& masked, const std::string& text) {
  for (const std::string& whole : visible)
    ASSERT_NE(masked.find(whole), std::string::npos)
        << "shown  " << whole << "\ntext   " << text << "\nmasked " << masked;
}

// A password of the user/password@dsn form: one that starts with '@' is
// read as no password at all, and cannot be written in this form.
std::string PartsSecret(Generator* g) {
  std::string secret = g->Secret(kPartsExtra);
  if (secret[0] == '@') secret[0] = '0';
  return secret;
}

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
        secrets[r][0] = secrets[r][1] = PartsSecret(&pick);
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
      std::vector<std::string> visible;
      std::string text;
      switch (form) {
        case FORM_CONNECTION_STRING: {
          text = g.ConnectionString(bare, braced, &visible);
          shown = Masked(text);
          ExpectHidden(bare, shown, text);
          ExpectHidden(braced, shown, text);
          break;
        }
        case FORM_KEYWORD_HOSTSTRING: {
          text = g.ConnectionString(bare, braced, &visible);
          if (g.Chance(50)) text += ";odbc_version = ODBC3";
          Built run = BuildAndMask(g.Chance(50) ? "" : "DSN=base", text);
          shown = run.masked + "\n" + run.built_masked;
          ExpectHidden(bare, shown, text);
          ExpectHidden(braced, shown, text);
          break;
        }
        case FORM_PARTS_HOSTSTRING: {
          text = g.PartsHoststring(bare, &visible);
          Built run = BuildAndMask(g.Chance(50) ? "" : "DSN=base;PWD=x", text);
          shown = run.masked + "\n" + run.built_masked;
          ExpectHidden(bare, shown, text);
          break;
        }
        case FORM_DAEMON_PATH: {
          text = g.ConnectionString(bare, braced, &visible);
          Built run = BuildAndMask(text, g.Chance(50) ? "@" : "/@");
          shown = Masked(text) + "\n" + run.masked + "\n" + run.built_masked;
          ExpectHidden(bare, shown, text);
          ExpectHidden(braced, shown, text);
          break;
        }
        case FORM_INNER: {
          text = g.InnerConnectionString(braced);
          shown = Masked(text);
          ExpectHidden(braced, shown, text);
          break;
        }
        case FORM_CUT: {
          std::vector<std::string> cut_away;
          text = g.ConnectionString(bare, braced, &cut_away);
          text = text.substr(0, pick.Below(static_cast<int>(text.size()) + 1));
          shown = Masked(text);
          ExpectHidden(bare, shown, text);
          ExpectHidden(braced, shown, text);
          break;
        }
        case FORM_NO_PASSWORD: {
          if (g.Chance(50)) {
            text = g.PasswordFreeHoststring(&visible);
          } else {
            for (int i = 1 + g.Below(4); i > 0; --i) {
              std::string whole;
              text += g.VisibleSegment(true, &whole) + (i > 1 ? ";" : "");
              visible.push_back(whole);
            }
          }
          Built run = BuildAndMask("", text);
          shown = run.masked + "\n" + run.built_masked;
          break;
        }
      }
      ExpectShown(visible, shown, text);
      if (testing::Test::HasFatalFailure()) return;
      masked[r] = shown;
    }
    // Nothing of the secret, not even its length, shows: the masked texts
    // of the two runs are the same.
    bool comparable = form != FORM_CUT &&
                      !(form == FORM_PARTS_HOSTSTRING &&
                        PartsKind(secrets[0][0]) != PartsKind(secrets[1][0]));
    if (comparable) {
      ASSERT_EQ(masked[0], masked[1]) << "round " << round;
    }
  }
}

}  // namespace
