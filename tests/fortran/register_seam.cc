// register_seam.cc - the register test's view of what the library stored:
// the current texts of the synonym and hoststring registers.
#include "core/state.h"

extern "C" const char* zrt_synonym() {
  return zr_state.synonym_text ? zr_state.synonym_text : "";
}

extern "C" const char* zrt_hoststring() {
  return zr_state.hoststring_text ? zr_state.hoststring_text : "";
}
