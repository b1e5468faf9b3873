// mask_fuzz.cc - fuzz target: the masked form of connection strings and
// hoststrings never shows a password.
//
// Input: a flag byte, then prefix, NUL, key pattern, NUL, secret, NUL,
// suffix.  The target places the secret as the value of a PWD or PASSWORD
// key (any case, blanks anywhere in the key, blanks before the value, plain
// or in braces with "}}" escapes) between the prefix and suffix segments, or
// as the password part of a user/password@dsn hoststring.
// With FLAG_SHOWN a segment Database=<path> leads the text, made from the
// suffix.
// Properties: the masked text is the same whatever the secret's bytes are
// (so none of them can show; only the bytes that end a value or a hidden run
// stay), it never contains the secret unless the rest of
// the text does, and a smaller answer buffer gets the same text cut and
// terminated.
#include <string>

#include "fuzz_support.h"
#include "internals.h"

namespace {

enum {
  FLAG_BRACES = 1,  // the value in braces
  // 2 is not used: every text is masked by the same rules.
  FLAG_PARTS = 4,     // the user/password@dsn form
  FLAG_PASSWORD = 8,  // the key PASSWORD rather than PWD
  FLAG_NO_DSN = 16,   // user/password without @dsn
  // 32 and 64: blanks before the value.
  FLAG_SHOWN = 128,  // a path segment first, which must show whole
};

std::string Without(std::string text, const char* bytes) {
  std::string out;
  for (char c : text)
    if (strchr(bytes, c) == nullptr) out += c;
  return out;
}

// A path where no password can stand: no ';', '=', '@' or braces, so that
// no rule can find a password key or a user/password@dsn in it.
std::string Path(const std::string& text) {
  return "/" + Without(text, ";=@{}");
}

// The key in the case and with the blanks the pattern asks for: for each
// letter one pattern byte (bit 0 lower case, bit 1 a blank before it, bit 2
// a blank after it).
std::string Key(const char* word, const std::string& pattern) {
  std::string key;
  for (size_t i = 0; word[i] != '\0'; ++i) {
    unsigned bits = i < pattern.size() ? static_cast<uint8_t>(pattern[i]) : 0;
    if (bits & 2) key += ' ';
    key += (bits & 1) ? static_cast<char>(word[i] + 32) : word[i];
    if (bits & 4) key += ' ';
  }
  return key;
}

std::string Braced(const std::string& secret) {
  std::string value = "{";
  for (char c : secret) {
    value += c;
    if (c == '}') value += '}';
  }
  return value + "}";
}

struct Case {
  unsigned flags;
  std::string prefix, key, blanks, suffix;
};

// The text with secret in its place; empty when the secret cannot stand
// there in the chosen form.
std::string Compose(const Case& c, std::string secret) {
  if (c.flags & FLAG_PARTS) {
    std::string user = Without(c.prefix, "/@;=");
    std::string dsn = Without(c.suffix, ";=");
    secret = Without(secret, "@;=");
    if (secret.empty()) return std::string();
    std::string text = user + "/" + secret;
    if (!(c.flags & FLAG_NO_DSN)) text += "@" + dsn;
    return text;
  }
  std::string value;
  if (c.flags & FLAG_BRACES) {
    value = Braced(secret);
  } else {
    secret = Without(secret, ";");
    // A plain value that starts with a brace, after any white space, would
    // be read as braced.
    size_t first = secret.find_first_not_of(" \t\n\v\f\r");
    if (first != std::string::npos && secret[first] == '{') secret[first] = '(';
    if (secret.empty()) return std::string();
    value = secret;
  }
  std::string text = c.prefix;
  if (!text.empty()) text += ";";
  text += c.key + "=" + c.blanks + value;
  if (!c.suffix.empty()) text += ";" + c.suffix;
  if (c.flags & FLAG_SHOWN) text = "Database=" + Path(c.suffix) + ";" + text;
  return text;
}

std::string Masked(const std::string& text) {
  ExactText input(text);
  size_t size = text.size() * 2 + 16;
  ExactBuffer out(size);
  int length = zr_mask_to(out.data(), static_cast<int>(size), input.c_str());
  FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) < size);
  FUZZ_CHECK(out.data()[length] == '\0');
  FUZZ_CHECK(strlen(out.data()) == static_cast<size_t>(length));
  return std::string(out.data(), length);
}

// Another secret of the same shape: every byte replaced but those that can
// end a value ('}', ';') or a hidden run ('@', '/': the rules for
// user/password@dsn), so that only the content differs.
std::string Shape(const std::string& secret) {
  std::string out = secret;
  for (char& c : out)
    if (strchr("};@/", c) == nullptr) c = 'x';
  return out;
}

// The secret as the masking sees it in the chosen form.
std::string Placed(const Case& c, const std::string& secret) {
  if (c.flags & FLAG_PARTS) return Without(secret, "@;=");
  if (c.flags & FLAG_BRACES) return secret;
  return Without(secret, ";");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Case c;
  c.flags = data[0];
  c.prefix = FuzzPiece(data + 1, size - 1, 0);
  c.key = Key(c.flags & FLAG_PASSWORD ? "PASSWORD" : "PWD",
              FuzzPiece(data + 1, size - 1, 1));
  c.blanks = std::string((c.flags >> 5) & 3, ' ');
  std::string secret = FuzzPiece(data + 1, size - 1, 2);
  c.suffix = FuzzPiece(data + 1, size - 1, 3);

  std::string text = Compose(c, secret);
  if (text.empty()) return 0;
  // The same text with another secret: the mask must not tell them apart.
  std::string other = Compose(c, Shape(secret));
  std::string masked = Masked(text);
  std::string masked_other = Masked(other);
  FUZZ_CHECK(masked == masked_other);
  // Everything where no password can stand shows whole.
  if ((c.flags & FLAG_SHOWN) && !(c.flags & FLAG_PARTS))
    FUZZ_CHECK(masked.find("Database=" + Path(c.suffix) + ";") == 0);
  std::string placed = Placed(c, secret);
  if (placed.size() >= 2 && masked_other.find(placed) == std::string::npos)
    FUZZ_CHECK(masked.find(placed) == std::string::npos);

  // A smaller buffer: the same text, cut and terminated inside it.
  size_t small = size % (masked.size() + 2);
  ExactText input(text);
  ExactBuffer cut(small);
  int length = zr_mask_to(cut.data(), static_cast<int>(small), input.c_str());
  if (small == 0) {
    FUZZ_CHECK(length == 0);
  } else {
    size_t kept = masked.size() < small - 1 ? masked.size() : small - 1;
    FUZZ_CHECK(static_cast<size_t>(length) == kept);
    FUZZ_CHECK(memcmp(cut.data(), masked.data(), kept) == 0);
    FUZZ_CHECK(cut.data()[kept] == '\0');
  }
  return 0;
}
