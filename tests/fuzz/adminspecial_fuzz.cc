// adminspecial_fuzz.cc - fuzz target: the test for the catalogue pseudo data
// source over any hoststring.
//
// Input: the hoststring (up to the first NUL), in a block of exactly its
// size.  Properties: the answer is 0 or 1 and equals a plain model of the
// rule (the bare text AdminSpecial, or a segment among the first 1024
// characters whose key reads DSN in any case and whose value reads
// AdminSpecial exactly, blanks anywhere ignored).
#include <string>

#include "fuzz_support.h"
#include "internals.h"

namespace {

int Model(const std::string& hoststring) {
  if (hoststring == "AdminSpecial") return 1;
  const size_t limit = TEXT_LIMIT;
  size_t n = hoststring.size() < limit ? hoststring.size() : limit;
  std::string scratch;
  bool key_ended = false;
  for (size_t i = 0; i <= n; ++i) {
    char c = i < hoststring.size() ? hoststring[i] : '\0';
    if (c != '\0' && c != ';') {
      if (!key_ended) c = FuzzUpper(c);
      if (c == '=') key_ended = true;
      if (c != ' ' && scratch.size() < TEXT_LIMIT) scratch += c;
      continue;
    }
    if (scratch == "DSN=AdminSpecial") return 1;
    scratch.clear();
    key_ended = false;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string hoststring = FuzzPiece(data, size, 0);
  ExactText text(hoststring);
  int found = zr_check_adminspecial(text.c_str());
  FUZZ_CHECK(found == 0 || found == 1);
  FUZZ_CHECK(found == Model(hoststring));
  return 0;
}
