// state.cc - the process-wide state, the status register and the token
// preamble.
#include "core/state.h"

#include <stdio.h>

#include "core/trace.h"

// The two records that every call reads are kept with the initialised data,
// though they start zero like the rest: the loader writes the page in which
// that data ends anyway (it clears what follows it there), so they cost the
// start-up no page of their own.
ZR_WITH_DATA library_state zr_state;
ZR_WITH_DATA int token_states[TOKEN_SLOTS];
static_assert(sizeof zr_state + sizeof token_states < 4096,
              "the hot records fit in one page");
alignas(64) token_slot token_table[TOKEN_SLOTS];
token_texts token_text[TOKEN_SLOTS];

int zr_refuse_token(const char* name, int token) {
  const char* why = nullptr;
  if (!zr_state.initialised) {
    why = "not initialised";
  } else if (token < 1 || token > TOKEN_LAST) {
    why = "invalid token number";
  } else if (token_states[token] == TOKEN_FREE) {
    why = "token not active";
  } else {
    return 0;
  }
  if (zr_tracing(TRACE_CALLS)) {
    char text[96];
    snprintf(text, sizeof text, "%s (ERR=%s)", name, why);
    zr_trace_exit(text);
  }
  zr_set_status(ZR_BAD_TOKEN, 0);
  return 1;
}
