// register_seam.cc - the register test's view of what the library stored:
// the current texts of the synonym and hoststring registers.
#include "internals.h"

extern "C" const char* zrt_synonym() {
  return zr_test::State().synonym_text ? zr_test::State().synonym_text : "";
}

extern "C" const char* zrt_hoststring() {
  return zr_test::State().hoststring_text ? zr_test::State().hoststring_text
                                          : "";
}
