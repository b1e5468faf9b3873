// registers.cc - the synonym and hoststring registers and their Fortran
// forms.  Nothing else in the library reads them.  Each is one text of the
// process, stored under the library lock.
#include "control/control.h"
#include "core/state.h"
#include "core/threads.h"

namespace {

void store(char* buffer, const char** current, const char* text) {
  zr_lock();
  int i = 0;
  if (text != nullptr)
    for (; i < REGISTER_LIMIT && text[i] != '\0'; ++i) buffer[i] = text[i];
  for (; i < REGISTER_SIZE; ++i) buffer[i] = '\0';
  *current = buffer;
  zr_unlock();
}

// Fortran character data: at most 256 characters, trailing blanks dropped.
void trim_into(char* buffer, const char* chars, int length) {
  // One past the last non-blank seen: "A B  " with length 5 gives 3, so inner blanks stay. Null
  // chars, a length of 0 or less, or all blanks leave 0, an empty text.
  int end = 0;
  for (int i = 0; chars != nullptr && i < length && i < REGISTER_LIMIT; ++i) {
    buffer[i] = chars[i];
    if (chars[i] != ' ') end = i + 1;
  }
  buffer[end] = '\0';
}

}  // namespace

int zr_same_text(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x != y) {
      // Only a to z are folded, by the ASCII distance of 32, so the result does not depend on the
      // locale.
      if (x >= 'a' && x <= 'z') x -= 32;
      if (y >= 'a' && y <= 'z') y -= 32;
      if (x != y) return 0;
    }
    if (x == '\0') return 1;
  }
}

extern "C" {

ZR_API void ZR_CALL zr_set_synonym(const char* text) {
  store(zr_state.synonym, &zr_state.synonym_text, text);
}

ZR_API void ZR_CALL zr_set_hoststring(const char* text) {
  store(zr_state.hoststring, &zr_state.hoststring_text, text);
}

ZR_API int ZR_CALL ZRSYNM(const char* chars, int length) {
  char buffer[REGISTER_SIZE];
  trim_into(buffer, chars, length);
  // The register is set before the test, so it holds the text even when -1 is returned.
  zr_set_synonym(buffer);
  if (zr_same_text(buffer, "DAEMON") || zr_same_text(buffer, "ODBC")) return -1;
  return 0;
}

ZR_API void ZR_CALL ZRHSTR(const char* chars, int length) {
  char buffer[REGISTER_SIZE];
  trim_into(buffer, chars, length);
  zr_set_hoststring(buffer);
}

}  // extern "C"
