// registers_fuzz.cc - fuzz target: the synonym and hoststring registers, the
// Fortran trimming and the case-blind comparison, with any bytes and any
// length.
//
// Input: an operation byte, a 32-bit length (little-endian, any value),
// then the character data.  Operations: 0 ZRSYNM, 1 ZRHSTR, 2
// zr_set_synonym, 3 zr_set_hoststring, 4 zr_same_text (the data cut at its
// first NUL into the two texts).
// Properties: the Fortran forms read no more than length characters and no
// more than 256 (the data lies in a block of exactly that size), drop
// the trailing blanks, and end the text at a NUL; every store leaves the
// register terminated, NUL-filled to its end and current; ZRSYNM answers -1
// exactly for DAEMON and ODBC in any case; zr_same_text follows the model.
#include <string>

#include "fuzz_support.h"
#include "internals.h"

namespace {

bool ModelSame(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FuzzUpper(a[i]) != FuzzUpper(b[i])) return false;
  return true;
}

std::string ModelTrim(const char* chars, int length) {
  std::string taken;
  for (int i = 0; i < length && i < REGISTER_LIMIT; ++i) taken += chars[i];
  size_t end = taken.find_last_not_of(' ');
  taken.resize(end == std::string::npos ? 0 : end + 1);
  return taken.substr(0, taken.find('\0'));
}

void CheckRegister(const char* buffer, const char* current,
                   const std::string& expected) {
  FUZZ_CHECK(current == buffer);
  FUZZ_CHECK(expected == buffer);
  for (size_t i = expected.size(); i < REGISTER_SIZE; ++i)
    FUZZ_CHECK(buffer[i] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  int operation = data[0] % 5;
  uint32_t bits = static_cast<uint32_t>(data[1]) |
                  static_cast<uint32_t>(data[2]) << 8 |
                  static_cast<uint32_t>(data[3]) << 16 |
                  static_cast<uint32_t>(data[4]) << 24;
  int length;
  memcpy(&length, &bits, sizeof length);
  std::string chars(reinterpret_cast<const char*>(data + 5), size - 5);

  if (operation <= 1) {
    // The caller's data holds exactly what length promises, up to 256
    // characters: the data given, padded with 'z'.
    const size_t limit = REGISTER_LIMIT;
    size_t promised = length <= 0 ? 0
                      : static_cast<size_t>(length) < limit
                          ? static_cast<size_t>(length)
                          : limit;
    ExactBuffer block(promised);
    memset(block.data(), 'z', promised);
    memcpy(block.data(), chars.data(),
           chars.size() < promised ? chars.size() : promised);
    std::string expected = ModelTrim(block.data(), length);
    if (operation == 0) {
      int answer = ZRSYNM(block.data(), length);
      CheckRegister(zr_test::State().synonym, zr_test::State().synonym_text,
                    expected);
      int reserved =
          ModelSame(expected, "DAEMON") || ModelSame(expected, "ODBC");
      FUZZ_CHECK(answer == (reserved ? -1 : 0));
    } else {
      ZRHSTR(block.data(), length);
      CheckRegister(zr_test::State().hoststring,
                    zr_test::State().hoststring_text, expected);
    }
    return 0;
  }

  std::string first = chars.substr(0, chars.find('\0'));
  ExactText text(first);
  std::string expected = first.substr(0, REGISTER_LIMIT);
  if (operation == 2) {
    zr_set_synonym(text.c_str());
    CheckRegister(zr_test::State().synonym, zr_test::State().synonym_text,
                  expected);
  } else if (operation == 3) {
    zr_set_hoststring(text.c_str());
    CheckRegister(zr_test::State().hoststring, zr_test::State().hoststring_text,
                  expected);
  } else {
    std::string rest = chars.size() > first.size()
                           ? chars.substr(first.size() + 1)
                           : std::string();
    std::string second = rest.substr(0, rest.find('\0'));
    ExactText other(second);
    int same = zr_same_text(text.c_str(), other.c_str());
    FUZZ_CHECK(same == (ModelSame(first, second) ? 1 : 0));
  }
  return 0;
}
